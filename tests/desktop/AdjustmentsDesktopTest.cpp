// The loaded track's adjustments under real X input. In the main window with a generated
// playlist, played to the offline output (the position moves only as the test renders):
// Space plays and pauses, "." and "," jump by the stored jump seconds, the arrows move to
// the previous and next track, a loop marked and started on the sidebar's loop panel
// wraps playback, and tempo typed into the sidebar's value box is what the player plays.
// The built program: the tempo typed and a semitone key reach the closing save, and after
// a restart the track's changed settings are back in the sidebar.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/general.h"
#include "app/modPrefs.h"
#include "app/shortcutTable.h"
#include "app/trackFields.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/media/AUPlayerMBS.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <vector>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using desktop::sidebarEvents;

constexpr double kSeconds = 8;

double position() { return playerModule::player ? playerModule::player->CurrentTime() : -1; }

// Plays `seconds` of output through the player (the offline output), as a device would
// pull it, in slices of 512 frames.
void render(double seconds) {
  const int rate = 44100;
  std::vector<float> buffer(512 * 2);
  for (int done = 0; done < static_cast<int>(seconds * rate); done += 512)
    playerModule::player->renderOffline(buffer.data(), 512);
}

// A point of the sidebar, on the screen.
QPoint sidebarPoint(frmNewMain& w, int x, int y) {
  return desktop::globalPos(w.SettingsSidebar.widget(), QPoint(x, y));
}
// The centre of a control of the sidebar's design, on the screen.
QPoint sidebarCentre(frmNewMain& w, const fw::design::Place& place) {
  const QPoint centre = place.bounds.toQRect().center();
  return sidebarPoint(w, centre.x(), centre.y());
}

}  // namespace

TEST(AdjustmentsDesktop, KeysLoopPanelAndTypedTempoInTheWindow) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  qputenv("CANTAVO_AUDIO", "offline");
  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(w.widget()));
  // Tall enough for the first loop panel to show.
  desktop::xdo({"windowsize", "--sync", QString::number(w.widget()->winId()), "1016", "1000"});
  ASSERT_TRUE(desktop::waitUntil([&] { return w.widget()->height() == 1000; }));
  QTemporaryDir dir;
  const QString package = dir.filePath("list.cvpp");
  QDir().mkpath(package + "/Media");
  general::currentPlaylistFile = fw::FolderItem(package + "/index.xml");
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  fw::Dictionary& dic = *general::currentPlaylistDic;
  fw::ListBox& list = w.lstNewPlaylist;
  list.DeleteAllRows();
  using trackFields::Field;
  for (int i = 0; i < 3; ++i) {
    const QString id = QStringLiteral("t%1").arg(i);
    ASSERT_EQ(fixtures::makeTone(package + "/Media/" + id + ".wav", kSeconds, 220 + 110 * i), "");
    dic.setValue(id, QStringLiteral("Track %1").arg(i));
    const std::pair<Field, const char*> entries[] = {{Field::bookmark, ""},
                                                     {Field::artist, ""},
                                                     {Field::album, ""},
                                                     {Field::volume, "50%"},
                                                     {Field::tempo, "100%"},
                                                     {Field::semi, "0"},
                                                     {Field::cent, "0"},
                                                     {Field::balance, "50%"},
                                                     {Field::bass, "1200,1200,1200,1200,1200"},
                                                     {Field::treble, "1200,1200,1200,1200,1200"}};
    for (const auto& [field, value] : entries)
      dic.setValue(trackFields::trackKey(id, field), QString::fromLatin1(value));
    dic.setValue(trackFields::trackKey(id, Field::path), id + ".wav");
    for (int l = 0; l < 5; ++l) {
      using trackFields::LoopPart;
      dic.setValue(trackFields::trackKey(id, trackFields::loopField(l, LoopPart::in)), "-1");
      dic.setValue(trackFields::trackKey(id, trackFields::loopField(l, LoopPart::out)), "-1");
    }
    list.AddRow(QStringLiteral("Track %1").arg(i));
    list.setCellTag(list.LastIndex(), 0, id);
    const char* cells[] = {"50%", "100%", "0", "0", "50%"};
    for (int c = 0; c < 5; ++c) list.setCell(list.LastIndex(), 6 + c, cells[c]);
  }
  playerModule::intJump = 3;  // the stored jump seconds
  // The keys as a fresh preference store has them (the application object sets them).
  for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  general::boolDirty = false;
  list.setListIndex(0);
  list.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return list.widget()->hasFocus(); }));

  // Space plays (loading the selected first row) and pauses.
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([] { return general::boolPlaying; }));
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([] { return !general::boolPlaying; }));

  // "." and "," jump by the stored seconds.
  ASSERT_DOUBLE_EQ(position(), 0);
  desktop::key("period");
  EXPECT_TRUE(desktop::waitUntil([] { return position() == 3.0; }));
  desktop::key("period");
  EXPECT_TRUE(desktop::waitUntil([] { return position() == 6.0; }));
  desktop::key("comma");
  EXPECT_TRUE(desktop::waitUntil([] { return position() == 3.0; }));

  // The arrows: the next track, then (at its start) the one before.
  desktop::key("Right");
  EXPECT_TRUE(desktop::waitUntil([] { return general::strCurrentPlayID == "t1"; }));
  desktop::key("Left");
  EXPECT_TRUE(desktop::waitUntil([] { return general::strCurrentPlayID == "t0"; }));

  // Loop 1 marked on its panel at 3 s and 6 s, then played: it wraps.
  const settingsPaneDesign::LoopPanel& panel = settingsPaneDesign::loopPanels[0];
  desktop::key("period");
  ASSERT_TRUE(desktop::waitUntil([] { return position() == 3.0; }));
  desktop::click(sidebarCentre(w, panel.butMarkIn.place));
  const QString inKey =
      trackFields::trackKey("t0", trackFields::loopField(0, trackFields::LoopPart::in));
  const QString outKey =
      trackFields::trackKey("t0", trackFields::loopField(0, trackFields::LoopPart::out));
  ASSERT_TRUE(desktop::waitUntil([&] { return dic.Value(inKey).toDouble() == 3.0; }));
  desktop::key("period");
  ASSERT_TRUE(desktop::waitUntil([] { return position() == 6.0; }));
  desktop::click(sidebarCentre(w, panel.butMarkOut.place));
  ASSERT_TRUE(desktop::waitUntil([&] { return dic.Value(outKey).toDouble() == 6.0; }));
  desktop::click(sidebarCentre(w, panel.buttonPlayLoop.place));
  ASSERT_TRUE(desktop::waitUntil([] { return general::boolPlaying; }));
  EXPECT_DOUBLE_EQ(position(), 3.0);
  desktop::screenshot(w.widget(), "adjustments-loop-playing");
  render(4.0);  // one second past the out edge
  EXPECT_GE(position(), 3.0);
  EXPECT_LT(position(), 6.0);

  // Tempo typed into its value box: 150 % on the sidebar, the row, the entry and the
  // player, which then goes through the track half as fast again.
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([] { return !general::boolPlaying; }));
  playerModule::player->setLooping(false);
  desktop::click(sidebarCentre(w, settingsPaneDesign::selectTempo.place));
  desktop::key("ctrl+a");
  desktop::type("150");
  desktop::key("Return");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.SettingsSidebar.tempoValue() == 150; }));
  EXPECT_EQ(playerModule::intTempo, 150);
  EXPECT_EQ(list.Cell(0, 7), "150%");
  EXPECT_EQ(dic.Value(trackFields::trackKey("t0", Field::tempo)).toLongLong(), 150);
  EXPECT_TRUE(general::boolDirty);
  EXPECT_DOUBLE_EQ(playerModule::player->TimeRate(), 1.5);
  // Return in the box committed the value and played nothing.
  EXPECT_FALSE(general::boolPlaying);
  playerModule::player->setCurrentTime(1.0);
  playerModule::playTrack();
  render(2.0);
  EXPECT_NEAR(position(), 4.0, 0.05);
  desktop::screenshot(w.widget(), "adjustments-tempo-typed");

  playerModule::unloadTrack();
  general::boolDirty = false;  // this playlist lives in memory only: nothing to save
  w.Close();
}

namespace {

// Long tracks: a loaded track plays on, and the sidebar shows, for the whole test (the
// last row's end unloads it and hides the sidebar, however loaded the machine is).
QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone " + id, "00:03:00.000"); }

}  // namespace

TEST(AdjustmentsDesktop, ChangedSettingsReachTheSaveAndComeBackAfterARestart) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package =
      fixtures::writeOnePlaylistLibrary(data, "Practice", {trackXml("t1"), trackXml("t2")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0, 220), "");
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t2.wav", 180.0, 330), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");

  const auto open = [&](desktop::Program& program, desktop::ProgramWindow& w) {
    return program.start() && w.waitForReady(program, 2);
  };
  // The second row, double-clicked; its settings filled in whole.
  const auto loadSecond = [&](desktop::Program& program, const desktop::ProgramWindow& w) {
    const qsizetype mark = program.output().size();
    desktop::doubleClick(w.trackRow(1));
    return desktop::waitUntil([&] { return desktop::settingsFilled(program.output(), mark); },
                              60000);
  };

  // The first run's log from its last load on, shown when its save lacks a value.
  QString firstEvents;
  {
    desktop::Program program(data);
    desktop::ProgramWindow w;
    ASSERT_TRUE(open(program, w)) << qPrintable(program.output());
    ASSERT_TRUE(loadSecond(program, w)) << qPrintable(program.output());
    // The sidebar the load opened, laid out and painted before the pointer acts on it.
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "adjustments-loaded-before-tempo");
    const QPoint tempo = settingsPaneDesign::selectTempo.place.bounds.toQRect().center();
    desktop::click(w.sidebar(tempo.x(), tempo.y()));
    desktop::key("ctrl+a");
    desktop::type("150");
    desktop::key("Return");
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return program.output().contains("Settings sidebar: tempoChanged 150"); }, 60000))
        << qPrintable(program.output());
    // Return left the focus on the track list: "=" raises the semitones, "9" lowers the
    // cents.
    desktop::key("equal");
    desktop::key("9");
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return program.output().contains("Settings sidebar: centChanged -1"); }, 60000))
        << qPrintable(program.output());
    desktop::screenshotOf(w.xid(), "adjustments-before-close");
    ASSERT_TRUE(desktop::requestClose(w.xid()));
    const int code = program.waitForExit(60000);
    if (code != 0) {
      for (const QString& id : program.windows())
        desktop::screenshotOf(id.toULongLong(), "adjustments-close-" + id);
    }
    ASSERT_EQ(code, 0) << qPrintable(program.output());
    const QString log = program.output();
    firstEvents = log.mid(std::max<qsizetype>(0, log.lastIndexOf("Loading track")));
  }
  QFile saved(package + "/index.xml");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(saved.readAll());
  const QRegularExpression second("<track id=\"t2\"[^>]*>");
  const QString t2 = second.match(xml).captured(0);
  // Written back as numbers; a read takes the leading number either way.
  EXPECT_TRUE(t2.contains(QRegularExpression("tempo=\"150%?\"")))
      << qPrintable(t2 + "\n" + firstEvents);
  EXPECT_TRUE(t2.contains(QRegularExpression("semi=\"\\+?1\""))) << qPrintable(t2);
  EXPECT_TRUE(t2.contains("cent=\"-1\"")) << qPrintable(t2 + "\n" + firstEvents);
  const QString t1 = QRegularExpression("<track id=\"t1\"[^>]*>").match(xml).captured(0);
  EXPECT_TRUE(t1.contains("tempo=\"100%\"")) << qPrintable(t1);

  {
    desktop::Program program(data);
    desktop::ProgramWindow w;
    ASSERT_TRUE(open(program, w)) << qPrintable(program.output());
    const QImage before = desktop::grabOf(w.xid());
    ASSERT_TRUE(loadSecond(program, w)) << qPrintable(program.output());
    const QStringList events = sidebarEvents(program.output(), 0);
    EXPECT_TRUE(events.contains("tempoChanged 150")) << qPrintable(events.join(" / "));
    EXPECT_TRUE(events.contains("pitchChanged 1")) << qPrintable(events.join(" / "));
    EXPECT_TRUE(events.contains("centChanged -1")) << qPrintable(events.join(" / "));
    const QRect tempoBox = settingsPaneDesign::selectTempo.place.bounds.toQRect();
    desktop::waitForChange(
        w.xid(), QRect(w.inWindow(w.sidebar(tempoBox.left(), tempoBox.top())), tempoBox.size()),
        before);
    desktop::screenshotOf(w.xid(), "adjustments-after-restart");
    ASSERT_TRUE(desktop::requestClose(w.xid()));
    EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  }
}
