// The media-key listener over the real main window with a playlist of three
// tones: taps and holds of the fast-forward and rewind keys, play, next and
// previous on their release, the one flag both keys share, the log lines, the
// start the main window would make, and the key source fed by real key events.
#include "mainwindow/TransportWindow.h"

#include "app/modReusableMethods.h"
#include "mainwindow/MyMediaKeysMBS.h"
#include "platform/system/MediaKeySource.h"
#include "platform/system/SystemLog.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

QStringList gLog;
void logSink(const QString& line) { gLog << line; }

constexpr int kPress = 1, kRelease = 0;

class MediaKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    sys::SystemLog::setSink(&logSink);
    modReusableMethods::doDebug = 1;
  }
  void TearDown() override {
    modReusableMethods::doDebug = 0;
    sys::SystemLog::setSink(nullptr);
  }
  void key(int code, int state, int repeat = 0) {
    listener.receivedMediaKeyEvent(nullptr, code, 0, state, repeat);
  }
  MyMediaKeysMBS listener;
};

}  // namespace

TEST_F(MediaKeys, TapsChangeTheTrackOnReleaseHoldsJumpTwoSecondsPerRepeat) {
  TransportWindow tracks;
  ASSERT_TRUE(tracks.made().isEmpty()) << qPrintable(tracks.made());
  ASSERT_TRUE(tracks.loadRow(1, false));

  key(19, kPress);  // a tap of fast-forward: nothing on the press
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  key(19, kRelease);
  EXPECT_EQ(general::strCurrentPlayID, "t2");
  key(20, kPress);
  key(20, kRelease);  // rewind's tap: back
  EXPECT_EQ(general::strCurrentPlayID, "t1");

  // Held, paused: three repeats move 6 s, the release changes no track.
  general::boolPlaying = false;
  playerModule::player->setCurrentTime(1.0);
  key(19, kPress);
  for (int i = 0; i < 3; ++i) key(19, kPress, 1);
  EXPECT_NEAR(TransportWindow::position(), 7.0, 1e-6);
  EXPECT_TRUE(listener.boolDontJump);
  key(19, kRelease);
  EXPECT_FALSE(listener.boolDontJump);
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  // Near the end it stops at the track's length; rewind stops at 0.
  key(19, kPress, 1);
  key(19, kPress, 1);
  EXPECT_LE(TransportWindow::position(), general::intCurrentTime + 1e-6);
  for (int i = 0; i < 6; ++i) key(20, kPress, 1);
  EXPECT_NEAR(TransportWindow::position(), 0.0, 1e-6);
  // One flag for both keys: after fast-forward's repeats, rewind's release only clears it.
  key(20, kRelease);
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  key(20, kRelease);
  EXPECT_EQ(general::strCurrentPlayID, "t0");

  // Play, next and previous act once, on the release, however long they are held.
  key(17, kPress);
  key(17, kPress, 1);
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  key(17, kRelease);
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  key(18, kRelease);
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  const bool playing = general::boolPlaying;
  key(16, kPress);
  EXPECT_EQ(general::boolPlaying, playing);
  key(16, kRelease);
  EXPECT_NE(general::boolPlaying, playing);
  key(16, kRelease);
  EXPECT_EQ(general::boolPlaying, playing);
}

TEST_F(MediaKeys, WithNoTrackRepeatsMoveNothingButStillHoldTheNextRelease) {
  TransportWindow tracks;
  playerModule::unloadTrack();
  general::strCurrentPlayID.clear();
  key(20, kPress, 1);
  EXPECT_TRUE(listener.boolDontJump);
  key(20, kRelease);
  EXPECT_FALSE(playerModule::playerReady);
  EXPECT_TRUE(general::strCurrentPlayID.isEmpty());
}

TEST_F(MediaKeys, EveryPressAndReleaseIsLoggedUnderItsName) {
  const std::vector<std::pair<int, QString>> names = {
      {0, "SoundUp"},      {7, "Mute"},         {8, "UpArrow"},
      {13, "LaunchPanel"}, {15, "VideoMirror"}, {16, "Play"},
      {19, "Fast"},        {20, "Rewind"},      {23, "IlluminationToggle"},
      {24, "other: 24"},   {30, "other: 30"},   {-1, "other: -1"}};
  for (const auto& [code, name] : names) {
    // The line follows the key's action (whose own lines come first).
    gLog.clear();
    key(code, kPress);
    ASSERT_FALSE(gLog.isEmpty());
    EXPECT_EQ(gLog.last(), name) << code;
    key(code, kRelease);
    EXPECT_EQ(gLog.last(), name) << code;
    EXPECT_EQ(gLog.count(name), 2) << code;
  }
  modReusableMethods::doDebug = 0;
  gLog.clear();
  key(0, kPress);
  EXPECT_TRUE(gLog.isEmpty());
}

TEST_F(MediaKeys, TheMainWindowsStartMakesThisListenerWatchingTheThreeKeys) {
  MyMediaKeysMBS::install();
  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  w.startMediaKeys();
  auto* started = dynamic_cast<MyMediaKeysMBS*>(w.MediaKeys.get());
  ASSERT_NE(started, nullptr);
  EXPECT_TRUE(started->watching());
  for (int code : {19, 16, 20}) EXPECT_EQ(started->Keys(code), 2) << code;
  EXPECT_EQ(started->Keys(17), 0);
  EXPECT_EQ(started->Keys(18), 0);
  w.MediaKeys.reset();
  mediaKeys::setMaker({});
}

TEST(MediaKeySource, SpecialKeysOfTheWindowsAreReportedOnceAndTakenOnesKeptFromThem) {
  struct Seen {
    int code, state, repeat;
  };
  std::vector<Seen> seen;
  sys::MediaKeySource source([&](int code, int, int state, int repeat) {
    seen.push_back({code, state, repeat});
  });
  source.setTaken(16, true);
  QWidget window;
  window.show();
  QWindow* handle = window.windowHandle();
  ASSERT_NE(handle, nullptr);
  const auto send = [&](int qtKey, QEvent::Type type, bool autoRepeat = false) {
    QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), autoRepeat);
    return QCoreApplication::sendEvent(handle, &e);
  };
  send(Qt::Key_MediaNext, QEvent::KeyPress);
  EXPECT_TRUE(seen.empty());  // not watching yet
  source.start();
  send(Qt::Key_MediaTogglePlayPause, QEvent::KeyPress);
  send(Qt::Key_AudioForward, QEvent::KeyPress, true);
  send(Qt::Key_AudioForward, QEvent::KeyRelease);
  send(Qt::Key_A, QEvent::KeyPress);  // not a special key
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].code, 16);
  EXPECT_EQ(seen[0].state, 1);
  EXPECT_EQ(seen[1].code, 19);
  EXPECT_EQ(seen[1].repeat, 1);
  EXPECT_EQ(seen[2].state, 0);
  for (const auto& [qtKey, code] : std::vector<std::pair<int, int>>{{Qt::Key_VolumeUp, 0},
                                                                    {Qt::Key_VolumeMute, 7},
                                                                    {Qt::Key_MediaPrevious, 18},
                                                                    {Qt::Key_AudioRewind, 20},
                                                                    {Qt::Key_Space, -1}}) {
    EXPECT_EQ(sys::MediaKeySource::codeForQtKey(qtKey), code) << qtKey;
  }
  source.stop();
  send(Qt::Key_MediaNext, QEvent::KeyPress);
  EXPECT_EQ(seen.size(), 3u);
}
