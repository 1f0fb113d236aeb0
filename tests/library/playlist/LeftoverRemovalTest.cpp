// The removal of the working folders a killed run left runs on a thread of its own once
// the window shows; the program's end stops it after the entry in hand. Run under
// ThreadSanitizer too: the thread hands its outcomes to the GUI thread.
#include "WorkingFoldersFixture.h"

#include "library/workingFolders.h"
#include "platform/framework/FolderRemoval.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class LeftoverRemoval : public WorkingFoldersFixture {
 protected:
  void TearDown() override {
    fw::setRemovalStepHookForTest({});
    WorkingFoldersFixture::TearDown();
  }
};

}  // namespace

// The program's end stops the removal after the entry in hand: what is left stays named in
// the record, its mark kept, and a later start removes it; a removal let run removes it all.
TEST_F(LeftoverRemoval, ARemovalStoppedByTheEndLeavesTheRestForALaterStart) {
  const QString left = root() + "/.Out.cvpp-export-1-0";
  constexpr int kFiles = 3000;
  ASSERT_TRUE(killedAfter([&] {
    workingFolders::WorkingFolder folder{fw::FolderItem(left)};
    bool ok = folder.make();
    for (int i = 0; ok && i < kFiles; ++i)
      ok = fixtures::writeFile(left + QString("/Media/%1.mp3").arg(i), "x");
    ::_exit(ok ? 0 : 1);
  }));
  std::atomic<bool> reached{false};
  std::atomic<bool> released{false};
  std::atomic<int> steps{0};
  fw::setRemovalStepHookForTest([&](const char*) {
    if (++steps != 100) return;
    reached = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  workingFolders::takeLeftOver();
  workingFolders::startRemovingLeftOver();
  ASSERT_TRUE(workingFolders::removingLeftOver());
  ASSERT_TRUE(fw::waitUntil([&] { return reached.load(); }, QDeadlineTimer(60000)));
  released = true;
  workingFolders::stopRemovingLeftOver();
  fw::setRemovalStepHookForTest({});
  EXPECT_FALSE(workingFolders::removingLeftOver());
  const QStringList rest = QDir(left + "/Media").entryList(QDir::Files);
  EXPECT_GT(rest.size(), 0);
  EXPECT_LT(rest.size(), kFiles);
  EXPECT_TRUE(QFileInfo(left + "/" + workingFolders::kMarkName).isFile());
  EXPECT_TRUE(readFile(workingFolders::recordPath()).contains(QFile::encodeName(left)));

  // A later start lets it run to its end.
  workingFolders::takeLeftOver();
  workingFolders::startRemovingLeftOver();
  ASSERT_TRUE(
      fw::waitUntil([] { return !workingFolders::removingLeftOver(); }, QDeadlineTimer(120000)));
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
}
