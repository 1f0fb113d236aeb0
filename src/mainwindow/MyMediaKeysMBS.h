#pragma once
// The media-key listener: the keyboard's play, next, previous, fast-forward and
// rewind keys turned into the main window's transport commands. Play, next and
// previous act on their release. Fast-forward and rewind act on a tap (their
// release: next or previous track); held, each auto-repeat jumps 2 s forward
// or back and the release that follows changes no track (boolDontJump, one
// flag for both keys). Every press and release is logged under the key's name.
// The main window's startMediaKeys makes one (through the maker install()
// puts in place), which no code of the program calls: as the program stands
// the media keys do nothing. GUI thread only.
#include "mainwindow/mediaKeys.h"

#include <QString>

#include <map>
#include <memory>

namespace sys {
class MediaKeySource;
}

class MyMediaKeysMBS : public MediaKeysListener {
 public:
  MyMediaKeysMBS();
  ~MyMediaKeysMBS() override;

  // The per-key mode: 2 keeps the key from the windows once watching.
  void setKeys(int keyCode, int setting) override;
  int Keys(int keyCode) const;
  void startWatchingMediaKeys() override;
  void stopWatchingMediaKeys();
  bool watching() const;

  // One press (keyState 1) or release (any other state) of the key `keyCode`;
  // keyRepeat above 0 for an auto-repeat. `event` and `keyFlags` are not consulted.
  void receivedMediaKeyEvent(const void* event, int keyCode, int keyFlags, int keyState,
                             int keyRepeat);

  // The name a key's events are logged under ("other: " and the code outside the table).
  static QString keyName(int keyCode);

  // Puts this listener in place as the one the main window's startMediaKeys makes.
  static void install();

  bool boolDontJump = false;

 private:
  std::map<int, int> mKeys;
  std::unique_ptr<sys::MediaKeySource> mSource;
};
