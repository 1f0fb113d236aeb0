// The main window's menu shortcuts under real X input, on the US and on a German
// keyboard layout: one key of each family acts alike on both. Space (the window's key
// table) plays and pauses; Alt and Ctrl with a digit mark loop 1's edges, Shift with the
// digit plays the loop and Ctrl+Alt with it clears the loop; Ctrl+= pans right (Shift+0
// on German types "="), Ctrl+R resets the balance. Then the built program on the German
// layout: a plain digit, Ctrl+=, Ctrl+R and Alt with a digit act, and the cents and the
// loop's edge reach the closing save.
//
// Digit keys are pressed by X key code (xdotool takes a number as one): 10 is the "1"
// key, 19 the "0" key, 21 the US "=" key.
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

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

namespace {

double position() { return playerModule::player ? playerModule::player->CurrentTime() : -1; }

struct Layout {
  const char* name;
  const char* ctrlEquals;  // the press that is Ctrl+= on the layout
};

}  // namespace

TEST(MenuKeysDesktop, OneShortcutOfEachFamilyActsOnTheUsAndTheGermanLayout) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  qputenv("CANTAVO_AUDIO", "offline");
  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(w.widget()));
  QTemporaryDir dir;
  const QString package = dir.filePath("list.cvpp");
  QDir().mkpath(package + "/Media");
  general::currentPlaylistFile = fw::FolderItem(package + "/index.xml");
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  fw::Dictionary& dic = *general::currentPlaylistDic;
  fw::ListBox& list = w.lstNewPlaylist;
  list.DeleteAllRows();
  using trackFields::Field;
  const QString id = QStringLiteral("t0");
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t0.wav", 8, 330), "");
  dic.setValue(id, QStringLiteral("Track 0"));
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
  dic.setValue(trackFields::trackKey(id, Field::path), QStringLiteral("t0.wav"));
  using trackFields::LoopPart;
  const QString inKey = trackFields::trackKey(id, trackFields::loopField(0, LoopPart::in));
  const QString outKey = trackFields::trackKey(id, trackFields::loopField(0, LoopPart::out));
  for (int l = 0; l < 5; ++l) {
    dic.setValue(trackFields::trackKey(id, trackFields::loopField(l, LoopPart::in)), "-1");
    dic.setValue(trackFields::trackKey(id, trackFields::loopField(l, LoopPart::out)), "-1");
  }
  list.AddRow(QStringLiteral("Track 0"));
  list.setCellTag(list.LastIndex(), 0, id);
  const char* cells[] = {"50%", "100%", "0", "0", "50%"};
  for (int c = 0; c < 5; ++c) list.setCell(list.LastIndex(), 6 + c, cells[c]);
  playerModule::intJump = 3;
  for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  general::boolDirty = false;
  list.setListIndex(0);
  list.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return list.widget()->hasFocus(); }));

  for (const Layout& layout : {Layout{"us", "ctrl+21"}, Layout{"de", "ctrl+shift+19"}}) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(desktop::setKeyboardLayout(QString::fromLatin1(layout.name)));
    // A plain key of the window's table: Space plays and pauses.
    desktop::key("space");
    ASSERT_TRUE(desktop::waitUntil([] { return general::boolPlaying; }));
    desktop::key("space");
    ASSERT_TRUE(desktop::waitUntil([] { return !general::boolPlaying; }));
    playerModule::player->setCurrentTime(2.0);
    // Alt+1 marks loop 1's in edge, Ctrl+1 its out edge, at the position.
    desktop::key("alt+10");
    ASSERT_TRUE(desktop::waitUntil([&] { return dic.Value(inKey).toDouble() == 2.0; }));
    playerModule::player->setCurrentTime(5.0);
    desktop::key("ctrl+10");
    ASSERT_TRUE(desktop::waitUntil([&] { return dic.Value(outKey).toDouble() == 5.0; }));
    // Shift+1 ("!" on both layouts) plays loop 1 from its in edge.
    desktop::key("shift+10");
    ASSERT_TRUE(desktop::waitUntil([] { return general::boolPlaying; }));
    EXPECT_DOUBLE_EQ(position(), 2.0);
    desktop::screenshot(w.widget(), QStringLiteral("menu-keys-loop-%1").arg(layout.name));
    desktop::key("space");
    ASSERT_TRUE(desktop::waitUntil([] { return !general::boolPlaying; }));
    // Ctrl+Alt+1 clears the loop.
    desktop::key("ctrl+alt+10");
    ASSERT_TRUE(desktop::waitUntil([&] { return dic.Value(inKey).toDouble() == -1.0; }));
    // Ctrl+= pans right; Ctrl+R resets the balance.
    desktop::key(QString::fromLatin1(layout.ctrlEquals));
    ASSERT_TRUE(desktop::waitUntil([&] { return w.SettingsSidebar.BalanceValue() == 51; }));
    desktop::key("ctrl+r");
    ASSERT_TRUE(desktop::waitUntil([&] { return w.SettingsSidebar.BalanceValue() == 50; }));
  }
  desktop::setKeyboardLayout(QStringLiteral("us"));

  playerModule::unloadTrack();
  general::boolDirty = false;  // this playlist lives in memory only: nothing to save
  w.Close();
}

namespace {

// A long track: it plays on for the whole test (its end would unload it).
QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone " + id, "00:03:00.000"); }

}  // namespace

TEST(MenuKeysDesktop, TheBuiltProgramTakesTheShortcutsOnAGermanLayout) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(data, "Practice", {trackXml("t1")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0, 220), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  ASSERT_TRUE(desktop::setKeyboardLayout(QStringLiteral("de")));

  desktop::Program program(data);
  desktop::ProgramWindow w;
  ASSERT_TRUE(program.start() && w.waitForReady(program, 1)) << qPrintable(program.output());
  // The sidebar's lines of the log after `from`.
  const auto logged = [&](qsizetype from, const QString& line) {
    return desktop::waitUntil(
        [&] { return program.output().mid(from).contains("Settings sidebar: " + line); }, 60000);
  };
  qsizetype mark = program.output().size();
  desktop::doubleClick(w.trackRow(0));  // loads the track
  ASSERT_TRUE(
      desktop::waitUntil([&] { return desktop::settingsFilled(program.output(), mark); }, 60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  // A plain digit of the window's table: "9" lowers the cents.
  mark = program.output().size();
  desktop::key("18");
  ASSERT_TRUE(logged(mark, "centChanged -1")) << qPrintable(program.output());
  // Ctrl+= is Ctrl+Shift+0 on German; Ctrl+R resets the balance.
  mark = program.output().size();
  desktop::key("ctrl+shift+19");
  ASSERT_TRUE(logged(mark, "balanceChanged 51")) << qPrintable(program.output());
  desktop::screenshotOf(w.xid(), "menu-keys-program-de");
  mark = program.output().size();
  desktop::key("ctrl+r");
  ASSERT_TRUE(logged(mark, "balanceChanged 50")) << qPrintable(program.output());
  // Alt with the "1" key marks loop 1's in edge at the playing position.
  desktop::key("alt+10");
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  ASSERT_EQ(program.waitForExit(60000), 0) << qPrintable(program.output());
  desktop::setKeyboardLayout(QStringLiteral("us"));

  QFile saved(package + "/index.xml");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString t1 = QRegularExpression("<track id=\"t1\"[^>]*>")
                         .match(QString::fromUtf8(saved.readAll()))
                         .captured(0);
  EXPECT_TRUE(t1.contains("cent=\"-1\"")) << qPrintable(t1);
  EXPECT_TRUE(t1.contains(QRegularExpression("balance=\"50%?\""))) << qPrintable(t1);
  EXPECT_FALSE(t1.contains("loop1in=\"-1\"")) << qPrintable(t1);  // marked where it played
}
