// The lock-free hand-over between the player's owner and its render thread, on real threads.
// In the ThreadSanitizer pass these tests also prove the hand-over race-free as the detector
// sees it, including after the owner has started a child process.
#include "platform/media/TripleBuffer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <array>
#include <atomic>
#include <thread>

namespace {

// A value that shows a torn read: every field holds the same number.
struct Stamp {
  std::array<long, 8> fields{};
  void fill(long n) { fields.fill(n); }
  bool whole() const {
    for (long f : fields) {
      if (f != fields[0]) return false;
    }
    return true;
  }
};

}  // namespace

TEST(TripleBufferTest, ReaderSeesWholeValuesInOrderAndFinallyTheLast) {
  media::TripleBuffer<Stamp> buffer;
  constexpr long kLast = 20000;
  long torn = 0;
  long backwards = 0;
  std::thread reader([&] {
    long seen = 0;
    while (seen != kLast) {
      if (!buffer.update()) {
        std::this_thread::yield();
        continue;
      }
      const Stamp& s = buffer.read();
      if (!s.whole()) ++torn;
      if (s.fields[0] < seen) ++backwards;
      seen = s.fields[0];
    }
    // Nothing newer is left once the last value has been taken.
    EXPECT_FALSE(buffer.pending());
  });
  for (long n = 1; n <= kLast; ++n) {
    buffer.writeSlot().fill(n);
    buffer.publish();
  }
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
}

// QProcess starts its children in the parent's memory until they exec; the test programs'
// ThreadSanitizer build must keep seeing the starting thread's synchronisation afterwards
// (tests/support/TsanClone.cpp), and the children must start and fail to start as usual.
TEST(TripleBufferTest, HandOverAfterTheOwnerHasStartedChildProcesses) {
  QProcess child;
  child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 7);
  QProcess missing;
  missing.start(QStringLiteral("/nonexistent/program"), {});
  EXPECT_FALSE(missing.waitForStarted(60000));
  EXPECT_EQ(missing.error(), QProcess::FailedToStart);

  media::TripleBuffer<Stamp> buffer;
  std::atomic<long> taken{0};
  std::thread reader([&] {
    while (!buffer.update()) std::this_thread::yield();
    const Stamp& s = buffer.read();
    taken.store(s.whole() ? s.fields[0] : -1, std::memory_order_relaxed);
  });
  buffer.writeSlot().fill(42);
  buffer.publish();
  reader.join();
  EXPECT_EQ(taken.load(), 42);
}
