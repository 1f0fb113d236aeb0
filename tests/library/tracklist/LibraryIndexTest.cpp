/*
 * Checks which playlist packages a library folder offers, in what order and under which titles.
 * Each test builds a throwaway library on disk with the two helpers and then calls
 * playlistsListModel on it, so the results come from real files. Packages named by the index come
 * first and the others follow. The last test also loads a document into general::currentPlaylist,
 * a global the listing can take a title from, and must clear it again.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "app/general.h"
#include "library/playlistsListModel.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/XmlDocument.h"

namespace {

// Parent folders are made first because QFile::open creates no folders. WriteOnly truncates, so a
// second write to a path replaces its document. A failed ASSERT_TRUE leaves only this helper; the
// calling test goes on.
void write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// The name goes in unescaped, so it must hold no quote, ampersand or angle bracket. An empty name
// still writes the attribute, unlike a document that has none.
QByteArray doc(const char* name) {
  return QByteArray("<?xml version=\"1.0\"?><playlist id=\"x\" name=\"") + name +
         "\" columns=\"18\"></playlist>";
}

}  // namespace

TEST(LibraryIndex, PackagesFollowTheIndexThenTheFolder) {
  struct Case {
    const char* what;
    std::map<QString, QByteArray> files;  // path in the library → content ("DIR": a folder)
    QStringList rows;  // "folder=title" in list order (unlisted ones as the folder lists them)
  };
  const QByteArray usable = doc("P");
  // In the CR case the index reads: empty, gone.cvpp (no such folder), b.cvpp, empty, b.cvpp
  // again, a.cvpp without a line end. That leaves b, then a.
  const Case cases[] = {
      {"index names B then A; C unlisted",
       {{"index", "b.cvpp\na.cvpp\n"},
        {"a.cvpp/index.xml", doc("A")},
        {"b.cvpp/index.xml", doc("B")},
        {"c.cvpp/index.xml", doc("C")}},
       {"b.cvpp=B", "a.cvpp=A", "c.cvpp=C"}},
      {"no index", {{"a.cvpp/index.xml", doc("A")}}, {"a.cvpp=A"}},
      {"missing folder, repeated line, empty lines, CR line ends",
       {{"index", "\r\ngone.cvpp\r\nb.cvpp\r\n\r\nb.cvpp\r\na.cvpp"},
        {"a.cvpp/index.xml", doc("A")},
        {"b.cvpp/index.xml", doc("B")}},
       {"b.cvpp=B", "a.cvpp=A"}},
      {"a trailing space names no folder",
       {{"index", "b.cvpp \na.cvpp\n"},
        {"a.cvpp/index.xml", doc("A")},
        {"b.cvpp/index.xml", doc("B")}},
       {"a.cvpp=A", "b.cvpp=B"}},
      {"capital extension listed; a plain file, a folder without document and a damaged one not",
       {{"A.CVPP/index.xml", doc("A")},
        {"file.cvpp", "x"},
        {"empty.cvpp", "DIR"},
        {"bad.cvpp/index.xml", "<playlist name=\"x\""},
        {"other/index.xml", doc("O")}},
       {"A.CVPP=A"}},
      {"names that leave the library are ignored",
       {{"index", "../a.cvpp\n/etc\nsub/a.cvpp\n"}, {"a.cvpp/index.xml", doc("A")}},
       {"a.cvpp=A"}},
      {"an empty or missing name lists only the working package, which a new one would replace",
       {{"index", "other.cvpp\nnone.cvpp\nplaylist.cvpp\n"},
        {"playlist.cvpp/index.xml", doc("")},
        {"other.cvpp/index.xml", doc("")},
        {"none.cvpp/index.xml", "<?xml version=\"1.0\"?><playlist id=\"x\"/>"},
        {"named.cvpp/index.xml", doc("N")}},
       {"playlist.cvpp=playlist", "named.cvpp=N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir library;
    for (const auto& [path, content] : c.files) {
      if (content == "DIR") {
        QDir().mkpath(library.path() + "/" + path);
      } else {
        write(library.path() + "/" + path, content);
      }
    }
    QStringList rows;
    for (const auto& e : playlistsListModel::packages(fw::FolderItem(library.path()))) {
      rows << e.folder + "=" + e.title;
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(LibraryIndex, AnUnreadableWorkingPackageIsKeptAsideNeverDeleted) {
  QTemporaryDir library;
  const fw::FolderItem lib(library.path());
  EXPECT_EQ(playlistsListModel::keepWorkingIfUnreadable(lib), playlistsListModel::Working::Usable);
  write(library.path() + "/playlist.cvpp/index.xml", doc("Mine"));
  EXPECT_EQ(playlistsListModel::keepWorkingIfUnreadable(lib), playlistsListModel::Working::Usable);
  // The start tag is never closed, so the document no longer parses, while the package folder and
  // its media are still there to be kept.
  write(library.path() + "/playlist.cvpp/index.xml", "<playlist name=\"Mine\"");
  write(library.path() + "/playlist.cvpp/Media/take.mp3", "audio");
  EXPECT_EQ(playlistsListModel::keepWorkingIfUnreadable(lib),
            playlistsListModel::Working::KeptAside);
  EXPECT_FALSE(QFile::exists(library.path() + "/playlist.cvpp"));
  EXPECT_TRUE(QFile::exists(library.path() + "/playlist.cvpp.damaged/Media/take.mp3"));
}

// The open playlist's document gives its package's name only while its file
// is unchanged: a package renamed or damaged on disk since shows as it is now.
TEST(LibraryIndex, TheOpenDocumentNamesItsPackageOnlyWhileItsFileIsUnchanged) {
  QTemporaryDir library;
  const QString path = library.path() + "/a.cvpp/index.xml";
  write(path, doc("Open"));
  {
    // Dates the file a minute back before it is loaded. The write further down then gets a clearly
    // different modification time, even where the file system's clock is coarse. ReadWrite opens
    // the file without truncating it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  }
  general::currentPlaylist = std::make_shared<fw::XmlDocument>();
  general::currentPlaylist->LoadFile(path);
  const auto rows = [&] {
    QStringList r;
    for (const auto& e : playlistsListModel::packages(fw::FolderItem(library.path()))) {
      r << e.folder + "=" + e.title;
    }
    return r;
  };
  EXPECT_EQ(rows(), QStringList{"a.cvpp=Open"});
  write(path, doc("Renamed"));
  EXPECT_EQ(rows(), QStringList{"a.cvpp=Renamed"});
  // The damaged text still says Open, as the loaded document does, so a row here would mean that a
  // stale name was used.
  write(path, "<playlist name=\"Open\"");
  EXPECT_EQ(rows(), QStringList());
  // The global outlives the test; left set, it could name packages in tests that run later in the
  // same process.
  general::currentPlaylist.reset();
}
