#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

// How a thread was promoted.
enum class RealtimePromotion {
  Realtime,      // SCHED_FIFO by itself (root, or an RLIMIT_RTPRIO that allows it)
  RealtimeKit,   // SCHED_RR granted by RealtimeKit over the system bus
  HighPriority,  // RealtimeKit's raised nice level, where it grants no real-time
  None,          // left as it was
};

// Asks for real-time scheduling of thread `thread` of this process (a sound device's
// callback thread), so that a busy machine's other work cannot hold it off past the
// device's buffer, and of the threads that carry this process's sound to a PulseAudio
// server: by itself where the system allows it, else through RealtimeKit (which wants the
// process's RLIMIT_RTTIME set first), else a raised priority from RealtimeKit. Under a finite
// RLIMIT_RTTIME (RealtimeKit's, or one the process inherited) a real-time thread that runs
// that long without blocking is returned to normal scheduling, and the process goes on.
// Children the threads start get normal scheduling back. Blocks for a few round-trips on the system
// bus at most, each bounded by a short timeout, and reads /proc: never call it on the thread it
// promotes while that thread has sound to deliver (RealtimeRequest does it from a thread of its
// own).
RealtimePromotion promoteThread(pid_t thread);

// Real-time scheduling for a thread that must never block, asked for from a thread of its
// own: the real-time thread only notes which thread it is (`note`, lock-free), and a
// watcher thread, told by `expect` that a new one is coming (a stream about to start),
// looks for the note every few milliseconds and makes the request for that thread.
class RealtimeRequest {
 public:
  using Promote = RealtimePromotion (*)(pid_t thread);
  explicit RealtimeRequest(Promote promote = &promoteThread) : mpromote(promote) {}
  ~RealtimeRequest() { finish(); }
  RealtimeRequest(const RealtimeRequest&) = delete;
  RealtimeRequest& operator=(const RealtimeRequest&) = delete;

  // The thread to promote, every time it runs (a callback, every slice): no lock, no
  // allocation, and no system call after the thread's first.
  void note() noexcept;
  // The next thread noted from now on is promoted (a note already made is forgotten: the
  // thread that made it has gone). Returns at once; the watcher starts at the first call.
  void expect();
  // Stops watching: no thread is expected any longer (its stream has closed).
  void cancel();
  // Stops the watcher, after the request it makes now (the program ends).
  void finish();
  // How many threads have been promoted, and how the last one was.
  uint64_t promotions() const { return mpromotions.load(std::memory_order_acquire); }
  std::optional<RealtimePromotion> last() const;

 private:
  void watch();

  const Promote mpromote;
  std::atomic<pid_t> mnoted{0};
  std::atomic<uint64_t> mpromotions{0};
  std::atomic<int> mlast{-1};
  std::mutex mlock;
  std::condition_variable mwake;
  std::thread mwatcher;
  bool mwatching = false;
  bool mstopping = false;
};

}  // namespace media
