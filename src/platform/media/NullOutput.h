#pragma once

#include "platform/media/AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

// Renders slices on a thread of its own at the pace a sound card would take them, and
// throws them away: with no device, playback still advances in real time. While its engine
// is paused and has been silent for a few seconds, the thread sleeps until wake.
class NullOutput final : public AudioOutput {
 public:
  explicit NullOutput(PlayerEngine& engine);
  ~NullOutput() override;
  bool isNull() const override { return true; }
  QString description() const override;
  void wake() override;
  bool resting() const override { return mresting.load(std::memory_order_acquire); }

 private:
  void run();

  PlayerEngine& mengine;
  std::vector<float> mbuffer;
  std::atomic<bool> mstop{false};
  std::atomic<bool> mresting{false};
  std::mutex mlock;
  std::condition_variable mwake;
  std::thread mthread;
};

}  // namespace media
