// The sound callback's real-time request, made from a thread of its own.
#include "platform/media/RealtimeThread.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The request's seam: notes which thread asks for which, and holds the asking thread until
// the test lets it go, as a slow system bus would.
struct PromoteAsked {
  pid_t thread = 0;
  pid_t from = 0;
};
std::mutex promotesAskedLock;
std::vector<PromoteAsked> promotesAsked;
std::atomic<bool> promoteAnswers{false};

media::RealtimePromotion slowPromote(pid_t thread) {
  {
    std::lock_guard lock(promotesAskedLock);
    promotesAsked.push_back({thread, static_cast<pid_t>(::syscall(SYS_gettid))});
  }
  for (int i = 0; i < 10000 && !promoteAnswers; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return media::RealtimePromotion::RealtimeKit;
}

std::vector<PromoteAsked> promotesAskedSoFar() {
  std::lock_guard lock(promotesAskedLock);
  return promotesAsked;
}

// A callback's thread: notes itself `slices` times, then waits to be let go.
struct NotingThread {
  explicit NotingThread(media::RealtimeRequest& request) {
    thread = std::thread([&] {
      tid = static_cast<pid_t>(::syscall(SYS_gettid));
      for (int i = 0; i < 50; ++i) {
        request.note();
        slices.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  ~NotingThread() {
    done = true;
    thread.join();
  }
  std::atomic<pid_t> tid{0};
  std::atomic<int> slices{0};
  std::atomic<bool> done{false};
  std::thread thread;
};

}  // namespace

// The thread that notes itself (a sound device's callback) never makes the request: it goes
// on with its slices while the request waits on the bus, and the thread promoted is the one
// that noted itself, once for each stream started.
TEST(RealtimeRequest, TheNotedThreadIsPromotedFromAnotherThreadWhileItGoesOn) {
  media::RealtimeRequest request(&slowPromote);
  request.expect();
  {
    NotingThread first(request);
    ASSERT_TRUE(waitFor([&] { return !promotesAskedSoFar().empty(); }));
    // The request hangs; the callback's slices do not.
    ASSERT_TRUE(waitFor([&] { return first.slices == 50; }));
    EXPECT_EQ(request.promotions(), 0u);
    EXPECT_FALSE(request.last());
    promoteAnswers = true;
    ASSERT_TRUE(waitFor([&] { return request.promotions() == 1; }));
    EXPECT_EQ(request.last(), media::RealtimePromotion::RealtimeKit);
    ASSERT_EQ(promotesAskedSoFar().size(), 1u);
    EXPECT_EQ(promotesAskedSoFar()[0].thread, first.tid.load());
    EXPECT_NE(promotesAskedSoFar()[0].from, first.tid.load());
  }
  // A stream started again: its new thread, once.
  request.expect();
  {
    NotingThread second(request);
    ASSERT_TRUE(waitFor([&] { return request.promotions() == 2 && second.slices == 50; }));
    request.finish();
    const std::vector<PromoteAsked> all = promotesAskedSoFar();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].thread, second.tid.load());
    EXPECT_NE(all[1].from, second.tid.load());
  }
}
