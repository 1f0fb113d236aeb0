#pragma once

#include "platform/media/AudioOutput.h"

namespace media {

// PortAudio's default output device.
class PortAudioDevice final : public OutputDevice {
 public:
  int rateFor(int fileRate) override;
  std::unique_ptr<AudioOutput> start(PlayerEngine& engine) override;
};

// The engine's sound through PortAudio's default output device, in slices of the engine's
// largest slice at the engine's output rate. The callback only calls the engine's render.
class PortAudioOutput final : public AudioOutput {
 public:
  ~PortAudioOutput() override;
  bool isNull() const override { return false; }

 private:
  friend class PortAudioDevice;
  explicit PortAudioOutput(void* stream) : mstream(stream) {}

  void* mstream;
};

}  // namespace media
