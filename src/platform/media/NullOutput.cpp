#include "platform/media/NullOutput.h"

#include "platform/media/PlayerEngine.h"

#include <chrono>

namespace media {

NullOutput::NullOutput(PlayerEngine& engine)
    : mengine(engine), mbuffer(static_cast<size_t>(engine.maxFramesPerSlice()) * 2) {
  mthread = std::thread([this] { run(); });
}

NullOutput::~NullOutput() {
  {
    std::lock_guard lock(mlock);
    mstop.store(true, std::memory_order_relaxed);
  }
  mwake.notify_one();
  mthread.join();
}

void NullOutput::wake() {
  // The engine's play state is set before the lock is taken: the thread reads it under
  // the lock before it sleeps, or is woken here after.
  { std::lock_guard lock(mlock); }
  mwake.notify_one();
}

QString NullOutput::description() const {
  return QStringLiteral(
             "null output (no device), %1 Hz, 2 channels, 32-bit float, %2 frames a slice")
      .arg(mengine.outputRate())
      .arg(mengine.maxFramesPerSlice());
}

void NullOutput::run() {
  using Clock = std::chrono::steady_clock;
  const int slice = mengine.maxFramesPerSlice();
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(slice) / mengine.outputRate()));
  // Silent and paused for this long, the thread sleeps.
  const auto restFrames = static_cast<int64_t>(3 * mengine.outputRate());
  auto next = Clock::now();
  while (!mstop.load(std::memory_order_relaxed)) {
    if (!mengine.isPlaying() && mengine.silentFor(restFrames)) {
      std::unique_lock lock(mlock);
      mresting.store(true, std::memory_order_release);
      mwake.wait(lock,
                 [this] { return mstop.load(std::memory_order_relaxed) || mengine.isPlaying(); });
      mresting.store(false, std::memory_order_release);
      next = Clock::now();
      continue;
    }
    mengine.render(mbuffer.data(), slice);
    next += period;
    // After a long stall (a suspended machine), start the count afresh instead of racing.
    const auto now = Clock::now();
    if (next < now - period * 8) {
      next = now;
    }
    std::this_thread::sleep_until(next);
  }
}

}  // namespace media
