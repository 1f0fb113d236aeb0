#include "platform/framework/Memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CANTAVO_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CANTAVO_SANITIZED_HEAP 1
#endif

// The heap gives memory freed at the top of any of its arenas back to the system once
// 128 KiB lie free there. By default the C library raises that threshold (and the size from
// which a block gets a mapping of its own) each time a large mapped block is freed, up to
// 64 MiB: after a track load every worker thread's arena kept its free top, some 5 MB in all,
// which no trim can reach (malloc_trim shrinks only the main arena's top). Set before main()
// in every program built on the framework, so that the benchmarks run with it too: the
// library's link options name cantavo_heap_settings, so that every program takes this file
// from the library, also one that calls nothing else of it.
// Fixing the trim threshold also fixes the size from which a block gets a mapping of its
// own at its default, 128 KiB: every array of a large list (a list box's rows, a batch's
// vectors) was then mapped afresh, faulted in page by page and unmapped when freed, the
// next fill or cut paying for all its pages again. Blocks up to 32 MiB, the most the C
// library would raise that size to by itself, come from the heap and are reused there;
// what lies free at a heap's top still goes back at once, the rest once the program is
// idle (ReleaseFreeMemory).
#ifndef CANTAVO_SANITIZED_HEAP
namespace {
constexpr int kTrimThresholdBytes = 128 * 1024;
}  // namespace
extern "C" const int cantavo_heap_settings =
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes) + mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#else
extern "C" const int cantavo_heap_settings = 0;
#endif

namespace fw {

namespace {

std::atomic<int> gIdleReleases{0};
// Whether an idle release is under way on its thread.
std::atomic<bool> gReleasing{false};

// Work under way that holds off the idle release (KeepMemoryWhileBusy), and whether a
// release came due meanwhile. Main thread.
int gBusy = 0;
bool gReleaseAfterBusy = false;

// The request that has glibc's heap merge its small free blocks (MergeFreeMemory): above
// the sizes the per-thread caches and the small-block lists serve, below the size a block
// gets a mapping of its own.
[[maybe_unused]] constexpr size_t kMergeRequestBytes = 4096;

// The pools of kept memory (KeptMemory), with their lock. Never destroyed, like the pools:
// a module may first keep memory while the program ends (a track still loaded when the
// static objects go).
struct Pools {
  std::mutex mutex;
  std::vector<KeptMemory*> list;
};
Pools& pools() {
  static Pools* const all = new Pools;
  return *all;
}

// On the main thread: (re)starts the wait after which the pages go back.
void armIdleRelease(QCoreApplication* app) {
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(app);
    timer->setSingleShot(true);
    timer->setInterval(kIdleReleaseMs);
    QTimer* const wait = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [wait] {
      if (gBusy > 0) {
        // Work that gives the event loop turns is under way (a long playlist read): it is
        // not idle, and its memory stays until a second after it ends.
        gReleaseAfterBusy = true;
        return;
      }
      if (gReleasing.exchange(true)) {
        wait->start();  // the release before is still at it: once more a second later
        return;
      }
      // On a thread of its own: at 200,000 tracks, unmapping the arrays kept for reuse and
      // trimming the heaps held the window's thread 60-110 ms a second after a command.
      const auto release = [] {
        ReleaseFreeMemory();
        gIdleReleases.fetch_add(1);
        gReleasing.store(false);
      };
      try {
        std::thread(release).detach();
      } catch (...) {
        release();  // no thread to be had: here, as it was
      }
    });
  }
  timer->start();
}

}  // namespace

// A sanitizer's allocator keeps a heap of its own: there is nothing to trim, and the C
// library's heap, never set up by an allocation, would be set up by the first trim, twice
// when two threads trim at once.
KeptMemory::KeptMemory() {
  Pools& all = pools();
  const std::lock_guard<std::mutex> lock(all.mutex);
  all.list.push_back(this);
}

void ReleaseFreeMemory() {
  std::vector<KeptMemory*> list;
  {
    Pools& all = pools();
    const std::lock_guard<std::mutex> lock(all.mutex);
    list = all.list;
  }
  for (KeptMemory* pool : list) pool->releaseKept();
#ifndef CANTAVO_SANITIZED_HEAP
  malloc_trim(0);
#endif
}

void MergeFreeMemory() {
#if defined(__GLIBC__) && !defined(CANTAVO_SANITIZED_HEAP)
  // glibc keeps freed small blocks on lists of their own, unmerged with the free space
  // around them, until a request too large for its small-block lists (from 1 KiB on) comes
  // to a heap that holds any: that request merges them all first. This relies on that
  // behaviour of glibc's heap (its source, not its manual): elsewhere the block below is
  // merely taken and freed. Unlike a call of mallopt, which merges them too, it changes
  // no setting (a user's GLIBC_TUNABLES stay as they were) and is safe while other
  // threads allocate. It is the calling thread's heap that is merged: the main thread's.
  // The pointer is volatile so that the compiler keeps the pair.
  static_assert(kMergeRequestBytes > 1024 + 16, "beyond the small-block lists");
  void* volatile block = std::malloc(kMergeRequestBytes);
  std::free(block);
#endif
}

void ReleaseFreeMemoryWhenIdle() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    ReleaseFreeMemory();
    return;
  }
  if (QThread::currentThread() == app->thread()) {
    armIdleRelease(app);
  } else {
    QMetaObject::invokeMethod(
        app, [app] { armIdleRelease(app); }, Qt::QueuedConnection);
  }
}

void MapPagesNow(const void* from, const void* to) {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older headers lack the name
#endif
  static const uintptr_t kPage = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(to) + kPage - 1) & ~(kPage - 1);
  if (start < end) {
    // Failing (an older system) leaves the pages to come as they are used.
    static_cast<void>(::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE));
  }
}

int IdleReleasesDone() { return gIdleReleases.load(); }

// While work holds the memory it uses, a block freed at the top of a heap does not give
// that top back to the system at once either: a long playlist opened again frees its last
// open's arrays and rows there and takes the same room again straight after, and every
// page given back had to be faulted in afresh (each fault dear on a busy machine). The
// top goes back with the idle release after the work, as the rest of the kept memory does.
KeepMemoryWhileBusy::KeepMemoryWhileBusy() {
  if (gBusy++ == 0) {
#ifndef CANTAVO_SANITIZED_HEAP
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
  }
}

KeepMemoryWhileBusy::~KeepMemoryWhileBusy() {
  if (--gBusy != 0) {
    return;
  }
#ifndef CANTAVO_SANITIZED_HEAP
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  gReleaseAfterBusy = true;  // the tops kept meanwhile, every thread's heap's
#endif
  if (gReleaseAfterBusy) {
    gReleaseAfterBusy = false;
    ReleaseFreeMemoryWhenIdle();
  }
}

}  // namespace fw
