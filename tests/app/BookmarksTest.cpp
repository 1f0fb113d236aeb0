#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/bookmarkFormat.h"
#include "app/securityScopedBookmarks.h"
#include "platform/framework/NilObjectException.h"

namespace {

namespace ssb = securityScopedBookmarks;

class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override { ssb::resetForTest(); }
  QTemporaryDir dir;
};

TEST_F(Bookmarks, MadeStringRestoresTheItemAndRegistersIt) {
  QDir(dir.path()).mkdir("My Library");
  const fw::FolderItem folder(dir.filePath("My Library"));
  const QString s = ssb::createBookmarkData(folder);
  EXPECT_TRUE(s.startsWith(folder.URLPath() + "_bookmark:01")) << s.toStdString();
  EXPECT_TRUE(ssb::lastError.isEmpty());

  const fw::FolderItem back = ssb::restoreFileFromBookmarkData(s);
  EXPECT_EQ(back.NativePath(), folder.NativePath());
  ASSERT_NE(ssb::findBookmarkRef(back), nullptr);
  // Restoring twice keeps one entry.
  const auto entry = ssb::findBookmarkRef(back);
  ssb::restoreFileFromBookmarkData(s);
  EXPECT_EQ(ssb::findBookmarkRef(back), entry);

  // Two tokens on one entry; each ends its own access once.
  ssb::AccessToken a = ssb::startAccessing(back);
  ssb::AccessToken b = ssb::startAccessing(back);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isOpen());
  a->stopAccessing();
  EXPECT_FALSE(a->isOpen());
  a->stopAccessing();  // harmless
  EXPECT_TRUE(b->isOpen());

  // An item that cannot be reached any more: the access is refused.
  QDir(folder.NativePath()).removeRecursively();
  EXPECT_EQ(ssb::startAccessing(back), nullptr);
}

TEST_F(Bookmarks, FallbacksToTheUrlPath) {
  const fw::FolderItem file(dir.filePath("a b.mp3"));
  const QString url = file.URLPath();
  // A plain URL path: the item, and an empty token (no registry entry).
  const fw::FolderItem plain = ssb::restoreFileFromBookmarkData(url);
  EXPECT_EQ(plain.NativePath(), file.NativePath());
  ssb::AccessToken empty = ssb::startAccessing(plain);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isOpen());
  EXPECT_TRUE(ssb::lastError.isEmpty());

  // Mac bookmark data (or any bytes we cannot read): the URL path, with the
  // reason in lastError.
  const QString mac = ssb::composeBookmarkString(url, 1, QByteArray("book\x00\x02\x00\x00", 8));
  EXPECT_EQ(ssb::restoreFileFromBookmarkData(mac).NativePath(), file.NativePath());
  EXPECT_TRUE(ssb::lastError.startsWith("Error Resolving BookmarkData: "));
  EXPECT_EQ(ssb::findBookmarkRef(file), nullptr);

  // Unknown kinds: the URL path, lastError unchanged.
  ssb::lastError.clear();
  for (const char* kind : {"03", "zz"}) {
    EXPECT_EQ(ssb::restoreFileFromBookmarkData(url + "_bookmark:" + kind + "QUJD").NativePath(),
              file.NativePath());
  }
  EXPECT_TRUE(ssb::lastError.isEmpty());

  // Kind 02 (the framework's save data) of a missing item.
  ssb::restoreFileFromBookmarkData(
      ssb::composeBookmarkString(url, 2, dir.filePath("gone").toUtf8()));
  EXPECT_EQ(ssb::lastError, "Failed to restore bookmark from FW Save Data.");

  EXPECT_TRUE(ssb::restoreFileFromBookmarkData("no url at all").IsNull());
  EXPECT_THROW(ssb::createBookmarkData(fw::FolderItem()), fw::NilObjectException);
  EXPECT_THROW(ssb::startAccessing(fw::FolderItem()), fw::NilObjectException);
}

// The address in front of the marker, or a text without one, gives the item wherever no
// data of ours resolves it: a Mac's "file://localhost/…" names the same file as
// "file:///…", its blanks escaped.
TEST_F(Bookmarks, TheAddressGivesTheItemWhateverItsHostAndEscapes) {
  const QString mac = QString::fromLatin1(QByteArray("book\x00\x02\x00\x00", 8).toBase64());
  const struct {
    QString text;
    const char* path;
  } cases[] = {
      {"file:///p", "/p"},
      {"file://localhost/p", "/p"},
      {"file://localhost/srv/music/tone2.wav_bookmark:zz", "/srv/music/tone2.wav"},
      {"file://localhost/p_bookmark:01" + mac, "/p"},
      {"file:///p/_bookmark:03QUJD", "/p"},
      {"file://localhost/My%20Disk/a%20b.wav_bookmark:zz", "/My Disk/a b.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ssb::restoreFileFromBookmarkData(c.text).NativePath(), QString::fromUtf8(c.path))
        << qPrintable(c.text);
  }
  EXPECT_TRUE(ssb::restoreFileFromBookmarkData("file://otherhost/p_bookmark:zz").IsNull());
}

TEST_F(Bookmarks, WithTheGateClosedTheFrameworkSaveDataServes) {
  QDir(dir.path()).mkdir("Lib");
  const fw::FolderItem folder(dir.filePath("Lib"));
  const QString scoped = ssb::createBookmarkData(folder);

  ssb::museSecutiryScopedBookmarks = 2;
  EXPECT_FALSE(ssb::useSecutiryScopedBookmarks());
  const QString saved = ssb::createBookmarkData(folder);
  EXPECT_TRUE(saved.startsWith(folder.URLPath() + "_bookmark:02")) << saved.toStdString();
  EXPECT_TRUE(ssb::lastError.isEmpty());
  EXPECT_EQ(ssb::restoreFileFromBookmarkData(saved).NativePath(), folder.NativePath());

  // A kind-01 string: the item at its URL path, and no registry entry.
  const fw::FolderItem back = ssb::restoreFileFromBookmarkData(scoped);
  EXPECT_EQ(back.NativePath(), folder.NativePath());
  EXPECT_EQ(ssb::findBookmarkRef(back), nullptr);
  EXPECT_TRUE(ssb::lastError.isEmpty());
  ssb::museSecutiryScopedBookmarks = 0;
}

}  // namespace
