// The equaliser presets on a real display: the built program's preset
// dropdown under real X input (a built-in chosen, two presets made by typing
// their names, one renamed and one deleted in the Edit Preset List dialog),
// what the preferences keep across a restart; and the two dialogs' layout in
// the light and the dark palette.
#include "Desktop.h"
#include "Fixtures.h"

#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/modPrefs.h"
#include "platform/framework/Database.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"
#include "sidebar/frmAddPreset.h"
#include "sidebar/frmPresets.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

namespace {

const QString kRock = "1650,1550,1450,1300,1200,1180,1300,1450,1550,1650";
const QString kJazz = "1600,1460,1280,1350,950,950,1200,1300,1450,1500";

QMap<QString, int> geometryOf(const QString& window) { return desktop::windowGeometry(window); }

QString trackXml(const QString& id) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"Tone\" " +
              "time=\"00:03:00.000\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" " +
              "tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" " +
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// The stored presets as the program left them in its preferences.
QString storedPresets(const QString& prefs) {
  fw::Database db;
  db.setDatabaseFile(prefs);
  if (!db.Connect()) return "<no store>";
  const fw::RecordSet rs = db.SQLSelect("SELECT Value FROM Prefs WHERE Tag = 'eqpresets'");
  return rs.empty() ? "<none>" : rs.rows[0][0].toString();
}

// The built program with one track loaded, its window focused.
struct Running {
  desktop::Program program;
  QString window;
  QMap<QString, int> g;

  explicit Running(const QString& data) : program(data) {}

  bool start() {
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    if (!program.start()) return false;
    if (!desktop::waitUntil(
            [&] {
              const QStringList w = program.windows();
              return w.size() == 1 && geometryOf(w[0])["WIDTH"] >= 1016;
            },
            30000))
      return false;
    desktop::settle(500);
    window = program.windows().value(0);
    g = desktop::mainContentGeometry(window);
    desktop::xdo({"windowfocus", "--sync", window});
    // The sidebar shows once a track is loaded.
    const qsizetype mark = program.output().size();
    // (a long track: it plays on, and the sidebar shows, for the whole test)
    desktop::doubleClick(QPoint(g["X"] + 900, g["Y"] + 43 + 23 + 9));
    const bool loaded = desktop::waitUntil(
        [&] { return program.output().mid(mark).count("Settings sidebar: eqChanged") >= 10; },
        20000);
    desktop::settle(500);
    desktop::screenshotOf(window.toULongLong(), "presets-program-loaded");
    return loaded;
  }
  // Where a dialog of that size lies: centred over the main window.
  QPoint dialogAt(int width, int height) const {
    return QPoint(g["X"] + (g["WIDTH"] - width) / 2, g["Y"] + (g["HEIGHT"] - height) / 2);
  }
  // A point of the sidebar, which lies at the window's left, 41 below its top.
  QPoint at(int x, int y) const { return QPoint(g["X"] + x, g["Y"] + 41 + y); }
  // Opens the preset dropdown, waits for its menu, screenshots it and chooses
  // its `item`-th choosable item (1 the first; separators are skipped) with
  // the keyboard. True once the menu has gone.
  bool choose(int item, const QString& screen) {
    const QStringList before = program.windows();
    desktop::click(at(16 + 60, 352 + 10));
    QString popup;
    if (!desktop::waitUntil(
            [&] {
              for (const QString& w : program.windows())
                if (!before.contains(w)) popup = w;
              return !popup.isEmpty();
            },
            20000)) {
      desktop::screenshotOf(window.toULongLong(), screen + "-failed");
      return false;
    }
    desktop::settle(200);
    desktop::screenshotOf(popup.toULongLong(), screen);
    for (int k = 0; k < item; ++k) desktop::key("Down");
    desktop::key("Return");
    return desktop::waitUntil([&] { return !program.windows().contains(popup); }, 20000);
  }
  bool waitForBands(const QString& bands) {
    return desktop::waitUntil(
        [&] { return program.output().contains("Settings sidebar: eqChanged " + bands); }, 20000);
  }
  // Makes a preset of the present bands through the dialog, typing its name.
  bool makePreset(const QString& name, const QString& screen) {
    if (!choose(1, screen + "-menu")) return false;
    const qulonglong dialog = program.waitForWindow("^Make Preset$", 20000);
    if (dialog == 0) return false;
    desktop::settle(300);
    desktop::click(dialogAt(363, 108) + QPoint(20 + 150, 34 + 11));
    desktop::type(name);
    desktop::settle(200);
    desktop::screenshotOf(dialog, screen);
    desktop::key("Return");
    return desktop::waitUntil([&] { return program.windows().size() == 1; }, 20000);
  }
};

}  // namespace

TEST(PresetsDesktop, ChooseMakeRenameDeleteAndRestart) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString library = data + "/Cantavo 2/Library";
  ASSERT_TRUE(fixtures::writeFile(
      library + "/playlist.cvpp/index.xml",
      ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" name=\"Practice\" "
       "columns=\"18,200\">\n" +
       trackXml("t1") + "\n</playlist>\n")
          .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  QDir().mkpath(library + "/playlist.cvpp/Media");
  ASSERT_EQ(fixtures::makeTone(library + "/playlist.cvpp/Media/t1.wav", 180.0), "");
  const QString prefs = data + "/Cantavo 2/prefs";
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", fw::FolderItem(prefs), QString()));
  modPrefs::closePrefsDB();

  {
    Running run(data);
    ASSERT_TRUE(run.start()) << qPrintable(run.program.output());

    // A built-in: "Rock" is the 17th choice (3 commands, then the built-ins).
    ASSERT_TRUE(run.choose(3 + 14, "presets-menu-builtins"));
    ASSERT_TRUE(run.waitForBands(kRock)) << qPrintable(run.program.output());

    ASSERT_TRUE(run.makePreset("My Mix", "presets-make-preset-typed"))
        << qPrintable(run.program.output());
    ASSERT_TRUE(desktop::waitUntil([&] { return storedPresets(prefs) == "My Mix#,#" + kRock; }))
        << qPrintable(storedPresets(prefs));
    ASSERT_TRUE(run.choose(3 + 1 + 8, "presets-menu-with-user-row"));  // "Jazz"
    ASSERT_TRUE(run.waitForBands(kJazz)) << qPrintable(run.program.output());
    ASSERT_TRUE(run.makePreset("Second", "presets-make-preset-second"));
    ASSERT_TRUE(desktop::waitUntil([&] {
      return storedPresets(prefs) == "My Mix#,#" + kRock + "#~#Second#,#" + kJazz;
    })) << qPrintable(storedPresets(prefs));

    // Edit Preset List: delete "My Mix", rename "Second".
    ASSERT_TRUE(run.choose(2, "presets-menu-two-user-rows"));
    const qulonglong dialog = run.program.waitForWindow("^Edit Preset List$", 20000);
    ASSERT_NE(dialog, 0u);
    desktop::settle(300);
    const QPoint d = run.dialogAt(323, 234);
    const auto in = [&](int x, int y) { return d + QPoint(x, y); };
    desktop::screenshotOf(dialog, "presets-edit-list-opened");
    desktop::click(in(20 + 60, 14 + 8));    // the first row
    desktop::click(in(223 + 40, 46 + 10));  // Delete
    desktop::settle(200);
    desktop::click(in(20 + 60, 14 + 8));    // now "Second"
    desktop::click(in(223 + 40, 14 + 10));  // Edit...
    desktop::settle(300);
    desktop::key("ctrl+a");
    desktop::type("Renamed");
    desktop::settle(200);
    desktop::screenshotOf(dialog, "presets-edit-list-renaming");
    desktop::key("Return");
    desktop::settle(300);
    desktop::screenshotOf(dialog, "presets-edit-list-edited");
    desktop::click(in(223 + 40, 194 + 10));  // Done
    ASSERT_TRUE(desktop::waitUntil([&] { return storedPresets(prefs) == "Renamed#,#" + kJazz; }))
        << qPrintable(storedPresets(prefs));

    ASSERT_TRUE(desktop::requestClose(run.window.toULongLong()));
    EXPECT_EQ(run.program.waitForExit(), 0) << qPrintable(run.program.output());
  }
  EXPECT_EQ(storedPresets(prefs), "Renamed#,#" + kJazz);

  {
    // A new start finds the user's preset as it was left.
    Running run(data);
    ASSERT_TRUE(run.start()) << qPrintable(run.program.output());
    ASSERT_TRUE(run.choose(3 + 1 + 7, "presets-menu-after-restart"));  // "Flat"
    ASSERT_TRUE(run.waitForBands("1200,1200,1200,1200,1200,1200,1200,1200,1200,1200"));
    ASSERT_TRUE(run.choose(4, "presets-menu-after-restart-user"));  // "Renamed"
    ASSERT_TRUE(run.waitForBands(kJazz)) << qPrintable(run.program.output());
    EXPECT_EQ(storedPresets(prefs), "Renamed#,#" + kJazz);
    ASSERT_TRUE(desktop::requestClose(run.window.toULongLong()));
    EXPECT_EQ(run.program.waitForExit(), 0) << qPrintable(run.program.output());
  }
}

// Both dialogs as a user sees them, in the light and the dark palette.
TEST(PresetsLooks, DialogsInBothPalettes) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  general::populateEQPrefs();
  general::arrayEQPresets.push_back({"My Mix", kRock});
  general::arrayEQPresets.push_back({"Ünïcødé 🎹 & more", kJazz});
  general::arrayEQPresets.push_back({"-", kJazz});
  for (const bool dark : {false, true}) {
    fw::followAppearance(dark);
    const QString palette = dark ? "dark" : "light";
    {
      frmAddPreset& make = frmAddPreset::instance();
      make.TextField1().setText("Practice take");
      ASSERT_TRUE(desktop::showActive(make.widget()));
      desktop::settle(300);
      const QImage shot = desktop::screenshot(make.widget(), "presets-make-preset-" + palette);
      EXPECT_EQ(shot.width(), 363);
      EXPECT_EQ(shot.height(), 108);
      make.Close();
    }
    {
      frmPresets& edit = frmPresets::instance();
      ASSERT_EQ(edit.lstPresets().RowCount(), 3);
      edit.lstPresets().setListIndex(1);
      ASSERT_TRUE(desktop::showActive(edit.widget()));
      desktop::settle(300);
      const QImage shot = desktop::screenshot(edit.widget(), "presets-edit-list-" + palette);
      EXPECT_EQ(shot.width(), 323);
      EXPECT_EQ(shot.height(), 234);
      edit.Close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  fw::followAppearance(false);
  general::arrayEQPresets.clear();
}
