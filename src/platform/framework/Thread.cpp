#include "platform/framework/Thread.h"

#include "platform/framework/Clock.h"
#include "platform/framework/Invoke.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define CANTAVO_ASAN_FIBERS 1
#endif

namespace fw {

namespace {

ucontext_t gMainContext;
Thread* gCurrent = nullptr;
bool gInPass = false;
int gNextId = 1;
std::vector<Thread*> gThreads;  // started and not finished
const void* gMainStackBottom = nullptr;
size_t gMainStackSize = 0;

inline void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                        [[maybe_unused]] size_t size) {
#ifdef CANTAVO_ASAN_FIBERS
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

inline void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** oldBottom,
                         [[maybe_unused]] size_t* oldSize) {
#ifdef CANTAVO_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
#endif
}

}  // namespace

// The scheduler: one single-shot timer on the event loop, armed for 0 ms while
// a thread can run and for the earliest wake-up while all sleep.
struct ThreadScheduler {
  static QTimer* timer() {
    static QPointer<QTimer> t;
    if (!t && QCoreApplication::instance() != nullptr) {
      t = new QTimer(QCoreApplication::instance());
      t->setSingleShot(true);
      QObject::connect(t, &QTimer::timeout, [] { runPass(); });
    }
    return t;
  }

  static bool runnable(const Thread* t, double now) {
    return t->mState == Thread::Running || (t->mState == Thread::Sleeping && t->mWakeAt <= now);
  }

  static void rearm() {
    QTimer* t = timer();
    if (t == nullptr) return;
    if (gThreads.empty()) {
      t->stop();
      return;
    }
    const double now = Microseconds();
    double earliest = -1;
    for (const Thread* th : gThreads) {
      if (runnable(th, now)) {
        earliest = now;
        break;
      }
      if (th->mState == Thread::Sleeping && (earliest < 0 || th->mWakeAt < earliest))
        earliest = th->mWakeAt;
    }
    if (earliest < 0) {
      t->stop();
      return;
    }
    const int delay = static_cast<int>(std::max(0.0, (earliest - now) / 1000.0));
    t->start(delay);
  }

  // Resumes every runnable thread once. Only from the GUI stack, never nested
  // (a modal loop inside a thread must not resume other fibers on its stack).
  static void runPass() {
    if (gCurrent != nullptr || gInPass) return;
    gInPass = true;
    const std::vector<Thread*> snapshot = gThreads;
    for (Thread* t : snapshot) {
      if (std::find(gThreads.begin(), gThreads.end(), t) == gThreads.end()) continue;
      if (runnable(t, Microseconds())) t->resume();
    }
    gInPass = false;
    rearm();
  }
};

// A call of RunOnMainStack: what runs on the GUI stack and how it ended.
struct Thread::MainCall {
  std::function<void()> fn;
  std::exception_ptr error;
  bool running = false;
  bool done = false;
  // The stack of a thread destroyed while `fn` ran, kept until `fn` returns.
  std::unique_ptr<char[]> orphanStack;
};

Thread::Thread() : mId(gNextId++) {}

Thread::~Thread() {
  if (mStarted && !mFinished && gCurrent != this) {
    Stop();
  }
  // Still waiting on a call that runs now (this is a handler inside it): its
  // references into this thread's stack stay valid until it returns.
  if (mMainCall && mMainCall->running && !mMainCall->done) {
    mMainCall->orphanStack = std::move(mStack);
  }
  gThreads.erase(std::remove(gThreads.begin(), gThreads.end(), this), gThreads.end());
}

void Thread::Run() {
  if (RunFn) RunFn();
}

Thread* Thread::Current() { return gCurrent; }

void Thread::Start() {
  if (mStarted && !mFinished) return;
  mStarted = true;
  mFinished = false;
  mStopRequested = false;
  mError = nullptr;
  mStack.reset(new char[kStackSize]);  // not cleared: a stack needs no zeroes
  getcontext(&mContext);
  mContext.uc_stack.ss_sp = mStack.get();
  mContext.uc_stack.ss_size = kStackSize;
  mContext.uc_link = nullptr;
  const auto self = reinterpret_cast<uintptr_t>(this);
  makecontext(&mContext, reinterpret_cast<void (*)()>(&Thread::entry), 2,
              static_cast<unsigned int>(self >> 32), static_cast<unsigned int>(self & 0xffffffffu));
  mState = Running;
  gThreads.push_back(this);
  ThreadScheduler::rearm();
}

void Thread::entry(unsigned int high, unsigned int low) {
  auto* self = reinterpret_cast<Thread*>((static_cast<uintptr_t>(high) << 32) | low);
  finishSwitch(nullptr, &gMainStackBottom, &gMainStackSize);
  if (!self->mStopRequested) {
    try {
      self->Run();
    } catch (const Stopped&) {
      // Stop(): the stack has unwound.
    } catch (...) {
      // Reported on the GUI stack once this fiber is gone.
      self->mError = std::current_exception();
    }
  }
  self->finish();
}

void Thread::finish() {
  mFinished = true;
  mState = NotRunning;
  // No fake stack to keep: this fiber never runs again.
  startSwitch(nullptr, gMainStackBottom, gMainStackSize);
  swapcontext(&mContext, &gMainContext);
}

void Thread::resume() {
  gCurrent = this;
  mState = Running;
  void* fakeStack = nullptr;
  startSwitch(&fakeStack, mStack.get(), kStackSize);
  swapcontext(&gMainContext, &mContext);
  finishSwitch(fakeStack, nullptr, nullptr);
  gCurrent = nullptr;
  if (mFinished) {
    gThreads.erase(std::remove(gThreads.begin(), gThreads.end(), this), gThreads.end());
    mStack.reset();
    if (mError) {
      std::exception_ptr error = mError;
      mError = nullptr;
      reportUncaught(error);
    }
  }
}

void Thread::suspend() {
  void* fakeStack = nullptr;
  startSwitch(&fakeStack, gMainStackBottom, gMainStackSize);
  swapcontext(&mContext, &gMainContext);
  finishSwitch(fakeStack, &gMainStackBottom, &gMainStackSize);
  if (mStopRequested) {
    throw Stopped{};
  }
}

void Thread::Stop() {
  if (!mStarted || mFinished) return;
  if (gCurrent == this) {
    throw Stopped{};
  }
  mStopRequested = true;
  if (mState == Waiting) {
    // Waiting for a call on the GUI stack that may use its stack: it unwinds
    // when that call has returned.
    return;
  }
  if (gCurrent == nullptr) {
    // Let the fiber unwind now, so that its destructors have run when Stop returns.
    resume();
  } else {
    // Stopped from another thread: it unwinds when next resumed.
    mState = Running;
    ThreadScheduler::rearm();
  }
}

void Thread::RunOnMainStack(const std::function<void()>& fn) {
  Thread* self = gCurrent;
  if (self == nullptr) {
    fn();
    return;
  }
  auto call = std::make_shared<MainCall>();
  call->fn = fn;  // a copy: the caller's may live on the thread's stack
  self->mMainCall = call;
  // The fiber keeps no reference of its own: a thread destroyed while it
  // waits is never resumed, and its stack is released without unwinding.
  MainCall* const waiting = call.get();
  const int id = self->mId;
  self->mState = Waiting;
  QTimer::singleShot(0, QCoreApplication::instance(), [call, self, id] {
    const auto alive = [&] {
      return std::find(gThreads.begin(), gThreads.end(), self) != gThreads.end() && self->mId == id;
    };
    if (!alive()) return;  // destroyed before its turn: nothing to ask for
    call->running = true;
    try {
      call->fn();
    } catch (...) {
      call->error = std::current_exception();
    }
    call->done = true;
    call->orphanStack.reset();
    // The thread waits (its stack intact) unless it was destroyed meanwhile.
    if (alive()) {
      self->mState = Running;
      ThreadScheduler::rearm();
    }
  });
  call.reset();
  ThreadScheduler::rearm();
  while (!waiting->done) {
    self->suspend();  // throws Stopped once resumed after a Stop
  }
  const std::exception_ptr error = waiting->error;
  self->mMainCall.reset();
  if (error) std::rethrow_exception(error);
}

void Thread::Sleep(int milliseconds) {
  if (gCurrent != this) return;
  mWakeAt = Microseconds() + 1000.0 * std::max(0, milliseconds);
  mState = Sleeping;
  ThreadScheduler::rearm();
  suspend();
  mState = Running;
}

void Thread::YieldToNext() {
  if (gCurrent != nullptr) {
    Thread* self = gCurrent;
    self->mState = Running;
    ThreadScheduler::rearm();
    self->suspend();
    return;
  }
  ThreadScheduler::runPass();
}

}  // namespace fw
