#pragma once
// The keyboard's media-key listener as the main window starts it. The listener itself
// (which keys it takes and how their presses reach the transport commands) comes with the
// preferences window; it installs a maker here. Without one, the window's start holds a
// listener that watches nothing. GUI thread only.

#include <functional>
#include <memory>

class MediaKeysListener {
 public:
  virtual ~MediaKeysListener() = default;
  // How the listener treats the system's media key `keyCode` (16 play, 17 next,
  // 18 previous, 19 fast forward, 20 rewind).
  virtual void setKeys(int keyCode, int setting) = 0;
  virtual void startWatchingMediaKeys() = 0;
};

namespace mediaKeys {

using Maker = std::function<std::unique_ptr<MediaKeysListener>()>;
// Installs the maker of listeners (an empty one restores the listener that watches nothing).
void setMaker(Maker maker);
// A new listener from the installed maker.
std::unique_ptr<MediaKeysListener> make();

}  // namespace mediaKeys
