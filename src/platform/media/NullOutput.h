#pragma once

#include "platform/media/AudioOutput.h"

#include <atomic>
#include <thread>
#include <vector>

namespace media {

// Renders slices on a thread of its own at the pace a sound card would take them, and
// throws them away: with no device, playback still advances in real time.
class NullOutput final : public AudioOutput {
 public:
  explicit NullOutput(PlayerEngine& engine);
  ~NullOutput() override;
  bool isNull() const override { return true; }
  QString description() const override;

 private:
  void run();

  PlayerEngine& mengine;
  std::vector<float> mbuffer;
  std::atomic<bool> mstop{false};
  std::thread mthread;
};

}  // namespace media
