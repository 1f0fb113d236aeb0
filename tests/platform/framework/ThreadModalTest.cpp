// A cooperative thread that waits on something modal (a dialog's loop) runs
// it on the GUI stack: the other threads and timers go on, handlers that run
// meanwhile are on no thread, and stopping the waiting thread ends it.
#include "WaitFor.h"

#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {

// Stands in for a modal dialog: a nested loop that a timer ends.
void modalLoop(int ms, const std::function<void()>& meanwhile = {}) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, [&] { loop.quit(); });
  if (meanwhile) QTimer::singleShot(0, &loop, meanwhile);
  loop.exec();
}

TEST(ThreadModal, OtherThreadsAndTimersRunWhileOneWaitsOnAModalLoop) {
  int ticks = 0;
  int otherSteps = 0;
  bool asked = false;
  bool answered = false;
  fw::Thread* onStackDuringDialog = reinterpret_cast<fw::Thread*>(1);
  fw::Thread* handlerSaw = reinterpret_cast<fw::Thread*>(1);

  fw::Timer timer;
  timer.setPeriod(5);
  timer.Action = [&] {
    ++ticks;
    handlerSaw = fw::Thread::Current();
  };
  timer.setRunMode(fw::Timer::RunModes::Multiple);

  fw::Thread asker;
  asker.RunFn = [&] {
    asked = true;
    fw::Thread::RunOnMainStack([&] {
      onStackDuringDialog = fw::Thread::Current();
      modalLoop(150);
    });
    answered = true;
  };
  fw::Thread other;
  other.RunFn = [&] {
    for (int i = 0; i < 1000 && !answered; ++i) {
      ++otherSteps;
      other.Sleep(2);
    }
  };
  asker.Start();
  other.Start();
  ASSERT_TRUE(waitFor([&] { return answered; }));
  timer.setRunMode(fw::Timer::RunModes::Off);
  EXPECT_TRUE(asked);
  EXPECT_EQ(onStackDuringDialog, nullptr);
  EXPECT_EQ(handlerSaw, nullptr);
  EXPECT_GT(otherSteps, 3);
  EXPECT_GT(ticks, 3);
  other.Stop();
}

TEST(ThreadModal, StoppingAWaitingThreadEndsItOnceTheDialogHasClosed) {
  bool after = false;
  bool unwound = false;
  struct Guard {
    bool& flag;
    ~Guard() { flag = true; }
  };
  fw::Thread t;
  t.RunFn = [&] {
    Guard g{unwound};
    int answer = 0;  // on the thread's stack, written by the dialog
    fw::Thread::RunOnMainStack([&] {
      // A handler of the dialog stops the thread.
      modalLoop(50, [&] { t.Stop(); });
      answer = 1;
    });
    after = answer == 1;
  };
  t.Start();
  ASSERT_TRUE(waitFor([&] { return t.State() == fw::Thread::NotRunning && unwound; }));
  EXPECT_FALSE(after);
}

TEST(ThreadModal, AThreadDestroyedWhileItsDialogIsOpenLetsTheDialogFinishSafely) {
  bool after = false;
  bool answered = false;
  auto* t = new fw::Thread;
  t->RunFn = [&] {
    int answer = 0;  // on the thread's stack, written by the dialog
    fw::Thread::RunOnMainStack([&] {
      // A handler of the dialog deletes the thread object.
      modalLoop(50, [&] { delete t; });
      answer = 1;  // still valid memory: the stack outlives the object
      answered = true;
    });
    after = answer == 1;
  };
  t->Start();
  ASSERT_TRUE(waitFor([&] { return answered; }));
  // The destroyed thread never resumes; others still run.
  bool ran = false;
  fw::Thread next;
  next.RunFn = [&] { ran = true; };
  next.Start();
  ASSERT_TRUE(waitFor([&] { return ran; }));
  EXPECT_FALSE(after);
}

TEST(ThreadModal, AnErrorOnTheGuiStackReachesTheWaitingThread) {
  bool caught = false;
  fw::Thread t;
  t.RunFn = [&] {
    try {
      fw::Thread::RunOnMainStack([] { throw std::runtime_error("no dialog"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  t.Start();
  ASSERT_TRUE(waitFor([&] { return t.State() == fw::Thread::NotRunning; }));
  EXPECT_TRUE(caught);
}

}  // namespace
