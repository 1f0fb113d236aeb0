/*
 * Checks file and folder items, and the text streams opened on them, against real files in
 * temporary folders. Item operations report failure by returning false and leaving a code in
 * LastErrorCode, while the streams throw IOException. Listing depends on call order: Count takes
 * the listing, and Item then reads from it by a position starting at 1.
 */
#include "platform/framework/FolderItem.h"
#include "platform/framework/IOException.h"
#include "platform/framework/StandardFolder.h"
#include "platform/framework/TextInputStream.h"
#include "platform/framework/TextOutputStream.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

void writeBytes(const fw::FolderItem& f, const QByteArray& bytes) {
  fixtures::writeFile(f.NativePath(), bytes);
}

}  // namespace

TEST(FolderItem, ChildTakesOneNameComponentOnly) {
  QTemporaryDir dir;
  const fw::FolderItem root(dir.path());
  // The NUL is appended as a QChar because a C string literal would end at it.
  for (const QString& bad :
       QStringList{"", ".", "..", "../escape", "a/b", "/etc", QString("a") + QChar(0)}) {
    const fw::FolderItem child = root.Child(bad);
    EXPECT_FALSE(child.IsValid()) << bad.toStdString();
    EXPECT_EQ(child.LastErrorCode(), fw::FolderItem::InvalidName);
    // The copy carries the invalid state along, and a failed operation on it still reports
    // InvalidName.
    fw::FolderItem copy = child;
    EXPECT_FALSE(copy.CreateAsFolder());
    EXPECT_EQ(copy.LastErrorCode(), fw::FolderItem::InvalidName);
  }
  // Only the exact name ".." is refused; a longer name that merely begins with two dots is an
  // ordinary child.
  const fw::FolderItem ok = root.Child("..hidden name.txt");
  EXPECT_TRUE(ok.IsValid());
  EXPECT_EQ(ok.Parent(), root);
  EXPECT_EQ(ok.Name(), "..hidden name.txt");
  EXPECT_TRUE(fw::FolderItem().IsNull());
}

TEST(FolderItem, FileOperationsReportTheFrameworkCodes) {
  QTemporaryDir dir;
  const fw::FolderItem root(dir.path());
  fw::FolderItem folder = root.Child("Media");
  EXPECT_TRUE(folder.CreateAsFolder());
  EXPECT_FALSE(folder.CreateAsFolder());
  EXPECT_EQ(folder.LastErrorCode(), fw::FolderItem::InvalidName);  // exists
  EXPECT_TRUE(folder.IsFolder());

  fw::FolderItem missing = root.Child("missing.mp3");
  EXPECT_FALSE(missing.Delete());
  EXPECT_EQ(missing.LastErrorCode(), fw::FolderItem::NotFound);

  fw::FolderItem file = root.Child("a.txt");
  writeBytes(file, "12345");
  EXPECT_EQ(file.Length(), 5);
  // An existing folder as destination means "into it under the same name", so the copy becomes
  // Media/a.txt.
  EXPECT_TRUE(file.CopyFileTo(folder));
  EXPECT_TRUE(folder.Child("a.txt").Exists());
  EXPECT_FALSE(file.CopyFileTo(folder));  // no silent replacement
  EXPECT_EQ(file.LastErrorCode(), fw::FolderItem::InvalidName);

  // The copy made above is still inside, which is what makes this deletion fail.
  EXPECT_FALSE(folder.Delete());  // not empty
  EXPECT_EQ(folder.LastErrorCode(), fw::FolderItem::InUse);

  // Here the destination does not exist, so it gives the new name, and the item itself follows the
  // move to b.txt.
  EXPECT_TRUE(file.MoveFileTo(root.Child("b.txt")));
  EXPECT_EQ(file.Name(), "b.txt");
  EXPECT_FALSE(root.Child("a.txt").Exists());

  // Media and b.txt are left, so positions 1 and 2 are valid and 0 and 3 give null items.
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.Item(1).Name(), "Media");
  EXPECT_EQ(root.Item(2).Name(), "b.txt");
  EXPECT_TRUE(root.Item(0).IsNull());
  EXPECT_TRUE(root.Item(3).IsNull());
  EXPECT_TRUE(folder.URLPath().startsWith("file:///"));
  EXPECT_TRUE(folder.URLPath().endsWith("/Media/"));
}

TEST(FolderItem, ApplicationDataIsTheXdgDataFolder) {
  EXPECT_EQ(fw::StandardFolder::ApplicationData().NativePath(),
            QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
}

TEST(TextStreams, ReadCrLfAndCrlfLinesAndWriteLf) {
  QTemporaryDir dir;
  const fw::FolderItem file = fw::FolderItem(dir.path()).Child("lines.txt");
  // CR LF counts as one break, but the two CRs after "four" are two breaks with an empty line
  // between them. "six" has no line end and is still returned as a line.
  writeBytes(file, "one\rtwo\nthree\r\nfour\r\rsix");
  fw::TextInputStream in = fw::TextInputStream::Open(file);
  QStringList lines;
  while (!in.EndOfFile()) lines << in.ReadLine();
  EXPECT_EQ(lines, (QStringList{"one", "two", "three", "four", "", "six"}));

  fw::TextOutputStream out = fw::TextOutputStream::Create(file);
  out.WriteLine("é1");
  // Write adds no line end, so the "3" appended after reopening lands on the same line and gives
  // "23".
  out.Write("2");
  out.Close();
  fw::TextOutputStream more = fw::TextOutputStream::Append(file);
  more.WriteLine("3");
  more.Close();
  EXPECT_EQ(fw::TextInputStream::Open(file).ReadAll(), QString("é1\n23\n"));
}

TEST(TextStreams, FailuresRaiseIOException) {
  QTemporaryDir dir;
  const fw::FolderItem root(dir.path());
  EXPECT_THROW(fw::TextInputStream::Open(root.Child("missing")), fw::IOException);
  EXPECT_THROW(fw::TextInputStream::Open(root), fw::IOException);
  // A FIFO or a device is refused at once instead of waiting for a writer or never ending.
  const auto openCode = [](const fw::FolderItem& file) {
    try {
      fw::TextInputStream::Open(file);
    } catch (const fw::IOException& e) {
      return e.ErrorNumber();
    }
    // Zero means the open succeeded, which keeps that case apart from the expected 102.
    return 0;
  };
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo").constData(), 0600), 0);
  EXPECT_EQ(openCode(root.Child("fifo")), 102);
  EXPECT_EQ(openCode(fw::FolderItem(QStringLiteral("/dev/zero"))), 102);
  // The first target lacks its parent folder; the second is an invalid item from the start.
  EXPECT_THROW(fw::TextOutputStream::Create(root.Child("no").Child("x.txt")), fw::IOException);
  EXPECT_THROW(fw::TextOutputStream::Create(root.Child("..")), fw::IOException);
}

TEST(FolderItem, ItemWalksTheListingOfTheLastCountInNameOrder) {
  QTemporaryDir dir;
  fw::FolderItem root(dir.path());
  // Created out of order, and with names differing only in case, so the file system must be
  // case-sensitive. The expected order is by character code: the dot, then capitals, then small
  // letters.
  for (const char* name : {"b", "A", "a", ".hidden", "B"}) writeBytes(root.Child(name), "x");
  ASSERT_EQ(root.Count(), 5);
  QStringList names;
  for (int i = 1; i <= 5; ++i) names << root.Item(i).Name();
  EXPECT_EQ(names, (QStringList{".hidden", "A", "B", "a", "b"}));
  EXPECT_TRUE(root.Item(0).IsNull());
  EXPECT_TRUE(root.Item(6).IsNull());
  // The walk keeps its listing while it deletes; a new Count sees the change.
  for (int i = 1; i <= 5; ++i) {
    // Positions do not shift during the loop: after .hidden is deleted, Item(2) is still "A". A
    // fresh listing on each call would give "B" there and skip every other file.
    fw::FolderItem item = root.Item(i);
    EXPECT_TRUE(item.Delete()) << item.Name().toStdString();
  }
  EXPECT_EQ(root.Count(), 0);
  EXPECT_TRUE(root.Item(1).IsNull());
}
