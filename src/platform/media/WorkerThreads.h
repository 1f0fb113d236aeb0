#pragma once

#include <functional>
#include <memory>

namespace media {

// Work a track load splits up (the decode's runs, the waveform pictures) goes to threads
// kept for the life of the process: made when first needed, then waiting for the next
// load, so that a load does not wait for threads to start.
//
// A job of `parts` parts: the kept threads begin them as soon as the job is made, and
// join() runs on the calling thread every part no kept thread has begun, then waits for
// the others. So every part runs exactly once, on whichever thread is free first, and a
// job never waits for threads busy with another job's parts. `work` is called with the
// part's number, from several threads at once; it must not throw.
class WorkerJob {
 public:
  WorkerJob(int parts, std::function<void(int part)> work);
  ~WorkerJob();  // joins
  WorkerJob(const WorkerJob&) = delete;
  WorkerJob& operator=(const WorkerJob&) = delete;

  void join();

  struct State;

 private:
  std::shared_ptr<State> mstate;
};

// The heap's free pages given back once the program is idle (fw::ReleaseFreeMemoryWhenIdle),
// asked from any thread. While a LoadWhileLoopRuns lives, a thread other than the main one
// only marks the wish, and the main thread asks when the last one ends: a request posted
// from another thread would run on the main thread while that thread still tears down what
// it posted, which the event loop running meanwhile makes a race.
void releaseMemoryWhenIdle();

// Held on the main thread while work given to other threads runs beside its event loop.
class LoadWhileLoopRuns {
 public:
  LoadWhileLoopRuns();
  ~LoadWhileLoopRuns();
  LoadWhileLoopRuns(const LoadWhileLoopRuns&) = delete;
  LoadWhileLoopRuns& operator=(const LoadWhileLoopRuns&) = delete;
};

}  // namespace media
