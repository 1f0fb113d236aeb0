#include "Fixtures.h"
#include "RecordedDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/modReusableMethodsFiles.h"
#include "platform/framework/NilObjectException.h"

namespace {

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

using fixtures::writeFile;

// Everything in the folder but the named file: a safe write leaves nothing.
QStringList othersIn(const QString& folder, const QString& keep) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeAll(keep);
  return names;
}

// Makes every write past `bytes` of a file fail with EFBIG, as a full disk
// would: a limit that even root cannot write through.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &mOld);
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = mOld;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }

 private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
};

TEST(SafeWrite, FirstWriteAndReplaceKeepTextByteForByte) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index.xml"));
  const QString first = QString::fromUtf8("<playlist name=\"Übung\"/>");
  ASSERT_TRUE(modReusableMethods::stringToFile(target, first));
  EXPECT_EQ(contents(target.NativePath()), first.toUtf8()) << "no line ending added";
  EXPECT_EQ(modReusableMethods::fileToString(target), first);

  QFile::setPermissions(target.NativePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(modReusableMethods::stringToFile(target, "second"));
  EXPECT_EQ(contents(target.NativePath()), QByteArray("second"));
  EXPECT_EQ(QFile::permissions(target.NativePath()),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                QFileDevice::WriteUser)
      << "a replaced file keeps its permissions";
  EXPECT_TRUE(othersIn(dir.path(), "index.xml").isEmpty());
}

TEST(SafeWrite, AFailedWriteNeverLosesTheOldContent) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index"));
  writeFile(target.NativePath(), "old content");
  const QString big(64 * 1024, QLatin1Char('x'));
  {
    FileSizeLimit limit(4096);  // the new text stops part-way
    EXPECT_FALSE(modReusableMethods::stringToFile(target, big));
  }
  EXPECT_EQ(contents(target.NativePath()), QByteArray("old content"));
  EXPECT_TRUE(othersIn(dir.path(), "index").isEmpty()) << "no partial file left behind";

  // A first write that fails part-way leaves no file at all.
  const fw::FolderItem fresh(dir.filePath("fresh"));
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(modReusableMethods::stringToFile(fresh, big));
  }
  EXPECT_FALSE(fresh.Exists());
  EXPECT_TRUE(othersIn(dir.path(), "index").isEmpty());
}

// Bytes handed over a piece at a time land whole and in order. A full disk part-way
// is a failed write; a fault of the producer's own, after some pieces are written,
// reaches the caller as it was raised. Either way the old content stays and no
// partial file is left.
TEST(SafeWrite, PiecesWrittenAsTheyComeAndAFaultPartWayLosesNothing) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index.xml"));
  const QByteArray piece(40 * 1024, 'p');
  const auto pieces = [&](int count, bool faultAtEnd) {
    return [&piece, count, faultAtEnd](const modReusableMethods::ByteSink& sink) {
      for (int i = 0; i < count; ++i) sink(piece.constData(), piece.size());
      if (faultAtEnd) throw fw::NilObjectException();
    };
  };
  ASSERT_TRUE(modReusableMethods::streamToFile(target, pieces(3, false)));
  EXPECT_EQ(contents(target.NativePath()), piece.repeated(3));

  {
    FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(modReusableMethods::streamToFile(target, pieces(4, false)));
  }
  EXPECT_THROW(modReusableMethods::streamToFile(target, pieces(2, true)), fw::NilObjectException);
  EXPECT_EQ(contents(target.NativePath()), piece.repeated(3));
  EXPECT_TRUE(othersIn(dir.path(), "index.xml").isEmpty());

  const fw::FolderItem fresh(dir.filePath("fresh.xml"));
  EXPECT_THROW(modReusableMethods::streamToFile(fresh, pieces(2, true)), fw::NilObjectException);
  EXPECT_FALSE(fresh.Exists());
  EXPECT_TRUE(othersIn(dir.path(), "index.xml").isEmpty());
}

// A power loss right after the rename must not leave the target's name on an
// empty file: the new file is flushed before it takes the name, for a first
// write as for a replacement.
TEST(SafeWrite, TheNewFileIsOnTheDiskBeforeItTakesTheTargetsName) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index.xml"));
  for (const char* text : {"first", "second"}) {
    SCOPED_TRACE(text);
    RecordedDisk disk;
    ASSERT_TRUE(modReusableMethods::stringToFile(target, text));
    EXPECT_EQ(contents(target.NativePath()), QByteArray(text));
    EXPECT_GE(RecordedDisk::find(DiskCall::Rename, target.NativePath()), 0);
    EXPECT_TRUE(RecordedDisk::everyPlacedFileFlushedFirst());
  }
}

// The system may take fewer bytes than asked, or be interrupted before it takes
// any: every byte still lands, once and in order.
TEST(SafeWrite, ShortAndInterruptedWritesStillWriteEveryByte) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index.xml"));
  QByteArray text;
  for (int i = 0; i < 20000; ++i) text += QByteArray::number(i) + ' ';
  fileOps::Calls stutter = fileOps::systemCalls();
  // Every other call is interrupted; the others take at most 7 bytes.
  stutter.write = [](int fd, const void* data, size_t size) -> ssize_t {
    static int call = 0;
    if (++call % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, 7));
  };
  const fileOps::Calls before = fileOps::setCallsForTest(stutter);
  const bool written = modReusableMethods::bytesToFile(target, text);
  fileOps::setCallsForTest(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(contents(target.NativePath()), text);
}

// A crash part-way through a safe write leaves its hidden temporary file; the
// next safe write into that folder removes it, and only it: a temporary file
// that another write holds right now, and names not of our making, stay.
TEST(SafeWrite, TheNextWriteRemovesWhatACrashedWriteLeft) {
  QTemporaryDir dir;
  const fw::FolderItem target(dir.filePath("index"));
  writeFile(target.NativePath(), "old content");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit small{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);  // writing past the limit kills the process
    modReusableMethods::stringToFile(target, QString(64 * 1024, QLatin1Char('x')));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write did not crash";
  const QStringList left = othersIn(dir.path(), "index");
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(QRegularExpression("^\\.cantavo-\\d+\\.tmp$").match(left[0]).hasMatch())
      << left[0].toStdString();
  EXPECT_EQ(contents(target.NativePath()), QByteArray("old content"));

  const QStringList foreign = {".cantavo-12.tmp.keep", ".cantavo-abc.tmp", "notes.tmp",
                               ".cantavo-1234567890123.tmp"};
  for (const QString& name : foreign) writeFile(dir.filePath(name), "theirs");
  writeFile(dir.filePath(".cantavo-77.tmp"), "being written");
  const int inUse =
      ::open(QFile::encodeName(dir.filePath(".cantavo-77.tmp")).constData(), O_RDONLY);
  ASSERT_GE(inUse, 0);
  ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

  ASSERT_TRUE(modReusableMethods::stringToFile(target, "new content"));
  QStringList expected = foreign;
  expected << ".cantavo-77.tmp";
  QStringList now = othersIn(dir.path(), "index");
  now.sort();
  expected.sort();
  EXPECT_EQ(now, expected);
  EXPECT_EQ(contents(target.NativePath()), QByteArray("new content"));

  // Once that write lets go, its file is stale too.
  ::close(inUse);
  ASSERT_TRUE(modReusableMethods::stringToFile(fw::FolderItem(dir.filePath("other")), "x"));
  expected.removeAll(".cantavo-77.tmp");
  expected << "other";
  now = othersIn(dir.path(), "index");
  now.sort();
  expected.sort();
  EXPECT_EQ(now, expected);
}

TEST(SafeWrite, AFolderThatRefusesNewFilesKeepsTheOldOne) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("lib");
  QDir().mkpath(folder);
  const fw::FolderItem target(folder + "/index");
  writeFile(target.NativePath(), "old content");
  // Immutable: nothing can be created, renamed or removed in it, even by root.
  bool written = false;
  {
    const fixtures::Immutable stuck(folder);
    if (!stuck.ok()) {
      GTEST_SKIP() << "chattr is not available here";
    }
    written = modReusableMethods::stringToFile(target, "new content");
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(contents(target.NativePath()), QByteArray("old content"));
  EXPECT_TRUE(othersIn(folder, "index").isEmpty());
}

TEST(SafeWrite, RefusedFolderAndNilTarget) {
  QTemporaryDir dir;
  writeFile(dir.filePath("plain"), "x");
  // The target's folder is a regular file: nothing can be written there.
  EXPECT_FALSE(
      modReusableMethods::stringToFile(fw::FolderItem(dir.filePath("plain/index")), "text"));
  // A folder in the target's place is not replaced.
  QDir(dir.path()).mkdir("sub");
  EXPECT_FALSE(modReusableMethods::stringToFile(fw::FolderItem(dir.filePath("sub")), "text"));
  EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
  EXPECT_THROW(modReusableMethods::stringToFile(fw::FolderItem(), "x"), fw::NilObjectException);
}

TEST(SafeWrite, WorksOnAnotherFilesystemThanTheDataFolder) {
  // /dev/shm is tmpfs; the data folder lies on the work disk.
  if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
    GTEST_SKIP() << "no /dev/shm";
  }
  general::checkCreateFolders();
  QTemporaryDir dir(QStringLiteral("/dev/shm/cantavo-test-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const fw::FolderItem target(dir.filePath("index.xml"));
  writeFile(target.NativePath(), "old");
  ASSERT_TRUE(modReusableMethods::stringToFile(target, "new"));
  EXPECT_EQ(contents(target.NativePath()), QByteArray("new"));
  EXPECT_TRUE(othersIn(dir.path(), "index.xml").isEmpty());
}

TEST(FileToString, EmptyForEverythingUnreadable) {
  QTemporaryDir dir;
  EXPECT_EQ(modReusableMethods::fileToString(fw::FolderItem()), QString());
  EXPECT_EQ(modReusableMethods::fileToString(fw::FolderItem(dir.filePath("none"))), QString());
  EXPECT_EQ(modReusableMethods::fileToString(fw::FolderItem(dir.path())), QString());
}

}  // namespace
