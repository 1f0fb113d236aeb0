/*
 * Exercises pasting copied tracks into the library's playlist list, and how the copied tracks'
 * media outlive the package they came from. The tests drive the paste through shared globals: the
 * clipboard dictionary, and a string naming the list that was last copied from. Keeping media
 * rewrites the folder entry in the clipboard, so the tests read that entry back to find where the
 * file now is. Tests that fill these globals clear them at the end, as they outlive a test.
 */
#include "PlaylistFixture.h"

#include <QFileInfo>

#include "app/dataFolders.h"
#include "library/playlistPaste.h"
#include "library/playlistStorage.h"
#include "library/trackClipboard.h"
#include "platform/framework/ListBox.h"

namespace {

class PlaylistPaste : public PlaylistViewFixture {};

// A clipboard of one copied track: its media file in package `folder`.
std::shared_ptr<fw::Dictionary> clipboardOf(const QString& folder, const QString& bookmark = {}) {
  // The bare key holds the title and the dotted keys hold the track's fields.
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
  // Starts empty, so the later comparison also fails if the paste callback is never run.
  QByteArray seen;
  fw::ListBox& lib = lists().playlists;
  // No name is given here, and the new playlist is expected to be called "Pasted Playlist".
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
  // A name is passed, yet with "playlist" as the copy source no library row may appear and the
  // last edited item must stay.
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
    // True is expected even when nothing has to be moved, as in the second and third cases.
    ASSERT_TRUE(playlistPaste::keepMediaOf(*clip, fw::FolderItem(working), general::tempFolder()));
    const QString now = clip->Value(QString("k1.playlistfolder")).toString();
    // Both packages hold a take.mp3 with the same content, so only a changed folder entry shows
    // that the media were moved.
    EXPECT_EQ(now != folder, moved);
    EXPECT_EQ(readFile(now + "/Media/take.mp3"), "audio:take.mp3");
  }
}

TEST_F(PlaylistPaste, KeptMediaGoWhenTheClipboardIsReplacedUnlessStillNeeded) {
  const QString working = writePackage("playlist.cvpp", playlistXml("Mine", {}), {"take.mp3"});
  auto first = clipboardOf(working);
  ASSERT_TRUE(playlistPaste::keepMediaOf(*first, fw::FolderItem(working), general::tempFolder()));
  const QString kept = first->Value(QString("k1.playlistfolder")).toString();
  ASSERT_EQ(playlistPaste::keptFolders(*first, general::tempFolder()), QStringList{kept});
  // A folder of the same form outside Temp, or the package itself, is never one of them.
  EXPECT_TRUE(playlistPaste::keptFolders(*clipboardOf(working), general::tempFolder()).isEmpty());
  general::clipboardPlaylist = first;

  // Still held elsewhere (a paste under way): kept.
  trackClipboard::replaceClipboard(clipboardOf(working));
  EXPECT_TRUE(QFileInfo(kept).isDir());
  // A clipboard taking its media from the kept folder keeps it too.
  general::clipboardPlaylist = first;
  // Leaves the global as the only owner, so the folder can survive the next replacement only
  // because the new clipboard refers to it.
  first.reset();
  auto same = clipboardOf(kept);
  trackClipboard::replaceClipboard(same);
  EXPECT_TRUE(QFileInfo(kept + "/Media/take.mp3").isFile());
  // Replaced by one that does not: the folder goes with what is in it.
  same.reset();
  trackClipboard::replaceClipboard(clipboardOf(working));
  EXPECT_FALSE(QFileInfo::exists(kept));
  EXPECT_EQ(readFile(working + "/Media/take.mp3"), "audio:take.mp3");
  general::clipboardPlaylist.reset();
}
