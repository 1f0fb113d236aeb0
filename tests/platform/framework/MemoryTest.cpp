#include "WaitFor.h"
#include "platform/framework/Memory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

// Work done in a row keeps its pages: the release waits until the calls stop, then runs
// once, whichever thread asked.
TEST(Memory, GivesTheHeapBackOnceWhenIdleAfterTheLastRequest) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  QCoreApplication::processEvents();
  const int before = fw::IdleReleasesDone();
  for (int i = 0; i < 5; ++i) {
    fw::ReleaseFreeMemoryWhenIdle();
    QCoreApplication::processEvents();
  }
  std::thread worker([] { fw::ReleaseFreeMemoryWhenIdle(); });
  worker.join();
  EXPECT_EQ(fw::IdleReleasesDone(), before) << "released while work was still going on";
  ASSERT_TRUE(waitFor([&] { return fw::IdleReleasesDone() > before; }, 20000));
  // The requests made in a row led to one release.
  EXPECT_EQ(fw::IdleReleasesDone(), before + 1);
}
