#pragma once

#include "platform/media/AudioOutput.h"

#include <atomic>
#include <chrono>
#include <cstdint>

struct PaStreamCallbackTimeInfo;

namespace media {

// PortAudio's default output device.
class PortAudioDevice final : public OutputDevice {
 public:
  int rateFor(int fileRate) override;
  std::unique_ptr<AudioOutput> start(PlayerEngine& engine) override;
  // PortAudio reads its device list once, as it starts: it is stopped and started again,
  // which it allows only while no stream is open.
  void rescan() override;
};

// The engine's sound through PortAudio's default output device, in slices of the engine's
// largest slice at the engine's output rate. The callback only calls the engine's render,
// counts its calls, and notes when the device will have played the slice (PortAudio's
// time at which the slice reaches the listener: what the device and its sound server hold
// queued ahead of it).
//
// A sound server that goes away (killed, restarted) ends the stream from PortAudio's own
// thread, or leaves it waiting for a device that never answers. Either shows in `failed`:
// the stream has finished or is no longer active, or no slice was asked for over a time no
// working device takes.
class PortAudioOutput final : public AudioOutput {
 public:
  ~PortAudioOutput() override;
  bool isNull() const override { return false; }
  bool failed() override;
  QString description() const override { return mdescription; }
  std::optional<std::chrono::steady_clock::time_point> playedBy() const override;

 private:
  friend class PortAudioDevice;
  explicit PortAudioOutput(PlayerEngine& engine) : mengine(engine) {}
  // PortAudio's callbacks (PaStreamCallback, PaStreamFinishedCallback).
  static int callback(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, unsigned long flags, void* self);
  static void finished(void* self);

  PlayerEngine& mengine;
  void* mstream = nullptr;
  QString mdescription;
  std::atomic<uint64_t> mcallbacks{0};
  std::atomic<bool> mfinished{false};
  // playedBy as steady-clock ticks; 0 until the device has told when a slice is heard.
  std::atomic<int64_t> mplayedBy{0};
  // GUI thread: what `failed` saw last.
  bool mfailed = false;
  uint64_t mcallbacksSeen = 0;
  std::chrono::steady_clock::time_point mlastCallbackSeen = std::chrono::steady_clock::now();
};

}  // namespace media
