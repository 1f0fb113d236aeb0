#include "platform/framework/DialogGateway.h"

#include <gtest/gtest.h>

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
