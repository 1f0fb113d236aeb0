/*
 * Plays rows of a two-track playlist through trackPlay::playRow and checks the shared playback
 * state after a success, an index outside the list and a missing audio file. The steps build on
 * each other: later checks compare against what the first successful play left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Fixtures.h"
#include "TrackDictionary.h"
#include "app/general.h"
#include "audio/core/FakePlayerView.h"
#include "library/trackListContents.h"
#include "library/trackPlay.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

class TrackPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("CANTAVO_AUDIO", "offline");
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.path() + "/list.cvpp/Media");
    general::currentPlaylistFile = fw::FolderItem(dir.path() + "/list.cvpp/index.xml");
    general::currentPlaylistDic =
        std::make_shared<fw::Dictionary>(playlist({{"1", "Here"}, {"2", "Gone"}}));
    // Only track 1 gets an audio file, so row 0 can play while row 1, track 2, has nothing to
    // open.
    ASSERT_EQ(fixtures::makeTone(dir.path() + "/list.cvpp/Media/1.mp3", 1.0), "");
    list.AddRows(trackListContents::build(*general::currentPlaylistDic).rows);
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      messages << r.text;
      return fw::DialogAnswer{};
    });
  }
  void TearDown() override {
    playerModule::unloadTrack();
    // The responder captures this fixture, so it is replaced before the fixture is destroyed.
    fw::DialogGateway::setResponder({});
    general::currentPlaylistDic.reset();
  }
  FakePlayerView view;
  QTemporaryDir dir;
  fw::Window host;
  fw::ListBox list{host, 11};
  QStringList messages;
};

TEST_F(TrackPlay, ARowPlaysAndAFailedOrMissingRowLeavesNothingRaised) {
  ASSERT_TRUE(trackPlay::playRow(list, 0));
  EXPECT_EQ(general::intCurrentPlay, 0);
  EXPECT_EQ(general::strCurrentPlayID, "1");
  EXPECT_EQ(view.playingRow, 0);
  EXPECT_FALSE(general::boolPopulating);

  // Below the last row: no row, nothing changes.
  EXPECT_FALSE(trackPlay::playRow(list, -1));
  // The rows are 0 and 1, so 2 is the first index past the end.
  EXPECT_FALSE(trackPlay::playRow(list, 2));
  EXPECT_EQ(general::strCurrentPlayID, "1");
  EXPECT_TRUE(messages.isEmpty());

  // A track whose file has gone: its message, no playing row, populating down.
  EXPECT_FALSE(trackPlay::playRow(list, 1));
  EXPECT_EQ(messages.size(), 1);
  // Row 0 was current until this call, so -1 shows that the failed play cleared it.
  EXPECT_EQ(general::intCurrentPlay, -1);
  EXPECT_EQ(general::strCurrentPlayID, "");
  EXPECT_FALSE(general::boolPopulating);
  EXPECT_FALSE(playerModule::playerReady);
}
