#include "PlaylistFixture.h"

#include "app/dataFolders.h"
#include "library/playlistPaste.h"
#include "library/playlistStorage.h"
#include "platform/framework/ListBox.h"

namespace {

class PlaylistPaste : public PlaylistViewFixture {};

// A clipboard of one copied track: its media file in package `folder`.
std::shared_ptr<fw::Dictionary> clipboardOf(const QString& folder, const QString& bookmark = {}) {
  auto clip = std::make_shared<fw::Dictionary>();
  clip->setValue(QString("k1"), QString("Take"));
  clip->setValue(QString("k1.playlistfolder"), folder);
  clip->setValue(QString("k1.path"), QString("take.mp3"));
  clip->setValue(QString("k1.bookmark"), bookmark);
  return clip;
}

}  // namespace

TEST_F(PlaylistPaste, ANewPlaylistFromTheWorkingPackageStillFindsItsMedia) {
  const QString working = writePackage("playlist.cvpp", playlistXml("Mine", {}), {"take.mp3"});
  ASSERT_TRUE(general::loadPlaylist("playlist.cvpp"));
  general::clipboardPlaylist = clipboardOf(working);
  general::strLastCopy = "lib";
  QByteArray seen;
  fw::ListBox& lib = lists().playlists;
  playlistPaste::liblistPaste(lib, QString(), [&] {
    // The paste runs after the working package was replaced.
    const QString folder =
        general::clipboardPlaylist->Value(QString("k1.playlistfolder")).toString();
    seen = readFile(folder + "/Media/take.mp3");
  });
  EXPECT_EQ(seen, "audio:take.mp3");
  EXPECT_EQ(general::currentPlaylistDic->Value(QString("name")).toString(), "Pasted Playlist");
  EXPECT_EQ(general::lastEditedItem, "playlist.cvpp");
  EXPECT_TRUE(messages.isEmpty());
  general::clipboardPlaylist.reset();
}

TEST_F(PlaylistPaste, TracksCopiedFromTheListArePastedIntoTheOpenPlaylist) {
  general::strLastCopy = "playlist";
  general::lastEditedItem = "before";
  int pasted = 0;
  fw::ListBox& lib = lists().playlists;
  playlistPaste::liblistPaste(lib, "New From Selection", [&] { ++pasted; });
  EXPECT_EQ(pasted, 1);
  EXPECT_EQ(general::lastEditedItem, "before");
  EXPECT_EQ(lib.RowCount(), 0);
  general::strLastCopy.clear();
}

TEST_F(PlaylistPaste, OnlyUnbookmarkedTracksOfTheWorkingPackageAreKept) {
  const QString working = writePackage("playlist.cvpp", playlistXml("Mine", {}), {"take.mp3"});
  const QString other = writePackage("other.cvpp", playlistXml("Other", {}), {"take.mp3"});
  for (const auto& [folder, bookmark, moved] :
       {std::tuple{working, QString(), true}, std::tuple{other, QString(), false},
        std::tuple{working, QString("bookmark"), false}}) {
    auto clip = clipboardOf(folder, bookmark);
    ASSERT_TRUE(playlistPaste::keepMediaOf(*clip, fw::FolderItem(working), general::tempFolder()));
    const QString now = clip->Value(QString("k1.playlistfolder")).toString();
    EXPECT_EQ(now != folder, moved);
    EXPECT_EQ(readFile(now + "/Media/take.mp3"), "audio:take.mp3");
  }
}
