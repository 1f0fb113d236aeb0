/*
 * Drives timers and cooperative threads from the test's own stack, either directly through Fire()
 * and YieldToNext() or by letting the event loop turn inside waitFor. Threads run only when the
 * test gives way, so the order of their steps can be compared exactly. Where an action or a thread
 * throws, a RecordingApplication made beforehand collects the exception's text.
 */
#include "RecordingApplication.h"
#include "WaitFor.h"

#include "platform/framework/IOException.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"

#include <gtest/gtest.h>

#include <memory>

TEST(Timer, SingleTurnsOffBeforeItsActionAndMultipleKeepsRunning) {
  fw::Timer timer;
  // A period this long keeps the clock out of the test: runs counts the explicit Fire() calls
  // alone, one in Single mode and two in Multiple.
  timer.setPeriod(100000);
  fw::Timer::RunModes seen = fw::Timer::RunModes::Multiple;
  int runs = 0;
  timer.Action = [&] {
    seen = timer.RunMode();
    ++runs;
  };
  timer.setRunMode(fw::Timer::RunModes::Single);
  EXPECT_TRUE(timer.IsRunning());
  timer.Fire();
  // The action reads the mode while it runs, so Off here means the timer was switched off before
  // the call and not after it.
  EXPECT_EQ(seen, fw::Timer::RunModes::Off);
  EXPECT_FALSE(timer.IsRunning());

  timer.setRunMode(fw::Timer::RunModes::Multiple);
  timer.Fire();
  timer.Fire();
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(timer.IsRunning());
  timer.setRunMode(fw::Timer::RunModes::Off);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(Timer, RunsFromTheEventLoopAndAnActionThatThrowsReachesTheApplication) {
  RecordingApplication app;
  fw::Timer timer;
  timer.setPeriod(1);
  int runs = 0;
  timer.Action = [&] {
    ++runs;
    throw fw::IOException(QStringLiteral("tick"));
  };
  timer.setRunMode(fw::Timer::RunModes::Multiple);
  // The count rises before the throw, so a second run also shows that the first exception did not
  // stop the timer.
  EXPECT_TRUE(waitFor([&] { return runs >= 2; }));
  timer.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_GE(app.caught.size(), 2);
  EXPECT_EQ(app.caught[0], QStringLiteral("IOException: tick"));
}

TEST(Thread, ThreadsTakeTurnsOnlyAtYieldPoints) {
  QStringList trace;
  fw::Thread a;
  fw::Thread b;
  a.RunFn = [&] {
    trace << "a1";
    fw::Thread::YieldToNext();
    trace << "a2";
  };
  b.RunFn = [&] {
    trace << "b1";
    fw::Thread::YieldToNext();
    trace << "b2";
  };
  a.Start();
  b.Start();
  EXPECT_EQ(a.State(), fw::Thread::Running);
  EXPECT_TRUE(trace.isEmpty());  // nothing runs until the loop or a yield
  // Each thread runs up to its own YieldToNext() and stays parked there, so a2 and b2 have to wait
  // for the loop turns in waitFor.
  fw::Thread::YieldToNext();     // from the GUI stack: one turn each
  EXPECT_EQ(trace, (QStringList{"a1", "b1"}));
  ASSERT_TRUE(waitFor(
      [&] { return a.State() == fw::Thread::NotRunning && b.State() == fw::Thread::NotRunning; }));
  EXPECT_EQ(trace, (QStringList{"a1", "b1", "a2", "b2"}));
  EXPECT_EQ(fw::Thread::Current(), nullptr);
}

TEST(Thread, SleepGivesWayAndWakesLater) {
  fw::Thread t;
  bool woke = false;
  t.RunFn = [&] {
    t.Sleep(20);
    woke = true;
  };
  t.Start();
  // One turn takes the thread into Sleep(20), which hands control back here at once; only the loop
  // can wake it.
  fw::Thread::YieldToNext();
  EXPECT_EQ(t.State(), fw::Thread::Sleeping);
  EXPECT_FALSE(woke);
  ASSERT_TRUE(waitFor([&] { return woke; }));
  EXPECT_TRUE(waitFor([&] { return t.State() == fw::Thread::NotRunning; }));
}

TEST(Thread, AnExceptionNeverLeavesTheFiber) {
  RecordingApplication app;
  fw::Thread t;
  t.RunFn = [] {
    fw::Thread::YieldToNext();
    throw fw::IOException(QStringLiteral("in thread"));
  };
  t.Start();
  ASSERT_TRUE(waitFor([&] { return t.State() == fw::Thread::NotRunning; }));
  EXPECT_EQ(app.caught, QStringList{"IOException: in thread"});
  // The thread can run again afterwards.
  int again = 0;
  // RunFn is replaced only after the thread has reached NotRunning, so the new function cannot
  // pull the old one away from under a running stack.
  t.RunFn = [&] { ++again; };
  t.Start();
  EXPECT_TRUE(waitFor([&] { return again == 1; }));
}

TEST(Thread, StopUnwindsTheThreadsStack) {
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  bool unwound = false;
  bool passed = false;
  fw::Thread t;
  t.RunFn = [&] {
    Guard g{&unwound};
    // This loop has no exit of its own, so the guard's destructor can run only if Stop() unwinds
    // the stack from inside the yield.
    for (;;) fw::Thread::YieldToNext();
    passed = true;
  };
  t.Start();
  fw::Thread::YieldToNext();
  EXPECT_FALSE(unwound);
  t.Stop();
  // Checked with no loop turn in between: the unwinding is complete when Stop() returns.
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(passed);
  EXPECT_EQ(t.State(), fw::Thread::NotRunning);

  // A thread can stop itself, and a destroyed thread stops first.
  auto self = std::make_unique<fw::Thread>();
  bool after = false;
  self->RunFn = [&] {
    fw::Thread::Current()->Stop();
    after = true;
  };
  self->Start();
  fw::Thread::YieldToNext();
  EXPECT_FALSE(after);
  EXPECT_EQ(self->State(), fw::Thread::NotRunning);
  bool destroyedUnwound = false;
  auto doomed = std::make_unique<fw::Thread>();
  doomed->RunFn = [&] {
    Guard g{&destroyedUnwound};
    for (;;) fw::Thread::YieldToNext();
  };
  doomed->Start();
  fw::Thread::YieldToNext();
  // The guard writes to destroyedUnwound during this reset, so the flag must be declared before
  // the thread and outlive it.
  doomed.reset();
  EXPECT_TRUE(destroyedUnwound);
}
