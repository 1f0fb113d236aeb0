#include "WaitFor.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Memory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

void freeBuffer(char*& p) { delete[] p; }

// Made before anything is kept, so gone after the pools and their list would be if they
// were ordinary statics: a module that first keeps memory while the program ends, keeps
// more and takes some back.
struct KeepsMemoryAtExit {
  ~KeepsMemoryAtExit() {
    static auto& late = fw::KeptUntilIdle<char*>::make(&freeBuffer, 1);
    late.keep(new char[64]);
    late.keep(new char[64]);
    char* taken = *late.take();
    freeBuffer(taken);
    late.keep(new char[64]);
    fw::ReleaseFreeMemory();
  }
} gKeepsMemoryAtExit;

}  // namespace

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

// The idle release gives the kept memory back on a thread of its own, not the window's,
// whose event loop goes on meanwhile.
TEST(Memory, TheIdleReleaseRunsOffTheMainThread) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  static std::atomic<bool> droppedOnMain{false};
  static std::atomic<int> dropped{0};
  static auto& pool = fw::KeptUntilIdle<char*>::make(
      [](char*& p) {
        droppedOnMain.store(QThread::currentThread() == QCoreApplication::instance()->thread());
        freeBuffer(p);
        dropped.fetch_add(1);
      },
      1);
  pool.keep(new char[64]);
  const int before = fw::IdleReleasesDone();
  fw::ReleaseFreeMemoryWhenIdle();
  ASSERT_TRUE(waitFor([&] { return fw::IdleReleasesDone() > before; }, 20000));
  EXPECT_EQ(dropped.load(), 1);
  EXPECT_FALSE(droppedOnMain.load());
}

// A dictionary's large arrays outlive it for the next one of the same size (a cut's
// record replacing the one before it reuses them), but only until the release of free
// memory: kept memory never stays with an idle program.
TEST(Memory, ReleaseFreesTheArraysKeptForReuse) {
  fw::ReleaseFreeMemory();
  ASSERT_EQ(fw::detail::keptArrayBytes(), 0u);
  const auto record = [] {
    fw::Dictionary d;
    d.reserve(100000, 5000);  // arrays of a megabyte and more
    for (int t = 0; t < 5000; ++t) {
      d.setValue(QStringLiteral("%1.name").arg(t), QStringLiteral("Track %1").arg(t));
    }
    return d.Count();
  };
  EXPECT_EQ(record(), 5000);
  const size_t kept = fw::detail::keptArrayBytes();
  EXPECT_GT(kept, 0u);
  // The next record takes them back, and gives them back when dropped.
  EXPECT_EQ(record(), 5000);
  EXPECT_EQ(fw::detail::keptArrayBytes(), kept);
  fw::ReleaseFreeMemory();
  EXPECT_EQ(fw::detail::keptArrayBytes(), 0u);
}

// What a module keeps for its next use goes with the release: at most the pool's limit,
// the oldest (or, given a worth, the least worth) giving way, each thing dropped once.
namespace {
std::atomic<int> gDropped{0};
void dropSize(size_t&) { gDropped.fetch_add(1); }
size_t sizeWorth(const size_t& s) { return s; }
}  // namespace

TEST(Memory, ReleaseGivesBackWhatModulesKeepUntilIdle) {
  struct Case {
    bool byWorth;
    std::vector<size_t> kept;
    std::vector<size_t> left;
  };
  const Case cases[] = {
      {false, {3, 1, 2}, {1, 2}},  // the oldest goes
      {true, {3, 1, 2}, {3, 2}},   // the least worth goes
      {true, {2, 2, 1}, {2, 2}},
  };
  for (const Case& c : cases) {
    auto& pool = fw::KeptUntilIdle<size_t>::make(&dropSize, 2, c.byWorth ? &sizeWorth : nullptr);
    const int before = gDropped.load();
    for (size_t k : c.kept) pool.keep(k);
    std::vector<size_t> left;
    pool.forEach([&](const size_t& k) { left.push_back(k); });
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(gDropped.load(), before + static_cast<int>(c.kept.size() - c.left.size()));
    // Taken things are the caller's: neither dropped nor kept.
    EXPECT_EQ(pool.take([](const size_t& k) { return k == 9; }), std::nullopt);
    EXPECT_EQ(pool.take([&](const size_t& k) { return k == c.left[1]; }), c.left[1]);
    fw::ReleaseFreeMemory();
    EXPECT_EQ(gDropped.load(), before + static_cast<int>(c.kept.size()) - 1);
    EXPECT_EQ(pool.take(), std::nullopt);
  }
}

// Mapping pages ahead leaves what they hold as it was, also on the pages a range only
// partly covers, and maps every page the range touches.
TEST(Memory, MappingPagesAheadKeepsTheirContents) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  void* memory =
      ::mmap(nullptr, 8 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(memory);
  bytes[page + 7] = 0x5A;                                   // written: page 1
  bytes[5 * page - 1] = 0xA5;                               // page 4
  fw::MapPagesNow(bytes + page + 9, bytes + 4 * page + 3);  // pages 1 to 4, partly
  fw::MapPagesNow(bytes + 6 * page, bytes + 6 * page);      // nothing
  EXPECT_EQ(bytes[page + 7], 0x5A);
  EXPECT_EQ(bytes[5 * page - 1], 0xA5);
  EXPECT_EQ(bytes[2 * page], 0);
  unsigned char resident[8] = {};
  ASSERT_EQ(::mincore(memory, 8 * page, resident), 0);
  struct utsname system = {};
  ::uname(&system);
  int major = 0;
  int minor = 0;
  if (std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
      (major > 5 || (major == 5 && minor >= 14))) {  // older systems map nothing ahead
    EXPECT_EQ(resident[2] & 1, 1);
    EXPECT_EQ(resident[3] & 1, 1);
  }
  EXPECT_EQ(resident[6] & 1, 0);
  EXPECT_EQ(resident[7] & 1, 0);
  ::munmap(memory, 8 * page);
}

// Many small blocks freed at once (a long list's rows) lie apart in the heap until it
// merges them; after MergeFreeMemory they are gone from the small free blocks (a few
// that another thread of the program frees meanwhile may lie there again).
TEST(Memory, MergingLeavesTheSmallBlocksFreedApartNoMore) {
  std::vector<void*> blocks(5000);
  for (void*& b : blocks) b = std::malloc(48);
  for (void* b : blocks) std::free(b);
  const size_t apart = mallinfo2().fsmblks;
  if (apart == 0) GTEST_SKIP() << "a sanitizer's heap";
  EXPECT_GT(apart, 4000u * 48);
  fw::MergeFreeMemory();
  EXPECT_LT(mallinfo2().fsmblks, 4096u);
}

// The merge changes none of the heap's settings: a limit on the small blocks kept apart
// set by the user (through GLIBC_TUNABLES, here through mallopt) still holds after it.
TEST(Memory, MergingLeavesTheHeapsSmallBlockSettingAsTheUserSetIt) {
  {
    void* probe = std::malloc(48);
    std::free(probe);
    if (mallinfo2().fsmblks == 0) GTEST_SKIP() << "a sanitizer's heap";
  }
  fw::MergeFreeMemory();
  ASSERT_EQ(mallopt(M_MXFAST, 0), 1);  // no small blocks kept apart
  fw::MergeFreeMemory();
  std::vector<void*> blocks(2000);
  for (void*& b : blocks) b = std::malloc(48);
  for (void* b : blocks) std::free(b);
  const size_t apart = mallinfo2().fsmblks;
  mallopt(M_MXFAST, 64 * static_cast<int>(sizeof(size_t)) / 4);  // the default again
  EXPECT_LT(apart, 4096u);
}

// Long work that gives the event loop turns (a long playlist read) is not idle: the
// release waits while it lasts, then comes once, a second after it ended.
TEST(Memory, TheIdleReleaseWaitsForWorkThatGivesTheEventLoopTurns) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  const int before = fw::IdleReleasesDone();
  {
    const fw::KeepMemoryWhileBusy busy;
    fw::ReleaseFreeMemoryWhenIdle();
    // Turns of the event loop well past the idle wait, as the work gives them.
    QDeadlineTimer past(3 * fw::kIdleReleaseMs);
    while (!past.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fw::IdleReleasesDone(), before) << "released while the work went on";
  }
  ASSERT_TRUE(waitFor([&] { return fw::IdleReleasesDone() > before; }, 20000));
  EXPECT_EQ(fw::IdleReleasesDone(), before + 1);
}
