// The transport in the real main window: which row Next and Previous go to, Play/Pause and
// play-from-start, the buttons and their hold-to-repeat steps, repeat and shuffle, the
// playheads' following at its thresholds, marker stepping, the press-and-hold timers, the
// media-key start and the count-in overlay.
#include "TransportWindow.h"
#include "app/pictures.h"
#include "app/timecode.h"
#include "mainwindow/generalTransport.h"
#include "mainwindow/markerStepping.h"
#include "mainwindow/mediaKeys.h"
#include "mainwindow/trackNavigation.h"
#include "mainwindow/transportCommands.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Graphics.h"

#include <QFile>
#include <QImage>

#include <cmath>

// Checks the choice of row and the marker targets as plain tables, then drives the window's own
// handlers and reads the result back from its controls and the shared state in general and
// playerModule. TransportWindow supplies the window and a list whose rows carry the ids t0 to t2.
// Most steps call a handler or fire a timer directly, so nothing waits for real time and a
// position set by a test is the one the next command sees. Because that state is shared between
// tests, each test must load, unload or reset what it depends on. The overload here lets
// GoogleTest print a QString as text when a check fails.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using trackNavigation::Choice;
using trackNavigation::Step;

// ---- the choice of row ------------------------------------------------------------

TEST(TrackNavigation, NextAndPreviousFromWhatTheListShows) {
  // One list state with the expected answer for both directions, so a row of the table shows that
  // Next and Previous agree on which row counts as current.
  struct Case {
    const char* name;
    trackNavigation::ListState list;
    Choice next, previous;
  };
  // Unload is the answer when a step runs off the end of a list that does not wrap. The default
  // Choice is the answer for an empty list, even with a track loaded.
  const Choice unload{Step::Unload};
  const Choice nothing{};
  auto load = [](int row) { return Choice{Step::Load, row}; };
  // rows, has id, current row, selected, shuffle, repeat
  const Case cases[] = {
      {"nothing current or selected", {3, false, -1, -1, false, 0}, load(0), load(2)},
      {"row 1 selected", {3, false, -1, 1, false, 0}, load(2), load(0)},
      {"the current row beats the selection", {3, true, 1, 0, false, 0}, load(2), load(0)},
      {"first row, repeat off", {3, true, 0, -1, false, 0}, load(1), unload},
      {"first row, repeat all", {3, true, 0, -1, false, 1}, load(1), load(2)},
      {"first row, repeat one", {3, true, 0, -1, false, 2}, load(1), unload},
      {"last row, repeat off", {3, true, 2, -1, false, 0}, unload, load(1)},
      {"last row, repeat all", {3, true, 2, -1, false, 1}, load(0), load(1)},
      {"last row, repeat one", {3, true, 2, -1, false, 2}, unload, load(1)},
      {"last row, shuffle", {3, true, 2, -1, true, 0}, load(1), load(1)},
      {"shuffle with nothing current starts at the first row",
       {3, false, -1, -1, true, 0},
       load(0),
       load(2)},
      {"current row cut, nothing selected", {3, true, -1, -1, false, 0}, load(1), load(2)},
      {"current row cut, last row selected", {3, true, -1, 2, false, 0}, unload, load(1)},
      {"one row, repeat all", {1, true, 0, -1, false, 1}, load(0), load(0)},
      {"empty list with a track loaded", {0, true, -1, -1, false, 1}, nothing, nothing},
      {"empty list", {0, false, -1, -1, true, 0}, nothing, nothing},
  };
  // With an id but no current row, the selection stands in for it. With no selection either, Next
  // counts from row 0 and Previous from one past the end: with 3 rows that gives 0 + 1 = 1 and 3 -
  // 1 = 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int drawnFrom = 0;
    // The random draw is passed in, so the test can fix its answer at row 1 and record the range
    // it was asked for. A drawnFrom still at 0 means that no draw took place.
    const Choice next = trackNavigation::next(c.list, [&](int rows) {
      drawnFrom = rows;
      return 1;
    });
    EXPECT_EQ(next.step, c.next.step);
    EXPECT_EQ(next.row, c.next.row);
    // A draw is expected only with shuffle on and a current id. The case "last row, shuffle" draws
    // from 3 rows; shuffle with nothing current goes to row 0 without drawing.
    EXPECT_EQ(drawnFrom, c.list.shuffle && c.list.hasCurrentId ? c.list.rows : 0);
    // Previous takes no draw, so shuffle does not change it: from row 2 of 3 it still gives row 1.
    const Choice previous = trackNavigation::previous(c.list);
    EXPECT_EQ(previous.step, c.previous.step);
    EXPECT_EQ(previous.row, c.previous.row);
  }
}

// ---- commands in the window ---------------------------------------------------------

class Transport : public ::testing::Test {
 protected:
  // If the assertion fails, GoogleTest skips the test body but still runs TearDown. The responder
  // answers each dialog at once and keeps its text in shown, so a test can check that no message
  // appeared.
  void SetUp() override {
    ASSERT_EQ(tracks.made(), QString());
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      shown << r.text;
      return fw::DialogAnswer{};
    });
  }
  // These values outlive the fixture, so a drag flag or count-in switch left on would steer the
  // next test. The responder captures this fixture and has to be removed before the fixture is
  // destroyed.
  void TearDown() override {
    playerModule::boolCountdown = false;
    general::arrayMarkerLocs.clear();
    general::boolDrag = false;
    w.waveViews.boolDragDetails = false;
    fw::DialogGateway::setResponder({});
  }
  // Judges the button by its picture, so that tests can compare what the user sees with
  // general::boolPlaying.
  bool showsPause() const { return w.butPlay.image() == pictures::pause(); }

  // Declaration order matters: tracks is built before the window is fetched, and list binds to a
  // member of w, so w must be initialised before it.
  TransportWindow tracks;
  frmNewMain& w = TransportWindow::window();
  fw::ListBox& list = w.lstNewPlaylist;
  QStringList shown;
};

// Each case loads a row, sets a position and runs one command. The play state carries over to the
// new track, while the position starts again at 0: row 0 playing at 5 s becomes row 1 playing at 0
// s. Previous restarts the track only when more than 3 s have passed, so 3.5 restarts and exactly
// 3.0 steps back.
TEST_F(Transport, NextAndPreviousLoadMarkAndKeepThePlayState) {
  enum Command { Next, Prev };
  struct Case {
    const char* name;
    int loaded;  // -1: nothing loaded
    bool playing;
    double at;
    int selected;
    int64_t repeat;
    Command command;
    int row;  // -1: nothing loaded afterwards
    bool playingAfter;
    double atAfter;
  };
  const Case cases[] = {
      {"next while playing plays the next track from its start", 0, true, 5, -1, 0, Next, 1, true,
       0},
      {"next while paused only cues", 0, false, 5, -1, 0, Next, 1, false, 0},
      {"next on the last row unloads", 2, true, 1, -1, 0, Next, -1, false, -1},
      {"repeat one does not wrap", 2, true, 1, -1, 2, Next, -1, false, -1},
      {"repeat all wraps and plays on", 2, true, 1, -1, 1, Next, 0, true, 0},
      {"previous 3.5 s in restarts the track", 1, true, 3.5, -1, 0, Prev, 1, true, 0},
      {"previous 3.0 s in goes to the row before", 1, false, 3.0, -1, 0, Prev, 0, false, 0},
      {"previous on the first row unloads", 0, true, 1, -1, 0, Prev, -1, false, -1},
      {"previous on the first row with repeat all", 0, true, 1, -1, 1, Prev, 2, true, 0},
      {"nothing loaded or selected: next cues the first row", -1, false, 0, -1, 0, Next, 0, false,
       0},
      {"nothing loaded or selected: previous cues the last row", -1, false, 0, -1, 0, Prev, 2,
       false, 0},
      {"nothing loaded, row 1 selected: next cues row 2", -1, false, 0, 1, 0, Next, 2, false, 0},
      {"nothing loaded, row 1 selected: previous cues row 0", -1, false, 0, 1, 0, Prev, 0, false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unloading first keeps the track and play state of the case before from leaking into this
    // one.
    playerModule::unloadTrack();
    list.setListIndex(c.selected);
    if (c.loaded >= 0) {
      ASSERT_TRUE(tracks.loadRow(c.loaded, c.playing));
      // The position can only be set after the load, since without a track there is no player to
      // set it on.
      playerModule::player->setCurrentTime(c.at);
    }
    general::intRepeat = c.repeat;
    c.command == Next ? w.clickedNext() : w.clickedPrev();

    EXPECT_EQ(general::intCurrentPlay, c.row);
    // Row and id are checked together because they are kept separately; in this untouched list,
    // row n holds the id tn.
    EXPECT_EQ(general::strCurrentPlayID, c.row < 0 ? QString() : QStringLiteral("t%1").arg(c.row));
    EXPECT_EQ(playerModule::playerReady, c.row >= 0);
    EXPECT_EQ(general::boolPlaying, c.playingAfter);
    EXPECT_EQ(showsPause(), c.playingAfter);
    // With nothing loaded the helper reports -1, which is what the unloading cases expect.
    EXPECT_DOUBLE_EQ(TransportWindow::position(), c.atAfter);
    // The sidebar and both playheads belong to a loaded track.
    for (fw::Control* control : std::initializer_list<fw::Control*>{
             &w.SettingsSidebar, &w.settingsScroller, &w.canPlayhead, &w.linePlayhead,
             &w.canPlayheadDetails, &w.linePlayheadDetails}) {
      EXPECT_EQ(control->Visible(), c.row >= 0);
    }
    if (c.row < 0) {
      EXPECT_EQ(w.labTrack.Text(), "No track");
    }
  }
  // Running off either end of the list is normal use and must not raise a message.
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(Transport, EmptyListsCutRowsShuffleAndFailedLoads) {
  // A list emptied under a playing track: Next and Previous leave it playing.
  ASSERT_TRUE(tracks.loadRow(1, true));
  std::vector<QString> ids;
  // Only the list is emptied here. The player and the current id keep track t1, which makes this
  // the window's form of the empty-list case in the table above.
  list.DeleteAllRows();
  w.clickedNext();
  w.clickedPrev();
  EXPECT_TRUE(playerModule::playerReady);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(general::strCurrentPlayID, "t1");

  // The loaded track's row was cut: row 0 counts as current for Next, one past the last
  // row for Previous.
  for (const char* id : {"t0", "t2", "t1x"}) {
    // The tag in column 0 carries the id that ties a row to its dictionary entries; the row's text
    // plays no part in that here.
    list.AddRow(QString::fromLatin1(id));
    list.setCellTag(list.LastIndex(), 0, QString::fromLatin1(id));
  }
  // The row t1x gets entries under its own id but points at t1's file, so it can be loaded while
  // still counting as a different track from t1.
  general::currentPlaylistDic->setValue("t1x", "Copy");
  general::currentPlaylistDic->setValue("t1x.path", "t1.wav");
  general::currentPlaylistDic->setValue("t1x.bookmark", "");
  general::currentPlaylistDic->setValue("t1x.artist", "");
  general::currentPlaylistDic->setValue("t1x.album", "");
  list.setListIndex(-1);
  // The list is now t0, t2, t1x and the loaded t1 is in none of them. Counting from row 0, Next
  // lands on row 1, which is t2.
  w.clickedNext();
  EXPECT_EQ(general::strCurrentPlayID, "t2");
  EXPECT_EQ(general::intCurrentPlay, 1);
  ASSERT_TRUE(tracks.loadRow(0, false));
  // Removing t0 leaves t2 and t1x. One past the last row is 2, so Previous loads row 1, t1x.
  list.RemoveRow(0);
  w.clickedPrev();
  EXPECT_EQ(general::strCurrentPlayID, "t1x");

  // Shuffle never leaves the list at its end.
  general::boolRandom = true;
  // The draw is random, so only its range can be checked. With two rows, stepping in order would
  // run off the end by the second press, so twelve presses that all keep a track loaded show that
  // shuffle avoids the end.
  for (int i = 0; i < 12; ++i) {
    w.clickedNext();
    ASSERT_TRUE(playerModule::playerReady);
    ASSERT_GE(general::intCurrentPlay, 0);
    ASSERT_LT(general::intCurrentPlay, list.RowCount());
  }
  general::boolRandom = false;

  // A row whose file is gone: one message, nothing loaded, no other row tried.
  ASSERT_TRUE(tracks.loadRow(0, true));
  // The id is read from row 1's tag, because that is the row Next goes to from row 0 and the rows
  // were rearranged above.
  general::currentPlaylistDic->setValue(list.CellTag(1, 0).toString() + ".path", "missing.wav");
  w.clickedNext();
  EXPECT_FALSE(playerModule::playerReady);
  EXPECT_EQ(general::intCurrentPlay, -1);
  EXPECT_FALSE(general::boolPlaying);
  // The count covers the whole test, so it also shows that the earlier steps raised no message.
  EXPECT_EQ(shown.size(), 1);
}

TEST_F(Transport, PlayPauseResumesAndPlayFromStart) {
  // Nothing loaded or selected: Play loads, selects and plays the first row.
  w.clickedPlay();
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  EXPECT_EQ(list.ListIndex(), 0);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_TRUE(showsPause());
  // A position that is neither 0 nor a whole second makes a resume easy to tell from a restart.
  playerModule::player->setCurrentTime(4.25);
  w.clickedPlay();  // pause: the clock stands still where it was
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_FALSE(showsPause());
  // The play timer must stop with the pause, or its ticks would go on updating the window for a
  // track that stands still.
  EXPECT_EQ(frmPlayer::instance().tmrPlay.RunMode(), fw::Timer::RunModes::Off);
  // Another row selected: Play resumes the loaded track where it paused.
  list.setListIndex(2);
  w.clickedPlay();
  // The selection counts only while nothing is loaded. Row 2 is selected here, yet t0 carries on
  // from 4.25 s.
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 4.25);
  EXPECT_TRUE(general::boolPlaying);

  // Play from the start: playing, it restarts and plays on; paused, it starts playing.
  w.playStart();
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 0);
  EXPECT_TRUE(general::boolPlaying);
  // The track is playing at this point, so this press pauses it, and play-from-start is then tried
  // from a paused track at 5 s.
  w.clickedPlay();
  playerModule::player->setCurrentTime(5);
  w.playStart();
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 0);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_TRUE(showsPause());

  // Nothing loaded: play-from-start does nothing; Play loads the selected row.
  playerModule::unloadTrack();
  // Play-from-start needs a loaded track and, unlike Play, does not fall back on the list.
  w.playStart();
  EXPECT_FALSE(playerModule::playerReady);
  list.setListIndex(2);
  w.clickedPlay();
  EXPECT_EQ(general::strCurrentPlayID, "t2");
  EXPECT_EQ(general::intCurrentPlay, 2);

  // An empty list: Play keeps the play pictures and shows "No track".
  playerModule::unloadTrack();
  // The track is unloaded before the rows go, so Play has neither a track to resume nor a row to
  // load.
  list.DeleteAllRows();
  w.clickedPlay();
  EXPECT_FALSE(playerModule::playerReady);
  EXPECT_FALSE(showsPause());
  EXPECT_EQ(w.labTrack.Text(), "No track");
}

// A click and a held repeat on the same button do different things: Click() changes the track,
// RepeatingClick() moves 2 s within it.
TEST_F(Transport, ButtonsChangeTrackOnClickAndStepTwoSecondsWhileHeld) {
  ASSERT_TRUE(tracks.loadRow(0, false));
  w.butFF.Click();
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  w.butRW.Click();
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  w.butPlay.Click();
  EXPECT_TRUE(general::boolPlaying);

  // The handle's left edge is L + (W - 14) / end * time, cut to a whole pixel and kept within L +
  // 1 and L + W - 17. Time 0 would give L and is raised to L + 1; the track's end would give L + W
  // - 14 and is lowered to L + W - 17.
  const int L = w.canWaveform.Left();
  const int W = w.canWaveform.Width();
  struct Seek {
    double from;
    bool forward;
    double to;
  };
  // Steps stop at the ends of the track: from end - 1.5 a step forward gives end, not end + 0.5,
  // and from 1.5 a step back gives 0, not -0.5.
  const double end = general::intCurrentTime;
  for (const Seek& s :
       {Seek{3, true, 5}, Seek{end - 1.5, true, end}, Seek{5, false, 3}, Seek{1.5, false, 0}}) {
    SCOPED_TRACE(s.from);
    playerModule::player->setCurrentTime(s.from);
    s.forward ? w.butFF.RepeatingClick() : w.butRW.RepeatingClick();
    EXPECT_DOUBLE_EQ(TransportWindow::position(), s.to);
    // The overview handle stands for the new time; the play state is unchanged.
    EXPECT_EQ(w.canPlayhead.Left(),
              std::clamp(static_cast<int>(L + (W - 14) / end * s.to), L + 1, L + W - 17));
    EXPECT_EQ(w.labTime.Text(), general::getTimecode(s.to));
    EXPECT_TRUE(general::boolPlaying);
    EXPECT_EQ(general::strCurrentPlayID, "t0");
  }
  // Without a track the player pointer is null, so both steps have to return before using it.
  playerModule::unloadTrack();
  w.ffwdPlayer();
  w.rwdPlayer();
  EXPECT_FALSE(playerModule::player);
}

TEST_F(Transport, RepeatCyclesItsModeAndTheLookFollowsTheMode) {
  const QColor plain = w.colButtonImage;
  const QColor lit = w.butPlay.imageColorHighlight();
  // If the two colours were equal, the colour checks below would pass whatever the button did.
  ASSERT_NE(plain, lit);
  struct Look {
    int64_t mode;
    std::shared_ptr<fw::Picture> image, retina;
    QColor colour;
  };
  const Look looks[] = {{1, pictures::loopNew(), pictures::loopX2(), lit},
                        {2, pictures::loopSingle(), pictures::loopSingleX2(), lit},
                        {0, pictures::loopNew(), pictures::loopX2(), plain}};
  // The table is in press order, from off through repeat all and repeat one back to off. Off and
  // repeat all share their pictures, so only the colour tells them apart.
  for (const Look& look : looks) {
    w.butLoop.Click();
    EXPECT_EQ(general::intRepeat, look.mode);
    EXPECT_EQ(w.butLoop.image(), look.image);
    EXPECT_EQ(w.butLoop.retinaImage(), look.retina);
    EXPECT_EQ(w.butLoop.imageColor(), look.colour);
  }
  // A palette push in repeat-all keeps the lit look, and the next press gives repeat one.
  w.butLoop.Click();
  w.setThemeNoFocus(1);
  w.setTheme(1);
  // The highlight is read again rather than taken from lit, because the palette push may have
  // changed it.
  EXPECT_EQ(w.butLoop.imageColor(), w.butPlay.imageColorHighlight());
  w.butLoop.Click();
  EXPECT_EQ(general::intRepeat, 2);

  // Shuffle follows the button's latched value, which the press has flipped.
  w.butShuffle.setValue(true);
  // The value is set by hand before each click, since the handler takes general::boolRandom from
  // it.
  w.butShuffle.Click();
  EXPECT_TRUE(general::boolRandom);
  w.butShuffle.setValue(false);
  w.butShuffle.Click();
  EXPECT_FALSE(general::boolRandom);
}

// The current id still names t1 after its dictionary entries are gone, so commands that look
// something up or store it for the current track must cope with an id the dictionary does not
// know.
TEST_F(Transport, CommandsOnALoadedTrackWhoseEntriesWereRemovedNeitherRaiseNorWrite) {
  ASSERT_TRUE(tracks.loadRow(1, true));
  playerModule::player->setCurrentTime(5);
  // Markers on both sides of 5 s, each more than a second away, give both marker commands
  // somewhere to go.
  general::arrayMarkerLocs = {"1", "7"};
  // Cut: its row and every entry go; the player keeps playing it.
  list.RemoveRow(1);
  fw::Dictionary& dic = *general::currentPlaylistDic;
  for (const QString& key : dic.Keys()) {
    // The dot in the prefix matters: a bare "t1" prefix would also match the entries of ids such
    // as t1x or t10.
    if (key == "t1" || key.startsWith("t1.")) dic.Remove(key);
  }
  // The flag is cleared and the keys are noted only after the removal, so any difference at the
  // end comes from the commands below.
  general::boolDirty = false;
  const QStringList keys = dic.Keys();

  EXPECT_NO_THROW(frmPlayer::instance().tmrPlay.Fire());
  EXPECT_NO_THROW(w.updatePlaying());
  EXPECT_EQ(general::intCurrentPlay, 1);  // no row holds it: the mark index stays
  // Forward and back cancel out, so the marker steps start near 5 s. Next goes to 7; from there
  // the marker at 7 is too close to count and Previous goes to 1.
  EXPECT_NO_THROW(w.ffwdPlayer());
  EXPECT_NO_THROW(w.rwdPlayer());
  EXPECT_NO_THROW(general::moveNextMarker(w));
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 7);
  EXPECT_NO_THROW(general::movePrevMarker(w));
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 1);
  EXPECT_NO_THROW(w.clickedPlay());
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_NO_THROW(w.clickedPlay());
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  EXPECT_NO_THROW(w.playStart());
  EXPECT_NO_THROW(general::toggleRepeat(w));
  // Past the 3 s limit Previous restarts the loaded track, which needs no row. Below it, Previous
  // would look for another row and load that instead.
  playerModule::player->setCurrentTime(5);
  EXPECT_NO_THROW(w.clickedPrev());  // back to the start of the same track
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 0);

  // Nor do the loop and marker edits write entries for it.
  EXPECT_NO_THROW(w.markIn(0, 2));
  EXPECT_NO_THROW(w.markOut(1, 3));
  EXPECT_NO_THROW(w.startPlayLoop(0));
  EXPECT_NO_THROW(w.clearLoop(0));
  EXPECT_NO_THROW(w.addMarker());
  EXPECT_NO_THROW(w.markersToDic());
  EXPECT_TRUE(general::boolPlaying);

  // An entry written back for t1 would bring a removed track back into the playlist's data, and a
  // set dirty flag would report a change that did not happen.
  EXPECT_EQ(dic.Keys(), keys);
  EXPECT_FALSE(general::boolDirty);
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(Transport, ThePlayingMarkFollowsItsTrackWhenRowsMove) {
  ASSERT_TRUE(tracks.loadRow(2, true));
  // The user drags the playing row to the top.
  list.RemoveRow(2);
  list.InsertRow(0, "Track 2");
  list.setCellTag(0, 0, "t2");
  w.updatePlaying();
  EXPECT_EQ(general::intCurrentPlay, 0);
  // Nothing loaded: a reorder marks no row.
  playerModule::unloadTrack();
  w.updatePlaying();
  EXPECT_EQ(general::intCurrentPlay, -1);
}

// ---- the playheads at the following thresholds --------------------------------------

TEST_F(Transport, TheDetailViewFollowsThePlayheadAtItsThresholds) {
  ASSERT_TRUE(tracks.loadRow(0, false));
  // At full zoom the detail view is many times wider than the visible strip, leaving room to
  // scroll either way. The assertion below guards this, since the cases start 3000 pixels into the
  // view.
  w.sliderZoom.setValue(w.sliderZoom.max());
  const int L = w.canWaveform.Left();
  const int W = w.canWaveform.Width();
  const int DW = w.canWaveformDetails.Width();
  const double length = general::intCurrentTime;
  ASSERT_GT(DW, 5 * W);

  // Time 0 and the track's end on the overview.
  w.setPlayhead(0);
  // The line runs 8 pixels to the right of the handle's left edge, so both ends are checked for
  // each: L + 1 and L + 9, then L + W - 17 and L + W - 9.
  EXPECT_EQ(w.canPlayhead.Left(), L + 1);
  EXPECT_EQ(w.linePlayhead.X1(), L + 9);
  w.setPlayhead(length);
  EXPECT_EQ(w.canPlayhead.Left(), L + W - 17);
  EXPECT_EQ(w.linePlayhead.X1(), L + W - 9);

  // The thresholds differ by mode. Playing turns a page when the handle is less than 30 pixels
  // from an edge and puts it 30 from the left; an overview drag while paused uses the same limit
  // but centres it. A detail drag scrolls only enough to bring the handle back to 42 from the left
  // or 50 from the right.
  struct Case {
    const char* name;
    bool playing, drag, dragDetails, follow;
    int k;   // the detail handle at L + k
    int to;  // the play position ends up at L + to; 0: nothing scrolls
  };
  const Case cases[] = {
      {"playing, 29 from the left edge: a page turns", true, false, false, true, 29, 30},
      {"playing, 30 from the left edge", true, false, false, true, 30, 0},
      {"playing, 29 from the right edge", true, false, false, true, W - 29, 30},
      {"playing, 30 from the right edge", true, false, false, true, W - 30, 0},
      {"playing, not following", true, false, false, false, 29, 0},
      {"paused", false, false, false, true, 29, 0},
      {"overview drag, paused: centred", false, true, false, true, 29, W / 2},
      {"overview drag, paused, 30 in", false, true, false, true, W - 30, 0},
      {"overview drag, playing: pages turn", true, true, false, true, W - 29, 30},
      {"detail drag while playing, 41 from the left", true, false, true, true, 41, 42},
      {"detail drag, 42 from the left", true, false, true, true, 42, 0},
      {"detail drag, 49 from the right", false, false, true, true, W - 49, W - 50},
      {"detail drag, 50 from the right", false, false, true, true, W - 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int DL = L - 3000;
    w.canWaveformDetails.setLeft(DL);
    // The time that puts the detail handle's left edge at L + k.
    const double now = (L + c.k - DL + 0.5) * length / (DW - 17);
    playerModule::player->setCurrentTime(now);
    // The flags are set directly, without starting playback or a real drag, so that a single
    // update can be checked in each mode.
    general::boolPlaying = c.playing;
    general::boolDrag = c.drag;
    w.waveViews.boolDragDetails = c.dragDetails;
    w.updatePlayheadDetails(c.follow);
    // This holds even when the view scrolls: the handle keeps the place it had before the scroll
    // until the next update.
    EXPECT_EQ(w.canPlayheadDetails.Left(), L + c.k);
    if (c.to == 0) {
      EXPECT_EQ(w.canWaveformDetails.Left(), DL);
    } else {
      EXPECT_NE(w.canWaveformDetails.Left(), DL);
      // The scroll bar has to agree with the view, its value being how far the view is shifted to
      // the left.
      EXPECT_EQ(w.scrWave.Value(), L - w.canWaveformDetails.Left());
      // A second update places the handle in the scrolled view. Following is off so that this call
      // cannot scroll again and hide where the first one ended up.
      w.updatePlayheadDetails(false);
      EXPECT_NEAR(w.canPlayheadDetails.Left(), L + c.to, 1);
    }
  }
  // TearDown does not reset this flag, and no track is really playing.
  general::boolPlaying = false;
}

// ---- marker stepping ------------------------------------------------------------------

TEST(MarkerStepping, OneSecondMarginAndMillisecondTargets) {
  // A marker has to be more than one second away to be a target, and the nearest such marker in
  // time wins, whatever its place in the list. At 13.5 the candidates ahead are 18 and 30, giving
  // 18, and those behind are 4 and 12, giving 12.
  struct Case {
    const char* name;
    QStringList markers;
    double now;
    std::optional<double> next, previous;
  };
  const std::optional<double> none;
  const Case cases[] = {
      {"the marker within a second ahead is passed over", {"5", "10", "20"}, 9.5, 20, 5},
      {"exactly one second away is passed over", {"9", "11"}, 10, none, none},
      {"just beyond one second", {"8.99", "11.01"}, 10, 11.01, 8.99},
      {"compared to the hundredth, sought to the millisecond", {"12.3456"}, 10, 12.346, none},
      {"stored out of time order", {"30", "4", "18", "12"}, 13.5, 18, 12},
      {"text that is no number reads as 0", {"x", "3"}, 2, none, 0},
      {"no markers", {}, 10, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markerStepping::nextTarget(c.markers, c.now), c.next);
    EXPECT_EQ(markerStepping::previousTarget(c.markers, c.now), c.previous);
  }
}

TEST_F(Transport, MarkerStepsMoveThePlayheadsAndCentreTheDetailView) {
  general::arrayMarkerLocs = {"6.5", "0.1"};
  general::moveNextMarker(w);  // no track: nothing
  ASSERT_TRUE(tracks.loadRow(0, false));
  // The markers are set again after the load, so the steps below do not depend on what loading
  // does to the array.
  general::arrayMarkerLocs = {"6.5", "0.1"};
  w.sliderZoom.setValue(w.sliderZoom.max());
  playerModule::player->setCurrentTime(3);
  general::moveNextMarker(w);
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 6.5);
  EXPECT_EQ(w.labTime.Text(), "00:00:06.500");
  // The detail handle should sit at the middle of the visible strip, give or take a pixel for
  // rounding to whole pixels.
  EXPECT_NEAR(w.canPlayheadDetails.Left(), w.canWaveform.Left() + w.canWaveform.Width() / 2, 1);
  general::movePrevMarker(w);
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 0.1);
  // At the start of the track the view cannot centre: it stays at its start.
  EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left());
  // The only marker near the start is the one the playhead stands on, so there is no target and
  // the position stays.
  general::movePrevMarker(w);
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 0.1);
}

// ---- press-and-hold timers and media keys ------------------------------------------------

TEST_F(Transport, HoldWordsDriveTheTwoTimers) {
  ASSERT_TRUE(tracks.loadRow(0, false));
  // The words ending in "down" act on each tick and set the pace: 50 for volume, 200 for the 2 s
  // position steps. The words ending in "up" stop the timer and clear themselves without a further
  // step. An empty word changes nothing, and volume stays at 100 when already there.
  struct Case {
    const char* word;
    int volume;  // volume before the tick
    double at;   // position before the tick
    int volumeAfter;
    double atAfter;
    bool running;  // the hold timer still runs
    int period;
    const char* wordAfter;
  };
  const Case cases[] = {
      {"", 50, 4, 50, 4, true, 123, ""},
      {"volplusdown", 50, 4, 51, 4, true, 50, "volplusdown"},
      {"volplusdown", 100, 4, 100, 4, true, 50, "volplusdown"},
      {"volminusdown", 50, 4, 49, 4, true, 50, "volminusdown"},
      {"rightholddown", 50, 4, 50, 6, true, 200, "rightholddown"},
      {"leftholddown", 50, 4, 50, 2, true, 200, "leftholddown"},
      {"volplusup", 50, 4, 50, 4, false, 123, ""},
      {"volminusup", 50, 4, 50, 4, false, 123, ""},
      {"rightholdup", 50, 4, 50, 4, false, 123, ""},
      {"leftholdup", 50, 4, 50, 4, false, 123, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    general::strButtonHold = QString::fromLatin1(c.word);
    w.SettingsSidebar.setVolumeValue(c.volume);
    playerModule::player->setCurrentTime(c.at);
    // The handler sets periods of 50 or 200, so a period still at 123 shows that it was left
    // alone. The timer is put in repeating mode first, so that a stop can be seen.
    w.tmrButtonHold.setPeriod(123);
    w.tmrButtonHold.setRunMode(fw::Timer::RunModes::Multiple);
    w.tmrButtonHold.Fire();
    EXPECT_EQ(w.SettingsSidebar.VolumeValue(), c.volumeAfter);
    EXPECT_DOUBLE_EQ(TransportWindow::position(), c.atAfter);
    EXPECT_EQ(w.tmrButtonHold.RunMode() == fw::Timer::RunModes::Multiple, c.running);
    EXPECT_EQ(w.tmrButtonHold.Period(), c.period);
    EXPECT_EQ(general::strButtonHold, QString::fromLatin1(c.wordAfter));
  }

  // The click-hold timer turns a click into a hold, and always switches itself off.
  for (const auto& [word, held] :
       {std::pair{"leftclicked", "leftholddown"}, std::pair{"rightclicked", "rightholddown"},
        std::pair{"volplusdown", "volplusdown"}}) {
    SCOPED_TRACE(word);
    general::strButtonHold = QString::fromLatin1(word);
    // The hold timer starts off with a period of 100, which makes it visible whether the
    // click-hold tick started it and set the period to 50.
    w.tmrButtonHold.setRunMode(fw::Timer::RunModes::Off);
    w.tmrButtonHold.setPeriod(100);
    w.tmrClickHold.setRunMode(fw::Timer::RunModes::Single);
    w.tmrClickHold.Fire();
    EXPECT_EQ(general::strButtonHold, QString::fromLatin1(held));
    EXPECT_EQ(w.tmrClickHold.RunMode(), fw::Timer::RunModes::Off);
    // A word that comes back unchanged was not a click, so the hold timer must stay untouched.
    // Both are compared as QString because comparing the char pointers would compare addresses.
    const bool turned = QString::fromLatin1(word) != QString::fromLatin1(held);
    EXPECT_EQ(w.tmrButtonHold.RunMode() == fw::Timer::RunModes::Multiple, turned);
    EXPECT_EQ(w.tmrButtonHold.Period(), turned ? 50 : 100);
  }
  w.tmrButtonHold.setRunMode(fw::Timer::RunModes::Off);
  // The last case leaves its word in place, and a later tick of the hold timer would act on it.
  general::strButtonHold.clear();
}

// Writes each call to a log in the order it arrives. It holds the log by reference, so the log
// must outlive the listener.
class RecordingKeys : public MediaKeysListener {
 public:
  explicit RecordingKeys(QStringList& log) : mLog(log) {}
  void setKeys(int keyCode, int setting) override {
    mLog << QStringLiteral("%1=%2").arg(keyCode).arg(setting);
  }
  void startWatchingMediaKeys() override { mLog << "start"; }

 private:
  QStringList& mLog;
};

TEST_F(Transport, StartingTheMediaKeysTwiceLeavesTheSecondListener) {
  QStringList log;
  std::vector<MediaKeysListener*> made;
  mediaKeys::setMaker([&] {
    auto listener = std::make_unique<RecordingKeys>(log);
    // The window takes ownership of the listener; the raw pointer is kept only to compare
    // addresses. The first one may be destroyed when the second replaces it and must not be used.
    made.push_back(listener.get());
    return listener;
  });
  w.startMediaKeys();
  w.startMediaKeys();
  // The maker captures the local log and vector by reference, so it must not stay installed after
  // this test.
  mediaKeys::setMaker({});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(w.MediaKeys.get(), made[1]);
  // Each start sets the three keys before it begins watching, and the second start repeats the
  // whole sequence on the new listener.
  EXPECT_EQ(log, QStringList({"19=2", "16=2", "20=2", "start", "19=2", "16=2", "20=2", "start"}));
  // The listener refers to the local log, so it is released before the log goes out of scope.
  w.MediaKeys.reset();
}

// ---- the count-in ----------------------------------------------------------------------

TEST_F(Transport, ACountInHoldsPlaybackCountsDownAndResumes) {
  ASSERT_TRUE(tracks.loadRow(0, true));
  playerModule::player->setCurrentTime(3);
  // A start of 2 gives one tick that only counts down and one that ends the count-in.
  general::intMaxCountdown = 2;
  w.showCountdown("l");
  EXPECT_TRUE(w.canCountdown.Visible());
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_TRUE(playerModule::boolCountdown);
  EXPECT_EQ(playerModule::intCurrentCountdown, 2);
  // The overlay must match the panel's position and size exactly to cover it.
  EXPECT_EQ(w.canCountdown.Left(), w.PagePanel1.Left());
  EXPECT_EQ(w.canCountdown.Top(), w.PagePanel1.Top());
  EXPECT_EQ(w.canCountdown.Width(), w.PagePanel1.Width());
  EXPECT_EQ(w.canCountdown.Height(), w.PagePanel1.Height());

  // The box: black at 60 % around the centre, nothing at the corners, a white number.
  QImage image(w.canCountdown.Width(), w.canCountdown.Height(), QImage::Format_ARGB32);
  // On a transparent background, a pixel's alpha shows just what the paint handler put there.
  image.fill(Qt::transparent);
  {
    fw::Graphics g(&image, image.width(), image.height());
    w.canCountdown_Paint(g);
  }
  const int S = std::min(image.width(), image.height()) - 100;
  // The sample lies 20 pixels left of the centred square of side S, where the box is painted but
  // the number does not reach. An opacity of 60 % is 0.6 * 255 = 153.
  const QColor box = image.pixelColor(image.width() / 2 - S / 2 - 20, image.height() / 2);
  EXPECT_NEAR(box.alpha(), 153, 2);
  EXPECT_EQ(box.red(), 0);
  EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
  int white = 0;
  // Scans the centre row across the middle of the box. A lightness of 255 is pure white, which the
  // black box cannot give, so the counted pixels belong to the number.
  for (int x = image.width() / 2 - S / 4; x < image.width() / 2 + S / 4; ++x) {
    if (image.pixelColor(x, image.height() / 2).lightness() == 255) ++white;
  }
  EXPECT_GT(white, 5);
  // With sides of 100, S comes to 100 - 100 = 0, leaving no room for the box, so nothing may be
  // painted.
  QImage small(100, 100, QImage::Format_ARGB32);
  small.fill(Qt::transparent);
  {
    fw::Graphics g(&small, 100, 100);
    w.canCountdown_Paint(g);
  }
  EXPECT_EQ(small.pixelColor(50, 50).alpha(), 0);

  w.tmrCountdown.Fire();
  EXPECT_EQ(playerModule::intCurrentCountdown, 1);
  EXPECT_TRUE(w.canCountdown.Visible());
  // The second tick brings the count to its end: the overlay goes, the timer stops and playback
  // carries on from the 3 s where it was held.
  w.tmrCountdown.Fire();
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_EQ(w.tmrCountdown.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 3);

  // A start below 1 ends at its first tick.
  general::intMaxCountdown = 0;
  w.showCountdown("X");
  EXPECT_EQ(playerModule::intCurrentCountdown, 0);
  w.tmrCountdown.Fire();
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_TRUE(general::boolPlaying);
  // The start value is shared, so it is not left at 0 for the next count-in.
  general::intMaxCountdown = 3;
}

TEST_F(Transport, TransportCommandsCancelACountIn) {
  ASSERT_TRUE(tracks.loadRow(0, true));
  // This count-in starts from its own setting, 4, rather than from general::intMaxCountdown.
  playerModule::intCountdownPlay = 4;
  // Showing it again cancels it and stops playback.
  w.showCountdown("p");
  EXPECT_EQ(playerModule::intCurrentCountdown, 4);
  w.showCountdown("p");
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_FALSE(general::boolPlaying);
  // Play only cancels it; so does play-from-start.
  playerModule::playTrack();
  w.showCountdown("T");
  w.clickedPlay();
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_FALSE(general::boolPlaying);
  w.showCountdown("T");
  w.playStart();
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_FALSE(general::boolPlaying);
  // Next cancels it and cues the next track without playing it.
  playerModule::playTrack();
  w.showCountdown("L");
  // The count-in has already stopped playback, so Next sees a track that is not playing and
  // carries that state over to t1.
  w.clickedNext();
  EXPECT_FALSE(w.canCountdown.Visible());
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  EXPECT_FALSE(general::boolPlaying);

  // The "Loop Countdown" command with the switch off: a playing loop loops in the player.
  playerModule::boolCountdown = false;
  playerModule::playLoop(1, 2, 0);
  // Looping is switched off after the loop starts, so that finding it on afterwards can only be
  // the command's doing.
  playerModule::player->setLooping(false);
  general::toggleCountdown(w);
  EXPECT_TRUE(playerModule::player->Looping());
  // With the switch on it turns the player's looping off and leaves a count-in running.
  w.showCountdown("L");
  general::toggleCountdown(w);
  EXPECT_FALSE(playerModule::player->Looping());
  EXPECT_TRUE(w.canCountdown.Visible());
}

}  // namespace
