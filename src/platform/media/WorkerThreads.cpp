#include "platform/media/WorkerThreads.h"

#include "platform/framework/Memory.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace media {

// Under the pool's lock.
struct WorkerJob::State {
  std::function<void(int)> work;
  int parts = 0;
  int next = 0;     // the parts before it are begun
  int running = 0;  // begun, not yet ended
  bool joined = false;
  std::condition_variable ended;
};

namespace {

// No more threads than this are kept, whatever a job asks.
constexpr int kMaxThreads = 64;

class Pool {
 public:
  // Made once and never destroyed: its threads wait on it until the process ends.
  static Pool& instance() {
    static Pool* pool = new Pool;
    return *pool;
  }

  void add(const std::shared_ptr<WorkerJob::State>& job) {
    {
      const std::lock_guard<std::mutex> lock(mmutex);
      while (mthreads < std::min(job->parts, kMaxThreads)) {
        std::thread([this] { serve(); }).detach();
        ++mthreads;
      }
      mjobs.push_back(job);
    }
    mwaiting.notify_all();
  }

  void join(WorkerJob::State& job) {
    std::unique_lock<std::mutex> lock(mmutex);
    if (job.joined) {
      return;
    }
    while (job.next < job.parts) {
      runPart(job, lock);
    }
    job.ended.wait(lock, [&] { return job.running == 0; });
    job.joined = true;
  }

 private:
  Pool() = default;

  // Runs the next part of `job` (under `lock`, which it lets go of meanwhile).
  void runPart(WorkerJob::State& job, std::unique_lock<std::mutex>& lock) {
    const int part = job.next++;
    if (job.next >= job.parts) {
      mjobs.erase(std::remove_if(mjobs.begin(), mjobs.end(),
                                 [&](const auto& queued) { return queued.get() == &job; }),
                  mjobs.end());
    }
    ++job.running;
    lock.unlock();
    job.work(part);
    lock.lock();
    if (--job.running == 0) {
      job.ended.notify_all();
    }
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mmutex);
    for (;;) {
      mwaiting.wait(lock, [&] { return !mjobs.empty(); });
      // Kept alive while its part runs, whatever its owner does.
      const std::shared_ptr<WorkerJob::State> job = mjobs.front();
      runPart(*job, lock);
    }
  }

  std::mutex mmutex;
  std::condition_variable mwaiting;
  std::deque<std::shared_ptr<WorkerJob::State>> mjobs;  // with parts not yet begun
  int mthreads = 0;
};

}  // namespace

WorkerJob::WorkerJob(int parts, std::function<void(int part)> work)
    : mstate(std::make_shared<State>()) {
  mstate->work = std::move(work);
  mstate->parts = std::max(parts, 0);
  if (mstate->parts > 0) {
    Pool::instance().add(mstate);
  }
}

WorkerJob::~WorkerJob() { join(); }

void WorkerJob::join() {
  if (mstate->parts > 0) {
    Pool::instance().join(*mstate);
  }
}

namespace {
std::atomic<int> gLoopLoads{0};
std::atomic<bool> gReleaseWanted{false};

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}
}  // namespace

void releaseMemoryWhenIdle() {
  if (gLoopLoads.load(std::memory_order_acquire) > 0 && !onMainThread()) {
    gReleaseWanted.store(true, std::memory_order_release);
    return;
  }
  fw::ReleaseFreeMemoryWhenIdle();
}

LoadWhileLoopRuns::LoadWhileLoopRuns() { gLoopLoads.fetch_add(1, std::memory_order_acq_rel); }

LoadWhileLoopRuns::~LoadWhileLoopRuns() {
  if (gLoopLoads.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
      gReleaseWanted.exchange(false, std::memory_order_acq_rel)) {
    fw::ReleaseFreeMemoryWhenIdle();
  }
}

}  // namespace media
