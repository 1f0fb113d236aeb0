// The A-B loops and the markers of the loaded track, over the program's real state: a
// player loaded with a generated tone (no output), the playlist dictionary and the marker
// lists in general. A recording view stands in for the sidebar labels and the repaints.
#include "LoopKeys.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Canvas.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/Window.h"
#include "waveform/abLoops.h"
#include "waveform/detailSelection.h"
#include "waveform/labelMarker.h"
#include "waveform/markerList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include "Fixtures.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. With it, failed comparisons print readable text.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

// Labels are kept by loop index, counted from 0. An index that was not written reads as an empty
// string and so differs from the unset label. The row 3 returned for T1 is what the marking test
// expects in intCurrentPlay.
class RecordingView : public LoopView {
 public:
  void setInLabel(int index, const QString& text) override { in[index] = text; }
  void setOutLabel(int index, const QString& text) override { out[index] = text; }
  void paintLoops() override { ++paints; }
  int64_t getRowFromID(const QString& id) override { return id == "T1" ? 3 : -1; }
  std::map<int, QString> in, out;
  int paints = 0;
};

class LoadedTrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The variable has to be set before SetUp creates a player, so that no sound device is needed.
    qputenv("CANTAVO_AUDIO", "offline");
    dir = new QTemporaryDir;
    ASSERT_EQ(fixtures::makeTone(dir->filePath("tone.wav"), 120), QString());
  }
  static void TearDownTestSuite() { delete dir; }

  void SetUp() override {
    playerModule::player = std::make_unique<media::AUPlayerMBS>();
    ASSERT_TRUE(playerModule::player->LoadFile(dir->filePath("tone.wav")));
    playerModule::playerReady = true;
    playerModule::intCurrentLoop = 0;
    general::resetState();
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
    general::strCurrentPlayID = general::strCurrentPlaylistID = "T1";
    general::intCurrentTime = 120;
    // The second track is there so that tests can see it stay untouched by edits to the first. All
    // loops start unset, with "-1" stored as text.
    for (const QString id : {"T1", "T2"}) {
      dic().setValue(id, id);  // the title entry every track of a playlist has
      for (int i = 0; i < 5; ++i) {
        dic().setValue(loopKey(id, i, "in"), "-1");
        dic().setValue(loopKey(id, i, "out"), "-1");
        dic().setValue(loopKey(id, i, "name"), QStringLiteral("Loop %1").arg(i + 1));
      }
    }
  }
  void TearDown() override {
    // The tags are built on a canvas that belongs to the derived fixture. TearDown runs before
    // that fixture is destroyed, so clearing the list here lets the tags go while their canvas
    // still exists.
    general::arrayMarkers.clear();
    playerModule::unloadTrack();
    playerModule::player.reset();
    playerModule::playerReady = false;
    general::strCurrentPlayID.clear();
    general::strCurrentPlaylistID.clear();
  }

  static fw::Dictionary& dic() { return *general::currentPlaylistDic; }
  // The index counts from 0 and the stored key from 1: edge(1, "in") reads "T1.loop2in". Going
  // through seconds() lets text and numbers be compared alike.
  static double edge(int index, const char* suffix) {
    return abLoops::seconds(dic().Value(loopKey("T1", index, suffix)));
  }
  void seek(double t) { playerModule::player->setCurrentTime(t); }

  // Shared by the tests of one suite, so the two-minute tone is made once per suite and not for
  // each test.
  static QTemporaryDir* dir;
  RecordingView view;
};
QTemporaryDir* LoadedTrack::dir = nullptr;

using Loops = LoadedTrack;

// An unset loop has no other edge to keep, so the first mark puts both at 12.5. After that,
// marking out at 20 moves the out edge alone. Each accepted mark repaints once.
TEST_F(Loops, MarkingAnUnsetLoopSetsBothEdgesThenTheOtherEdgeMoves) {
  abLoops::markIn(view, 1, 12.5);
  EXPECT_EQ(edge(1, "in"), 12.5);
  EXPECT_EQ(edge(1, "out"), 12.5);
  EXPECT_EQ(view.in[1], "00:00:12.500");
  EXPECT_EQ(view.out[1], "00:00:12.500");
  EXPECT_TRUE(general::boolDirty);
  EXPECT_EQ(general::intCurrentPlay, 3);
  abLoops::markOut(view, 1, 20);
  EXPECT_EQ(edge(1, "in"), 12.5);
  EXPECT_EQ(edge(1, "out"), 20);
  EXPECT_EQ(view.paints, 2);
  // Mark out of an unset loop sets both too; the other track's loops stay as they were.
  abLoops::markOut(view, 4, 7);
  EXPECT_EQ(edge(4, "in"), 7);
  EXPECT_EQ(dic().Value("T2.loop2in").toString(), "-1");
}

TEST_F(Loops, MarksThatWouldCrossTheOtherEdgeAreRefused) {
  dic().setValue("T1.loop3in", "10");
  dic().setValue("T1.loop3out", "20");
  struct Case {
    bool in;
    double time;
    bool accepted;
  };
  // Meeting the other edge is refused as well as crossing it: with a loop of 10 to 20, in at 20
  // and out at 10 both fail, while in at 19.999 passes. The cases run on one loop, so the accepted
  // one stands last.
  const Case cases[] = {{true, 20, false},
                        {true, 25, false},
                        {false, 10, false},
                        {false, 5, false},
                        {true, 19.999, true}};
  for (const Case& c : cases) {
    general::boolDirty = false;
    const int paints = view.paints;
    c.in ? abLoops::markIn(view, 2, c.time) : abLoops::markOut(view, 2, c.time);
    EXPECT_EQ(general::boolDirty, c.accepted) << c.time;
    EXPECT_EQ(view.paints, paints + (c.accepted ? 1 : 0)) << c.time;
  }
  EXPECT_EQ(edge(2, "in"), 19.999);
  EXPECT_EQ(edge(2, "out"), 20);
  // Moving the loop to 30–40 s: out first, then in.
  abLoops::markOut(view, 2, 40);
  // This passes because the out edge is already at 40. Against the earlier out edge of 20 a mark
  // in at 30 would be refused.
  abLoops::markIn(view, 2, 30);
  EXPECT_EQ(edge(2, "in"), 30);
  EXPECT_EQ(edge(2, "out"), 40);
}

TEST_F(Loops, MinusOneMarksThePlayersPositionAndOutOfRangeIndexesDoNothing) {
  seek(33.25);
  abLoops::markIn(view, 0, -1);
  EXPECT_NEAR(edge(0, "in"), 33.25, 1e-6);
  // Valid indexes are 0 to 4. These calls must neither repaint nor create entries such as
  // "T1.loop6in", so the paint count stays at the one from the first mark.
  abLoops::markIn(view, 5, 10);
  abLoops::markOut(view, -1, 10);
  abLoops::clearLoop(view, 7);
  EXPECT_FALSE(dic().HasKey("T1.loop6in"));
  EXPECT_EQ(view.paints, 1);
}

TEST_F(Loops, EditingThePlayingLoopMovesThePlayersEdgesAtOnce) {
  dic().setValue("T1.loop2in", "10");
  dic().setValue("T1.loop2out", "20");
  abLoops::startPlayLoop(1);
  ASSERT_TRUE(playerModule::player->Looping());
  EXPECT_EQ(playerModule::intCurrentLoop, 1);
  abLoops::markOut(view, 1, 25);
  EXPECT_EQ(playerModule::player->LoopOut(), 25);
  // Another loop's edit leaves the player alone.
  abLoops::markIn(view, 0, 50);
  // Loop 2 is playing and loop 1 was edited, so the player keeps 10 and the 25 it was given above.
  EXPECT_EQ(playerModule::player->LoopIn(), 10);
  EXPECT_EQ(playerModule::player->LoopOut(), 25);
}

TEST_F(Loops, ClearingStopsPlaybackAndUnsetLoopsDoNotPlay) {
  dic().setValue("T1.loop1in", "3");
  dic().setValue("T1.loop1out", "3");
  abLoops::startPlayLoop(0);  // zero length is passed on as stored
  EXPECT_TRUE(playerModule::player->Looping());
  EXPECT_EQ(playerModule::intLoopIn, playerModule::intLoopOut);
  general::boolDirty = false;
  abLoops::clearLoop(view, 3);  // another loop's clear stops this one too
  EXPECT_FALSE(playerModule::player->Looping());
  EXPECT_FALSE(playerModule::player->IsPlaying());
  EXPECT_EQ(view.in[3], abLoops::kUnsetLabel);
  EXPECT_EQ(view.out[3], abLoops::kUnsetLabel);
  EXPECT_EQ(dic().Value("T1.loop4in").toLongLong(), -1);
  EXPECT_TRUE(general::boolDirty);
  // Loop 4 has just been cleared to -1, and an unset loop must not start the player.
  abLoops::startPlayLoop(3);
  EXPECT_FALSE(playerModule::player->Looping());
  // Nothing under the empty identifier when no track is current.
  general::strCurrentPlayID.clear();
  const int count = dic().Count();
  // Without a current track the labels are still reset, but nothing is written; a key built from
  // an empty identifier would raise the count.
  abLoops::clearLoop(view, 0);
  EXPECT_EQ(dic().Count(), count);
  EXPECT_EQ(view.in[0], abLoops::kUnsetLabel);
}

TEST_F(Loops, WithoutATrackMarksAndPlayDoNothingAndAMissingEntryRaises) {
  playerModule::playerReady = false;
  abLoops::markIn(view, 0, 5);
  abLoops::startPlayLoop(0);
  EXPECT_EQ(view.paints, 0);
  EXPECT_FALSE(general::boolDirty);
  playerModule::playerReady = true;
  dic().Remove("T1.loop1out");
  // Marking in has to read the out edge to compare the two, so a missing entry raises an exception
  // and is not taken for an unset loop.
  EXPECT_THROW(abLoops::markIn(view, 0, 5), fw::KeyNotFoundException);
}

TEST_F(Loops, DrawnLoopsNeedBothKeysAndASetInEdge) {
  dic().setValue("T1.loop1in", 4.0);
  dic().setValue("T1.loop1out", "8.5");
  dic().setValue("T1.loop2in", "-1");
  dic().setValue("T1.loop2out", "30");
  dic().Remove("T1.loop3out");
  dic().setValue("T1.loop3in", "2");
  // Numbers and text are both accepted as stored edges. Unlike marking, drawing treats a missing
  // key or an unknown track as nothing to draw and raises no exception.
  const auto first = abLoops::drawn(dic(), "T1", 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->in, 4);
  EXPECT_EQ(first->out, 8.5);
  EXPECT_FALSE(abLoops::drawn(dic(), "T1", 1));
  EXPECT_FALSE(abLoops::drawn(dic(), "T1", 2));
  EXPECT_FALSE(abLoops::drawn(dic(), "nobody", 0));
}

TEST_F(Loops, CopyingASelectionIntoALoop) {
  abLoops::startPlayLoop(0);
  detailSelection::copyToLoop(view, {5, 9}, 2);
  EXPECT_EQ(edge(2, "in"), 5);
  EXPECT_EQ(edge(2, "out"), 9);
  EXPECT_FALSE(playerModule::player->IsPlaying());
  detailSelection::copyToLoop(view, {6, 6}, 0);
  EXPECT_EQ(edge(0, "in"), 6);
  // Copying may give a loop of zero length, which moving one edge onto the other may not. An empty
  // selection changes nothing.
  EXPECT_EQ(edge(0, "out"), 6);
  const int paints = view.paints;
  detailSelection::copyToLoop(view, {}, 1);
  EXPECT_EQ(view.paints, paints);
}

using Markers = LoadedTrack;

TEST_F(Markers, StoredMarkersReadPairedAndDropTheStart) {
  struct Case {
    const char* labels;
    const char* locs;
    QStringList wantLabels, wantLocs;
  };
  // In "a~b~c" with "4~0.0005" the unpaired c goes first, then b, because 0.0005 counts as the
  // start. In "a" with "0~7~9" the tail 7 and 9 goes first and the pair at 0 after it, so nothing
  // is left. Dropping the start first would pair a with 7.
  const Case cases[] = {
      {"1~Chorus", "12.5~73.25", {"1", "Chorus"}, {"12.5", "73.25"}},
      {"a~b", "0~5.5", {"b"}, {"5.5"}},
      {"", "", {}, {}},
      // Damaged pairs: the longer list loses its unpaired tail before the start is dropped.
      {"a~b~c", "4~0.0005", {"a"}, {"4"}},
      {"a", "0~7~9", {}, {}},
      {"x~y", "3", {"x"}, {"3"}},
  };
  for (const Case& c : cases) {
    dic().setValue("T2.markerlabels", c.labels);
    dic().setValue("T2.markerlocs", c.locs);
    const markerList::Stored s = markerList::readStored(dic(), "T2");
    EXPECT_EQ(s.labels, c.wantLabels) << c.labels << " / " << c.locs;
    EXPECT_EQ(s.locs, c.wantLocs) << c.labels << " / " << c.locs;
  }
  EXPECT_TRUE(markerList::readStored(dic(), "nobody").labels.isEmpty());
}

struct TagHost : fw::Window {
  TagHost() {
    setBounds(0, 0, 800, 200);
    canvas.setBounds(0, 0, 800, 200);
  }
  fw::Canvas canvas{*this};
};

class MarkerTags : public LoadedTrack {
 protected:
  // The returned function refers to this fixture and must not outlive it. Each tag gets a hook
  // that writes all markers back to the dictionary when its caption is stored.
  markerList::TagMaker maker() {
    return [this](const QString& caption, double t) {
      auto tag = std::make_shared<labelMarker>(host.canvas);
      tag->strCaption = caption;
      tag->intPosition = t;
      tag->CaptionStored = [] { markerList::markersToDic(); };
      ++made;
      return tag;
    };
  }
  // This toggles: a position close to a tagged marker removes that marker and does not add
  // another.
  void addAt(double t) {
    seek(t);
    markerList::addMarker(maker());
  }
  QString stored(const char* suffix) {
    return dic().Value(QStringLiteral("T1.marker") + suffix).toString();
  }
  TagHost host;
  int made = 0;
};

TEST_F(MarkerTags, TogglingAddsAtThePositionOrRemovesTheMarkerThere) {
  addAt(0);
  // A marker set at the very start is stored a little after 0, because reading the stored list
  // drops one at 0.
  EXPECT_EQ(stored("locs"), "0.0019");
  markerList::deleteAllMarkers();
  EXPECT_EQ(stored("labels"), "");
  EXPECT_EQ(stored("locs"), "");

  addAt(30);
  addAt(10);
  EXPECT_EQ(stored("labels"), "1~2");
  EXPECT_EQ(stored("locs"), "30~10");
  addAt(10.003);  // within 5 ms: removes marker 2
  EXPECT_EQ(stored("locs"), "30");
  addAt(10);
  addAt(10.007);  // 7 ms away: a second marker
  EXPECT_EQ(stored("labels"), "1~2~3");
  EXPECT_EQ(general::arrayMarkers.size(), 3u);
  addAt(9.997);  // removes the marker at 10 s
  addAt(50);     // captioned with the new count: 3 again
  // The caption is the marker count plus one at the time of adding. After the removal 1 and 3
  // remain, so the next is 3 again and captions can repeat. Places are stored in the order of
  // adding, not of time.
  EXPECT_EQ(stored("labels"), "1~3~3");
  EXPECT_EQ(stored("locs"), "30~10.007~50");
}

TEST_F(MarkerTags, StoredMarkersStayInLineWithTheTagsOfNewOnes) {
  // A track read with two stored markers (no tags), then one added and its caption edited.
  general::arrayMarkerLabels = QStringList{"Intro", "Chorus"};
  general::arrayMarkerLocs = QStringList{"5", "60"};
  markerList::populateMarkers();
  // Stored markers take up places in this list as well, so the tag added next gets index 2 and
  // stays in line with its label and location.
  ASSERT_EQ(general::arrayMarkers.size(), 2u);
  addAt(20);
  EXPECT_EQ(stored("labels"), "Intro~Chorus~3");
  general::arrayMarkers[2]->strCaption = "Bridge";
  markerList::markersToDic();
  EXPECT_EQ(stored("labels"), "Intro~Chorus~Bridge");
  EXPECT_EQ(stored("locs"), "5~60~20");
  // Toggling at the new marker removes it and only it; at a stored marker nothing is found.
  addAt(20);
  EXPECT_EQ(stored("labels"), "Intro~Chorus");
  EXPECT_EQ(stored("locs"), "5~60");
  EXPECT_FALSE(markerList::checkOnMarker());
  // Closing the tags keeps the stored markers and their places in the list.
  addAt(80);
  markerList::cleanMarkers();
  EXPECT_EQ(general::arrayMarkers.size(), 3u);
  // The tag is gone but its place remains, which keeps the indexes of the three lists equal.
  EXPECT_EQ(general::arrayMarkers[2], nullptr);
  EXPECT_EQ(markerList::count(), 3);
}

TEST_F(MarkerTags, CaptionEditsStoreOnReturnOnly) {
  addAt(12);
  labelMarker& tag = *general::arrayMarkers[0];
  EXPECT_EQ(labelMarker::paddedCaption("1"), "  1  ");
  EXPECT_EQ(labelMarker::paddedCaption("Solo"), " Solo ");
  tag.editCaption();
  EXPECT_TRUE(tag.editing());
  // The tilde separates the captions in the stored text, so one inside a caption would split it in
  // two when read back.
  EXPECT_TRUE(tag.txtCaption_KeyDown("~"));  // swallowed
  tag.txtCaption.setText("Verse two");
  // 27 is Escape, which ends editing and drops the text; 13 is Return, which stores it.
  EXPECT_TRUE(tag.txtCaption_KeyDown(QString(QChar(27))));
  EXPECT_FALSE(tag.editing());
  EXPECT_EQ(stored("labels"), "1");
  tag.editCaption();
  tag.txtCaption.setText("");
  tag.txtCaption_KeyDown(QString(QChar(13)));
  // Return on an empty field keeps the old caption.
  EXPECT_EQ(tag.strCaption, "1");
  const double narrow = tag.getWidth();
  tag.editCaption();
  tag.txtCaption.setText("Verse two");
  EXPECT_FALSE(tag.txtCaption_KeyDown("a"));  // other keys reach the field
  general::boolDirty = false;
  tag.txtCaption_KeyDown(QString(QChar(13)));
  EXPECT_EQ(stored("labels"), "Verse two");
  EXPECT_TRUE(general::boolDirty);
  EXPECT_GT(tag.getWidth(), narrow);
  EXPECT_EQ(tag.txtCaption.LimitText(), 30);
}

TEST_F(MarkerTags, TheJumpMenuCountsInTimeOrder) {
  addAt(30);
  addAt(10);
  const auto items = markerList::jumpItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Start of Track");
  // Each entry is the rank in time, a colon and the caption. The marker at 10 s was added second,
  // so it reads "1: 2", and the one at 30 s reads "2: 1".
  EXPECT_EQ(items[1].text, "1: 2");
  EXPECT_EQ(items[2].text, "2: 1");
  EXPECT_NEAR(markerList::jumpTime("2: 1"), 30, 1e-6);
  EXPECT_EQ(markerList::jumpTime("Start of Track"), 0);
  // No marker has rank 9, and -1 tells this apart from 0, the start of the track.
  EXPECT_EQ(markerList::jumpTime("9: x"), -1);
}

TEST_F(MarkerTags, NothingHappensWithoutALoadedTrack) {
  playerModule::playerReady = false;
  addAt(5);
  // Neither a tag nor a dictionary entry may be created; SetUp stores no marker keys, so a key
  // found here would come from addMarker.
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(dic().HasKey("T1.markerlocs"));
}

}  // namespace
