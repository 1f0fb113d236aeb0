// The removal of folder trees by descriptor: a folder swapped for a link while the walk
// is on its way is removed as a link, what the link leads to stays; a stop ends the walk
// where it is; a marked folder is proved on the descriptor that is then emptied.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framework/FolderItem.h"
#include "platform/framework/FolderRemoval.h"

namespace {

int openFolder(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A tree of two folders of files under `root`/doomed, and the user's folder `root`/mine.
void makeTrees(const QString& root) {
  for (const char* f : {"a/1", "a/2", "b/1", "b/2", "top"})
    fixtures::writeFile(root + "/doomed/" + f, "x");
  for (const char* f : {"1", "2", "keep"}) fixtures::writeFile(root + "/mine/" + f, "mine");
}

}  // namespace

// A folder inside the tree moved away and replaced by a link to the user's folder just
// before the walk opens it: the link goes as a link. Moved away once the walk has opened
// it: the walk empties the folder it opened (wherever it now is), and the link at its
// name stays, as does the tree above it. The user's folder stays whole either way.
TEST(FolderRemoval, AFolderSwappedForALinkDuringTheWalkIsNeverFollowed) {
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened);
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTrees(root);
    int seen = 0;
    fw::setRemovalStepHookForTest([&](const char* next) {
      // The third folder opened, and listed, is b (after the tree itself and a).
      if (QByteArray(next) == (opened ? "list" : "open folder") && ++seen == 3) {
        QDir().rename(root + "/doomed/b", root + "/movedB");
        QFile::link(root + "/mine", root + "/doomed/b");
      }
    });
    const int parent = openFolder(root);
    const int code = fw::removeEntry(parent, "doomed", fw::RemovalOptions{});
    ::close(parent);
    fw::setRemovalStepHookForTest({});
    ASSERT_EQ(seen, 3);
    EXPECT_EQ(fixtures::tree(root + "/mine"), (QStringList{"1", "2", "keep"}));
    if (opened) {
      EXPECT_EQ(code, fw::FolderItem::InUse);
      EXPECT_EQ(fixtures::tree(root + "/movedB"), QStringList{});
      EXPECT_EQ(fixtures::tree(root + "/doomed"), QStringList{"b"});
      EXPECT_TRUE(QFileInfo(root + "/doomed/b").isSymLink());
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(QFileInfo::exists(root + "/doomed"));
      EXPECT_EQ(fixtures::tree(root + "/movedB"), (QStringList{"1", "2"}));
    }
  }
}

// A stop ends the walk at once: what is left stays; a marked folder emptied later keeps
// its mark to the last, so that a removal cut short can still be proved.
TEST(FolderRemoval, AStopLeavesTheRestAndTheMarkGoesLast) {
  QTemporaryDir dir;
  const QString root = dir.path();
  const QString folder = root + "/made";
  ASSERT_TRUE(QDir().mkpath(folder));
  for (int i = 0; i < 20; ++i)
    fixtures::writeFile(folder + QString("/f%1").arg(i, 2, 10, QChar('0')), "x");
  fixtures::writeFile(folder + "/.mark", "token\n");
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  const fw::MarkedFolder marked{
      QFile::encodeName(folder), {info.st_dev, info.st_ino}, ".mark", "token"};
  std::atomic<bool> stop{false};
  int removed = 0;
  fw::RemovalOptions options;
  options.stop = &stop;
  options.afterItem = [&] {
    if (++removed == 5) stop = true;
  };
  {
    fw::ProvedFolder proved(marked);
    ASSERT_TRUE(proved.proved());
    EXPECT_EQ(proved.remove(options), fw::kRemovalStopped);
  }
  EXPECT_EQ(fixtures::tree(folder).size(), 21 - 5);
  EXPECT_TRUE(QFileInfo(folder + "/.mark").isFile());

  // Another token, another identity, a link in its place: not proved.
  EXPECT_EQ(fw::ProvedFolder({marked.path, marked.identity, ".mark", "other"}).outcome(),
            fw::ProvedFolder::Outcome::NoMark);
  EXPECT_EQ(
      fw::ProvedFolder({marked.path, {info.st_dev, info.st_ino + 1}, ".mark", "token"}).outcome(),
      fw::ProvedFolder::Outcome::NotTheFolder);
  ASSERT_TRUE(QFile::link(root, root + "/viaLink"));
  EXPECT_EQ(fw::ProvedFolder(
                {QFile::encodeName(root + "/viaLink/made"), marked.identity, ".mark", "token"})
                .outcome(),
            fw::ProvedFolder::Outcome::LinkOnPath);
  EXPECT_EQ(fw::ProvedFolder({QFile::encodeName(root + "/gone"), marked.identity, ".mark", "token"})
                .outcome(),
            fw::ProvedFolder::Outcome::Gone);

  fw::ProvedFolder proved(marked);
  ASSERT_TRUE(proved.proved());
  EXPECT_EQ(proved.remove(fw::RemovalOptions{}), 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
}
