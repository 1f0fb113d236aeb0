#include "platform/media/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Every part runs exactly once, and join returns only when all have ended: jobs of one,
// a few and many parts, made from several threads at once.
TEST(WorkerThreadsTest, EveryPartRunsOnceBeforeJoinReturns) {
  std::vector<std::thread> callers;
  std::atomic<int> faults{0};
  for (int caller = 0; caller < 4; ++caller) {
    callers.emplace_back([&faults] {
      for (const int parts : {1, 3, 40, 200}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
        std::atomic<int> ended{0};
        media::WorkerJob job(parts, [&](int part) {
          runs[static_cast<size_t>(part)].fetch_add(1);
          ended.fetch_add(1);
        });
        job.join();
        if (ended.load() != parts) faults.fetch_add(1);
        for (const std::atomic<int>& count : runs) {
          if (count.load() != 1) faults.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(faults.load(), 0);
}

// A job never waits for threads that another job's parts hold: with every kept thread
// held, its caller runs all its parts.
TEST(WorkerThreadsTest, AJobWhoseThreadsAreAllBusyRunsOnItsCaller) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  // As many parts as threads are ever kept: each holds a thread until released.
  media::WorkerJob busy(64, [&](int) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release; });
  });
  std::vector<std::thread::id> ranOn(3);
  media::WorkerJob job(
      3, [&](int part) { ranOn[static_cast<size_t>(part)] = std::this_thread::get_id(); });
  job.join();
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  {
    const std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  busy.join();
}

}  // namespace
