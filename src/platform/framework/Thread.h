#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <ucontext.h>

namespace fw {

// The framework's cooperative thread. Run executes on the GUI thread, on a
// fiber (ucontext) with a stack of its own, and gives way only at yield
// points: Sleep, YieldToNext (and the background-task yield that long
// operations call, which is YieldToNext). So module state needs no lock: a
// thread is never interrupted between two statements.
//
// A scheduler on the event loop resumes runnable threads in turn, and sleeping
// ones when their time has come. An exception that escapes Run never leaves
// the fiber: it is handed to the uncaught-error path (fw::reportUncaught) on
// the GUI stack once the fiber has ended.
//
// Stop() ends the thread: called from inside the thread it unwinds at once;
// from outside, the thread's stack unwinds (destructors run) before Stop
// returns. Do not swallow fw::Thread::Stopped with catch (...) in Run, and do
// not yield inside a catch block.
//
// Fiber switches are annotated for AddressSanitizer.
class Thread {
 public:
  enum ThreadStates { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

  // Thrown at a yield point of a thread being stopped; caught by the fiber's entry.
  struct Stopped {};

  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // What the thread runs: override Run, or set RunFn.
  std::function<void()> RunFn;
  virtual void Run();

  // Schedules the thread; Run starts on the next turn of the event loop (or
  // at the next YieldToNext on the GUI stack). Ignored while it runs.
  void Start();
  void Stop();
  ThreadStates State() const { return mState; }

  // Inside this thread: gives way for at least `milliseconds`. Elsewhere it
  // does nothing.
  void Sleep(int milliseconds);
  // Inside a thread: gives way to the others and to the event loop. On the GUI
  // stack: lets every runnable thread run once.
  static void YieldToNext();
  // The thread whose Run is executing, or nullptr on the GUI stack.
  static Thread* Current();
  // Runs `fn` on the GUI stack. On a cooperative thread the thread waits
  // (state Waiting) while `fn` runs from the event loop, so a modal loop in
  // `fn` (a dialog, a popup menu) leaves the other threads running, and the
  // handlers that run meanwhile see no current thread. An exception from `fn`
  // is thrown again in the waiting thread. A thread stopped while it waits
  // unwinds as soon as `fn` has returned (`fn` may refer to its stack). A
  // thread object destroyed while `fn` runs (a handler of the dialog deletes
  // it) leaves its stack to the call until `fn` has returned, so `fn` may
  // still write to it; that thread never resumes and its stack is released
  // without unwinding. On the GUI stack `fn` simply runs.
  static void RunOnMainStack(const std::function<void()>& fn);

  // Stack of each thread's fiber.
  static constexpr size_t kStackSize = 1024 * 1024;

 private:
  friend struct ThreadScheduler;
  static void entry(unsigned int high, unsigned int low);
  void resume();
  void suspend();
  void finish();
  struct MainCall;
  std::shared_ptr<MainCall> mMainCall;  // the RunOnMainStack call it waits on

  ucontext_t mContext;
  std::unique_ptr<char[]> mStack;
  ThreadStates mState = NotRunning;
  bool mStarted = false;
  bool mFinished = false;
  bool mStopRequested = false;
  double mWakeAt = 0;
  int mId;
  std::exception_ptr mError;
};

}  // namespace fw
