#pragma once

#include <memory>

namespace media {

class PlayerEngine;

// Where the engine's sound goes. The output pulls slices from the engine on its own
// thread from construction until destruction; destroying it stops the sound at once.
class AudioOutput {
public:
  virtual ~AudioOutput() = default;
  // True for the stand-in that keeps time without a device.
  virtual bool isNull() const = 0;

  // The default output device through PortAudio when there is one; otherwise (no device,
  // or the environment variable CANTAVO_AUDIO set to "null") the null output.
  // Returns nullptr when CANTAVO_AUDIO is "offline": the owner then drives the engine's
  // render itself (tests and benchmarks). GUI thread.
  static std::unique_ptr<AudioOutput> open(PlayerEngine& engine);
};

}  // namespace media
