#pragma once

#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace fw {

// Gives the pages the heap holds free back to the system, with everything the modules keep
// until the program is idle (KeptUntilIdle: the dictionaries' large arrays, the last
// track's sample mapping, …). Worth calling once after a large structure has been
// dropped (a playlist's document): freed small blocks stay with the process otherwise,
// scattered through the heap. Takes a few milliseconds
// for a heap of a hundred megabytes. Any thread.
void ReleaseFreeMemory();

// What a module keeps for its next use until the program is idle, registered once with
// the memory the program gives back (ReleaseFreeMemory). A base of KeptUntilIdle.
class KeptMemory {
 public:
  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;
  // Gives back everything kept. Any thread.
  virtual void releaseKept() = 0;

 protected:
  KeptMemory();  // registers with ReleaseFreeMemory
  // Never called: see KeptUntilIdle::make.
  virtual ~KeptMemory() = default;
};

// Things of type T (a mapping, a buffer, a stream) a module keeps for its next use until the
// program is idle: one use following another at once then finds its memory there instead of
// having fresh pages faulted in (12–45 µs each on a virtual machine), and an idle program
// keeps none of it. At most `limit` are kept; keeping one more drops the oldest, or, given
// `worth`, the least worth. Every member takes the pool's lock and runs `drop` outside it.
// Any thread.
//
// A pool is made once by make() and never destroyed: a module may keep or take memory while
// the program ends (a track still loaded, a picture let go, a dictionary held in a static
// dropped after every ordinary static is gone); what a pool holds then goes back with the
// process. This is the one rule for the life of kept memory.
template <class T>
class KeptUntilIdle final : public KeptMemory {
 public:
  using Drop = void (*)(T&);
  using Worth = size_t (*)(const T&);

  // The pool for a function's static reference: `static auto& kept = make(...)`.
  static KeptUntilIdle& make(Drop drop, size_t limit, Worth worth = nullptr) {
    return *new KeptUntilIdle(drop, limit, worth);
  }

  // The newest kept thing that `fits(const T&)` accepts (the last kept is the likeliest
  // still in the caches), taken out; none when none does.
  template <class Fits>
  std::optional<T> take(Fits fits) {
    const std::lock_guard<std::mutex> lock(mMutex);
    for (auto k = mKept.rbegin(); k != mKept.rend(); ++k) {
      if (fits(std::as_const(*k))) {
        std::optional<T> taken(std::move(*k));
        mKept.erase(std::next(k).base());
        return taken;
      }
    }
    return std::nullopt;
  }
  std::optional<T> take() {
    return take([](const T&) { return true; });
  }

  // Keeps `thing` (see above for what it may push out).
  void keep(T thing) {
    std::optional<T> gone;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mKept.push_back(std::move(thing));
      if (mKept.size() > mLimit) {
        auto out = mKept.begin();
        if (mWorth) {
          for (auto k = mKept.begin(); k != mKept.end(); ++k) {
            if (mWorth(*k) < mWorth(*out)) out = k;
          }
        }
        gone.emplace(std::move(*out));
        mKept.erase(out);
      }
    }
    if (gone) mDrop(*gone);
  }

  // `f(const T&)` for each thing kept (for tests and figures).
  template <class F>
  void forEach(F f) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    for (const T& k : mKept) f(k);
  }

  void releaseKept() override {
    std::vector<T> gone;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      gone.swap(mKept);
    }
    for (T& k : gone) mDrop(k);
  }

 private:
  KeptUntilIdle(Drop drop, size_t limit, Worth worth) : mDrop(drop), mLimit(limit), mWorth(worth) {
    mKept.reserve(limit + 1);
  }
  ~KeptUntilIdle() override = default;

  const Drop mDrop;
  const size_t mLimit;
  const Worth mWorth;
  mutable std::mutex mMutex;
  std::vector<T> mKept;
};

// ReleaseFreeMemory once the program is idle: a second (kIdleReleaseMs) after the last
// call, on the main thread's event loop, so that work done in a row (a playlist opened,
// then saved, then opened again) keeps its pages until it is over instead of giving them
// back and taking them again after each step. Each call starts the wait again. Any thread
// (from another one the wait starts once the main thread's loop takes the request); with
// no application object the pages are given back at once. The release itself runs on a
// thread of its own, so that the window goes on painting meanwhile (one a second after
// another still under way waits a second more).
void ReleaseFreeMemoryWhenIdle();
inline constexpr int kIdleReleaseMs = 1000;

// Held by long work on the main thread that gives the event loop turns on its way (a long
// playlist read behind its progress sheet): the program is not idle meanwhile, so the
// release (ReleaseFreeMemoryWhenIdle) waits, and comes a second after the last holder
// ends, instead of taking the pages that work has kept for itself in the middle of it.
// Main thread only.
class KeepMemoryWhileBusy {
 public:
  KeepMemoryWhileBusy();
  ~KeepMemoryWhileBusy();
  KeepMemoryWhileBusy(const KeepMemoryWhileBusy&) = delete;
  KeepMemoryWhileBusy& operator=(const KeepMemoryWhileBusy&) = delete;
};

// Merges the small blocks freed since into the free space around them, keeping every
// page: for after freeing very many small blocks at once (a long list's rows), so that
// the next allocations are carved from that space in order instead of taken back one
// block at a time from a chain scattered through memory, or the merge left to the first
// large allocation. Main thread's heap; any thread.
void MergeFreeMemory();

// Has the system give the pages that [from, to) lies on their memory now, all in one
// call, instead of one page at a time as each is first written (a page fault costs some
// 12 microseconds on a virtual machine, the call about a microsecond a page). What they
// hold is left as it is; [from, to) must lie within one allocation. Does nothing where the
// system cannot (before Linux 5.14): the pages come as they are used, as they would have.
// Any thread.
void MapPagesNow(const void* from, const void* to);

// How many idle releases have run (ReleaseFreeMemoryWhenIdle), for tests.
int IdleReleasesDone();

}  // namespace fw
