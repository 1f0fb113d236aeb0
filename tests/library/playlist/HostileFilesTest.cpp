// What the library does to files outside it when a user's folders look like
// packages or when packages are links: every case ends with every file
// outside the library exactly as it was.
#include "PlaylistFixture.h"

#include "app/dataFolders.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/playlistsListModel.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <functional>

namespace {

// Every entry below folder, links not followed: its path, and for a file its
// checksum, for a link its target, for a folder a mark.
std::map<QString, QByteArray> snapshot(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString key = QDir(folder).relativeFilePath(path);
    if (info.isSymLink()) {
      out[key] = "link:" + info.symLinkTarget().toUtf8();
    } else if (info.isDir()) {
      out[key] = "folder";
    } else {
      out[key] = QCryptographicHash::hash(fixtures::readFile(path), QCryptographicHash::Sha256);
    }
  }
  return out;
}

}  // namespace

class HostileFiles : public PlaylistViewFixture {
 protected:
  void SetUp() override {
    PlaylistViewFixture::SetUp();
    // The user's own folder beside the library: documents, a playlist
    // document of its own, a subfolder.
    QDir().mkpath(outside() + "/Sub");
    writeFile(outside() + "/index.xml", playlistXml("Mine", {track("1")}).toUtf8());
    writeFile(outside() + "/thesis.doc", "years of work");
    writeFile(outside() + "/Sub/photo.jpg", "a photo");
    QDir().mkpath(outside() + "/Media");
    writeFile(outside() + "/Media/1.mp3", "my own recording");
    writeFile(root() + "/lone.txt", "a file");
    // The open playlist: the working package with two tracks.
    writePackage("playlist.cvpp", playlistXml("Working", {track("1"), track("2")}, "playlist.cvpp"),
                 {"1.mp3", "2.mp3"});
    general::currentPlaylistItem = "playlist.cvpp";
    ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
    mBefore = snapshot(outside());
    messages.clear();
  }
  QString outside() const { return root() + "/Mine"; }
  QString working() const { return libPath() + "/playlist.cvpp"; }
  void linkWorkingTo(const QString& target) {
    QDir(working()).removeRecursively();
    ASSERT_TRUE(QFile::link(target, working()));
  }
  void expectOutsideUnchanged() {
    EXPECT_EQ(snapshot(outside()), mBefore);
    EXPECT_EQ(readFile(root() + "/lone.txt"), "a file");
  }

 private:
  std::map<QString, QByteArray> mBefore;
};

TEST_F(HostileFiles, ExportReplacesOnlyAPackageOfOurs) {
  const QString notOurs =
      "There is already a file or folder with this name that is not a playlist. Please choose "
      "another location.";
  struct Case {
    const char* name;
    std::function<void(const QString& target)> make;
  };
  const std::vector<Case> cases = {
      {"the user's folder holding a playlist document and documents",
       [&](const QString& t) { ASSERT_TRUE(QFile::link(outside(), t)); }},
      {"index.xml of any content beside documents",
       [&](const QString& t) {
         QDir().mkpath(t);
         writeFile(t + "/index.xml", "anything");
         writeFile(t + "/letter.doc", "dear");
       }},
      {"a playlist document beside documents",
       [&](const QString& t) {
         QDir().mkpath(t + "/Media");
         writeFile(t + "/index.xml", playlistXml("P", {}).toUtf8());
         writeFile(t + "/letter.doc", "dear");
       }},
      {"a document that does not read as a playlist",
       [&](const QString& t) {
         QDir().mkpath(t + "/Media");
         writeFile(t + "/index.xml", "<html/>");
       }},
      {"a folder inside Media",
       [&](const QString& t) {
         QDir().mkpath(t + "/Media/Album");
         writeFile(t + "/index.xml", playlistXml("P", {}).toUtf8());
       }},
      {"a link inside Media",
       [&](const QString& t) {
         QDir().mkpath(t + "/Media");
         writeFile(t + "/index.xml", playlistXml("P", {}).toUtf8());
         ASSERT_TRUE(QFile::link(outside() + "/thesis.doc", t + "/Media/1.mp3"));
       }},
      {"index.xml as a link to a playlist document",
       [&](const QString& t) {
         QDir().mkpath(t + "/Media");
         ASSERT_TRUE(QFile::link(outside() + "/index.xml", t + "/index.xml"));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    const QString target = root() + QString("/Out%1.cvpp").arg(++n);
    c.make(target);
    const std::map<QString, QByteArray> targetBefore = snapshot(target);
    general::exportCurrentPlaylist(fw::FolderItem(target));
    EXPECT_EQ(messages, QStringList{notOurs});
    EXPECT_EQ(snapshot(target), targetBefore);
    expectOutsideUnchanged();
  }
  // A package as an export writes it is replaced.
  messages.clear();
  const QString earlier = root() + "/Earlier.cvpp";
  QDir().mkpath(earlier + "/Media");
  writeFile(earlier + "/index.xml", playlistXml("Earlier", {track("7")}).toUtf8());
  writeFile(earlier + "/Media/7.mp3", "seven");
  general::exportCurrentPlaylist(fw::FolderItem(earlier));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(readFile(earlier + "/Media/2.mp3"), "audio:2.mp3");
  EXPECT_FALSE(QFile::exists(earlier + "/Media/7.mp3"));
  expectOutsideUnchanged();
}

TEST_F(HostileFiles, AWorkingPackageThatIsALinkIsNeverFollowed) {
  struct Case {
    const char* name;
    QString target;  // what the working package links to
    std::function<void()> act;
  };
  const QString shared = root() + "/Shared.cvpp";
  QDir().mkpath(shared + "/Media");
  writeFile(shared + "/index.xml", playlistXml("Shared", {track("9")}).toUtf8());
  writeFile(shared + "/Media/9.mp3", "nine");
  const auto create = [] { general::createNewPlaylist("Fresh"); };
  const auto import = [&] { playlistPackages::importPackage(fw::FolderItem(shared)); };
  const std::vector<Case> cases = {
      {"new playlist, link to a folder holding a playlist", outside(), create},
      {"import, link to a folder holding a playlist", outside(), import},
      {"new playlist, link to a folder in the user's folder", outside() + "/Sub", create},
      {"import, link to a folder in the user's folder", outside() + "/Sub", import},
      {"new playlist, link to a file", outside() + "/thesis.doc", create},
      {"import, link to nothing", root() + "/nowhere", import},
      {"new playlist, link to nothing", root() + "/nowhere", create},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    linkWorkingTo(c.target);
    c.act();
    expectOutsideUnchanged();
    // A real package of the library took the link's place.
    EXPECT_FALSE(QFileInfo(working()).isSymLink());
    EXPECT_TRUE(playlistStorage::isOwnPackage(fw::FolderItem(working())));
  }
}

TEST_F(HostileFiles, ALinkInTheLibraryIsNoPackageAndDeletingOneRemovesOnlyTheLink) {
  // A package that is a link to a playlist elsewhere is not listed, and
  // opening it by name opens nothing (every save would go through it).
  ASSERT_TRUE(QFile::link(outside(), libPath() + "/Linked.cvpp"));
  QStringList listed;
  for (const auto& e : playlistsListModel::packages(general::fileLibrary)) listed << e.folder;
  EXPECT_EQ(listed, QStringList{"playlist.cvpp"});
  EXPECT_FALSE(general::loadPlaylistNew("Linked.cvpp"));
  EXPECT_EQ(messages, QStringList{playlistStorage::kLoadError});

  // Deleting a folder removes a link given or found inside as a link.
  const QString doomed = root() + "/Doomed";
  QDir().mkpath(doomed + "/Inner");
  ASSERT_TRUE(QFile::link(outside(), doomed + "/toFolder"));
  ASSERT_TRUE(QFile::link(outside() + "/thesis.doc", doomed + "/Inner/toFile"));
  EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(doomed), false), 0);
  EXPECT_FALSE(QFileInfo::exists(doomed));
  EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(libPath() + "/Linked.cvpp"), false), 0);
  EXPECT_FALSE(QFileInfo(libPath() + "/Linked.cvpp").isSymLink());

  // The temporary folder as a link: cleaning it empties nothing elsewhere.
  general::checkCreateFolders();
  const QString temp = general::tempFolder().NativePath();
  QDir(temp).removeRecursively();
  ASSERT_TRUE(QFile::link(outside(), temp));
  modReusableMethods::cleanTemp();
  EXPECT_FALSE(QFileInfo(temp).isSymLink());
  EXPECT_TRUE(QFileInfo(temp).isDir());
  expectOutsideUnchanged();
}
