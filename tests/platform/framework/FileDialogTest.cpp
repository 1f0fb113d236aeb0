#include "platform/framework/DialogFolders.h"
#include "platform/framework/DialogGateway.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

fw::FileType type(const char* name, const char* extensions) {
  fw::FileType t;
  t.Name = QString::fromUtf8(name);
  t.Extensions = QString::fromUtf8(extensions);
  return t;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { fw::DialogGateway::setResponder(nullptr); }
  // Answers every dialog with `answer`, keeping the requests.
  void answerWith(fw::DialogAnswer answer) {
    fw::DialogGateway::setResponder([this, answer](const fw::DialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  std::vector<fw::DialogRequest> requests;
};

}  // namespace

TEST_F(FileDialogTest, FiltersAreBuiltFromFileTypes) {
  struct Case {
    std::vector<fw::FileType> types;
    const char* filter;
  };
  const Case cases[] = {
      {{}, ""},
      {{type("Cantavo Old Playlist", "cvplaylist")}, "Cantavo Old Playlist (*.cvplaylist)"},
      {{type("Audio", "mp3;m4a; wav")}, "Audio (*.mp3 *.m4a *.wav)"},
      {{type("Audio", "mp3"), type("special/any", "")}, "Audio (*.mp3);;All Files (*)"},
      {{type("Anything", "")}, "Anything (*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(fw::fileTypeFilter(c.types), QString::fromUtf8(c.filter));
  }
}

TEST_F(FileDialogTest, AnOpenDialogForSeveralFilesGivesThemAllInOrder) {
  fw::DialogAnswer answer;
  answer.paths = QStringList{"/music/b.mp3", "/music/a.mp3", "/music/c d.wav"};
  answerWith(answer);
  const std::vector<fw::FolderItem> chosen =
      fw::showOpenFilesDialog({type("Audio", "mp3;wav")}, "Add");
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0].NativePath(), "/music/b.mp3");
  EXPECT_EQ(chosen[2].NativePath(), "/music/c d.wav");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, fw::DialogRequest::Kind::OpenFile);
  EXPECT_TRUE(requests[0].multipleSelection);
  EXPECT_EQ(requests[0].filter, "Audio (*.mp3 *.wav)");
  EXPECT_EQ(requests[0].title, "Add");

  // A responder that answers with one path only, and one that cancels.
  answer = fw::DialogAnswer();
  answer.path = "/music/one.mp3";
  answerWith(answer);
  ASSERT_EQ(fw::showOpenFilesDialog().size(), 1u);
  answerWith(fw::DialogAnswer());
  EXPECT_TRUE(fw::showOpenFilesDialog().empty());
}

TEST_F(FileDialogTest, AnOpenDialogForOneFileOfATypeAndTheFolderDialogAreAnswered) {
  fw::DialogAnswer answer;
  answer.path = "/old/list.cvplaylist";
  answerWith(answer);
  EXPECT_EQ(fw::showOpenFileDialog({type("Cantavo Old Playlist", "cvplaylist")}).NativePath(),
            "/old/list.cvplaylist");
  EXPECT_EQ(fw::selectFolder("Choose the library").NativePath(), "/old/list.cvplaylist");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].multipleSelection);
  EXPECT_EQ(requests[0].filter, "Cantavo Old Playlist (*.cvplaylist)");
  EXPECT_EQ(requests[1].kind, fw::DialogRequest::Kind::SelectFolder);
  EXPECT_EQ(requests[1].text, "Choose the library");
  answerWith(fw::DialogAnswer());
  EXPECT_TRUE(fw::showOpenFileDialog({type("Cantavo Old Playlist", "cvplaylist")}).IsNull());
}

// The folder a file dialog starts in: the desktop's music folder the first time
// (home when it has none), then the folder the last dialog for the same kind of
// file ended in, each kind on its own.
TEST_F(FileDialogTest, DialogsStartInTheMusicFolderThenWhereTheLastOfTheirKindEnded) {
  fw::dialogFolders::forgetFolders();
  const QString home = QDir::homePath();
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  fw::DialogRequest audio;
  audio.kind = fw::DialogRequest::Kind::OpenFile;
  audio.filter = "Audio (*.mp3 *.wav)";
  fw::DialogRequest playlist = audio;
  playlist.filter = "Playlists (*.cvpp)";
  fw::DialogRequest save = playlist;
  save.kind = fw::DialogRequest::Kind::SaveFile;

  // No music folder of the desktop's: home.
  ASSERT_TRUE(QDir().mkpath(config));
  QFile::remove(config + "/user-dirs.dirs");
  QDir(home + "/Music").removeRecursively();
  EXPECT_EQ(fw::dialogFolders::startFolder(audio), home);
  // The one the desktop names.
  ASSERT_TRUE(QDir().mkpath(home + "/Songs"));
  QFile dirs(config + "/user-dirs.dirs");
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_MUSIC_DIR=\"$HOME/Songs\"\n");
  dirs.close();
  EXPECT_EQ(fw::dialogFolders::startFolder(audio), home + "/Songs");

  // A file chosen elsewhere: the next dialog for audio starts there, the others do not.
  ASSERT_TRUE(QDir().mkpath(home + "/Rehearsal/Week 1"));
  fw::dialogFolders::rememberFolder(audio, home + "/Rehearsal/Week 1/take.wav");
  EXPECT_EQ(fw::dialogFolders::startFolder(audio), home + "/Rehearsal/Week 1");
  EXPECT_EQ(fw::dialogFolders::startFolder(playlist), home + "/Songs");
  EXPECT_EQ(fw::dialogFolders::startFolder(save), home + "/Songs");
  fw::dialogFolders::rememberFolder(save, home + "/Rehearsal/set.cvpp");
  EXPECT_EQ(fw::dialogFolders::startFolder(save), home + "/Rehearsal");
  EXPECT_EQ(fw::dialogFolders::startFolder(audio), home + "/Rehearsal/Week 1");

  // A folder that has gone since: the music folder again.
  ASSERT_TRUE(QDir(home + "/Rehearsal/Week 1").removeRecursively());
  EXPECT_EQ(fw::dialogFolders::startFolder(audio), home + "/Songs");
  QFile::remove(config + "/user-dirs.dirs");
  fw::dialogFolders::forgetFolders();
}
