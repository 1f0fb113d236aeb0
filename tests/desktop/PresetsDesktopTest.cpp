// The equaliser presets on a real display: the built program's preset
// dropdown under real X input (a built-in chosen, two presets made by typing
// their names, one renamed and one deleted in the Edit Preset List dialog),
// what the preferences keep across a restart; and the two dialogs' layout in
// the light and the dark palette.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/modPrefs.h"
#include "platform/framework/Database.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"
#include "sidebar/frmAddPreset.h"
#include "sidebar/frmPresets.h"
#include "sidebar/presetDialogsDesign.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

namespace {

const QString kRock = "1650,1550,1450,1300,1200,1180,1300,1450,1550,1650";
const QString kJazz = "1600,1460,1280,1350,950,950,1200,1300,1450,1500";

QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone", "00:03:00.000"); }

// The stored presets as the program left them in its preferences.
QString storedPresets(const QString& prefs) {
  fw::Database db;
  db.setDatabaseFile(prefs);
  if (!db.Connect()) return "<no store>";
  const fw::RecordSet rs = db.SQLSelect("SELECT Value FROM Prefs WHERE Tag = 'eqpresets'");
  return rs.empty() ? "<none>" : rs.rows[0][0].toString();
}

// Where the program puts a dialog of width × height: centred over the main
// window's content; its top left corner on the screen.
QPoint dialogPlace(const desktop::ProgramWindow& main, int width, int height) {
  const QRect c = main.content();
  return QPoint(static_cast<int>(std::trunc(c.left() + c.width() / 2.0 - width / 2.0)),
                static_cast<int>(std::trunc(c.top() + c.height() / 2.0 - height / 2.0)));
}

// A point of a dialog's control, `offset` from its top left corner.
QPoint inDialog(QPoint dialog, const fw::design::Place& place, QPoint offset) {
  return dialog + QPoint(place.bounds.left, place.bounds.top) + offset;
}

// The built program with one track loaded, its window focused.
struct Running {
  desktop::Program program;
  desktop::ProgramWindow w;

  explicit Running(const QString& data) : program(data) {}

  bool start() {
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    if (!program.start() || !w.waitForReady(program, 1)) return false;
    // The sidebar shows once a track is loaded; the bands come last.
    const qsizetype mark = program.output().size();
    const QImage before = desktop::grabOf(w.xid());
    // (a long track: it plays on, and the sidebar shows, for the whole test)
    desktop::doubleClick(w.trackRow(0));
    const bool loaded = desktop::waitUntil(
        [&] { return program.output().mid(mark).count("Settings sidebar: eqChanged") >= 10; },
        60000);
    const QPoint dropdown = dropdownAt(0, 0);
    desktop::waitForChange(
        w.xid(), QRect(w.inWindow(w.sidebar(dropdown.x(), dropdown.y())), QSize(100, 16)), before);
    desktop::screenshotOf(w.xid(), "presets-program-loaded");
    return loaded;
  }
  // A point of the preset dropdown (its own coordinates) in the sidebar.
  static QPoint dropdownAt(int x, int y) {
    const fw::design::Rect& r = settingsPaneDesign::presetDropdown.place.bounds;
    return QPoint(r.left + x, r.top + y);
  }
  // Opens the preset dropdown, waits for its menu, screenshots it and chooses
  // its `item`-th choosable item (1 the first; separators are skipped) with
  // the keyboard. True once the menu has gone.
  bool choose(int item, const QString& screen) {
    const QStringList before = program.windows();
    const QPoint at = dropdownAt(60, 10);
    desktop::click(w.sidebar(at.x(), at.y()));
    QString popup;
    if (!desktop::waitUntil(
            [&] {
              for (const QString& id : program.windows())
                if (!before.contains(id)) popup = id;
              return !popup.isEmpty();
            },
            60000)) {
      desktop::screenshotOf(w.xid(), screen + "-failed");
      return false;
    }
    // The menu takes the keys from its opening on; the wait is for the shot.
    if (!desktop::waitForHandled(popup.toULongLong())) return false;
    desktop::screenshotOf(popup.toULongLong(), screen);
    for (int k = 0; k < item; ++k) desktop::key("Down");
    desktop::key("Return");
    return desktop::waitUntil([&] { return !program.windows().contains(popup); }, 60000);
  }
  bool waitForBands(const QString& bands) {
    return desktop::waitUntil(
        [&] { return program.output().contains("Settings sidebar: eqChanged " + bands); }, 60000);
  }
  // Makes a preset of the present bands through the dialog, typing its name.
  bool makePreset(const QString& name, const QString& screen) {
    if (!choose(1, screen + "-menu")) return false;
    const qulonglong dialog = program.waitForWindow("^Make Preset$", 60000);
    if (dialog == 0) return false;
    const auto& design = presetDialogsDesign::kAddPreset;
    const QPoint place = dialogPlace(w, design.width, design.height);
    const auto& field = design.TextField1.place;
    desktop::click(inDialog(place, field, QPoint(150, 11)));
    // The dialog as the screen shows it (the root window's pixels).
    const QImage empty = desktop::grabOf(0);
    desktop::type(name);
    desktop::waitForChange(0, field.bounds.toQRect().translated(place), empty);
    desktop::screenshotOf(dialog, screen);
    desktop::key("Return");
    return desktop::waitUntil([&] { return program.windows().size() == 1; }, 60000);
  }
};

}  // namespace

TEST(PresetsDesktop, ChooseMakeRenameDeleteAndRestart) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(data, "Practice", {trackXml("t1")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0), "");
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
    // Stored before the dialog's window went (makePreset waited for that).
    ASSERT_EQ(storedPresets(prefs).toStdString(), ("My Mix#,#" + kRock).toStdString())
        << qPrintable(run.program.output());
    ASSERT_TRUE(run.choose(3 + 1 + 8, "presets-menu-with-user-row"));  // "Jazz"
    ASSERT_TRUE(run.waitForBands(kJazz)) << qPrintable(run.program.output());
    ASSERT_TRUE(run.makePreset("Second", "presets-make-preset-second"));
    ASSERT_EQ(storedPresets(prefs).toStdString(),
              ("My Mix#,#" + kRock + "#~#Second#,#" + kJazz).toStdString())
        << qPrintable(run.program.output());

    // Edit Preset List: delete "My Mix", rename "Second". The dialog handles
    // the clicks and keys in order, so only the screenshots wait.
    ASSERT_TRUE(run.choose(2, "presets-menu-two-user-rows"));
    const qulonglong dialog = run.program.waitForWindow("^Edit Preset List$", 60000);
    ASSERT_NE(dialog, 0u);
    const auto& design = presetDialogsDesign::kPresets;
    const QPoint place = dialogPlace(run.w, design.width, design.height);
    const auto in = [&](const fw::design::Place& control, int x, int y) {
      return inDialog(place, control, QPoint(x, y));
    };
    ASSERT_TRUE(desktop::waitForHandled(dialog));
    // The dialog's rows as the screen shows them (the root window's pixels).
    desktop::screenshotOf(dialog, "presets-edit-list-opened");
    desktop::click(in(design.lstPresets.place, 60, 8));  // the first row
    desktop::click(in(design.butDelete.place, 40, 10));
    desktop::click(in(design.lstPresets.place, 60, 8));  // now "Second"
    desktop::click(in(design.butEdit.place, 40, 10));
    desktop::key("ctrl+a");
    const QImage before = desktop::grabOf(0);
    desktop::type("Renamed");
    const QRect firstRow(design.lstPresets.place.bounds.left, design.lstPresets.place.bounds.top,
                         design.lstPresets.place.bounds.width, 18);
    desktop::waitForChange(0, firstRow.translated(place), before);
    desktop::screenshotOf(dialog, "presets-edit-list-renaming");
    const QImage renaming = desktop::grabOf(0);
    desktop::key("Return");
    desktop::waitForChange(0, firstRow.translated(place), renaming);
    desktop::screenshotOf(dialog, "presets-edit-list-edited");
    desktop::click(in(design.butDone.place, 40, 10));
    // The dialog stores the list as it closes, before its window goes. The store is
    // read only then: a read while the program writes holds a lock that its commit
    // cannot wait for.
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return !run.program.windows().contains(QString::number(dialog)); }, 60000))
        << qPrintable(run.program.output());
    ASSERT_EQ(storedPresets(prefs).toStdString(), ("Renamed#,#" + kJazz).toStdString())
        << qPrintable(run.program.output());

    ASSERT_TRUE(desktop::requestClose(run.w.xid()));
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
    ASSERT_TRUE(desktop::requestClose(run.w.xid()));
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
      ASSERT_TRUE(desktop::waitForPainted(make.widget()->winId()));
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
      ASSERT_TRUE(desktop::waitForPainted(edit.widget()->winId()));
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
