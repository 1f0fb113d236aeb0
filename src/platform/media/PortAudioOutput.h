#pragma once

#include "platform/media/AudioOutput.h"

namespace media {

// The engine's sound through PortAudio's default output device, in slices of the engine's
// largest slice. The callback only calls the engine's render.
class PortAudioOutput final : public AudioOutput {
public:
  // Returns nullptr when PortAudio has no output device or the stream cannot be opened.
  static std::unique_ptr<PortAudioOutput> open(PlayerEngine& engine);
  ~PortAudioOutput() override;
  bool isNull() const override { return false; }

private:
  explicit PortAudioOutput(void* stream) : mstream(stream) {}

  void* mstream;
};

}  // namespace media
