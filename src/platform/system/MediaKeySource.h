#pragma once
// The keyboard's special keys (media, volume, brightness and the like) as the
// program receives them, each press and release reported with the system's
// number of the key (0 SoundUp, 1 SoundDown, 2 BrightnessUp, 3 BrightnessDown,
// 4 CapsLock, 5 Help, 6 Power, 7 Mute, 14 Eject, 16 Play, 17 Next, 18
// Previous, 19 Fast, 20 Rewind, 21 IlluminationUp, 22 IlluminationDown, 23
// IlluminationToggle). On this desktop the keys reach the program while one of
// its windows is active. A key marked taken is kept from the windows; the
// others go on to them as well. Reports run through fw::invoke on the GUI
// thread. GUI thread only.
#include <functional>
#include <memory>
#include <set>

namespace sys {

class MediaKeySource {
 public:
  // keyState 1 for a press, 0 for a release; keyRepeat 1 for an auto-repeat of
  // a held key, else 0; keyFlags the keyboard modifiers held.
  using Handler = std::function<void(int keyCode, int keyFlags, int keyState, int keyRepeat)>;
  explicit MediaKeySource(Handler handler);
  ~MediaKeySource();
  MediaKeySource(const MediaKeySource&) = delete;
  MediaKeySource& operator=(const MediaKeySource&) = delete;

  void start();
  void stop();
  bool watching() const { return mFilter != nullptr; }
  void setTaken(int keyCode, bool taken);

  // The system number of a Qt key, or -1 for a key that is not a special key.
  static int codeForQtKey(int qtKey);

 private:
  class Filter;
  Handler mHandler;
  std::set<int> mTaken;
  std::unique_ptr<Filter> mFilter;
};

}  // namespace sys
