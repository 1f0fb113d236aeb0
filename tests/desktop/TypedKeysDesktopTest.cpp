// Every printable key typed with real X input into every text field of the
// built program: the search field, a track's title editor, the settings
// sidebar's value boxes (Balance's too), the Make Preset dialog's name, the preferences' jump
// field and the Add to Playlist file dialog's name field. While a field has
// the keyboard, a key changes no setting and runs no command: the program's
// log shows no shortcut run, no sidebar event and no row selected while the
// keys are typed (a value box commits what it holds only when it is left).
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"
#include "sidebar/presetDialogsDesign.h"
#include "sidebar/settingsPaneDesign.h"
#include "windows/frmPrefsDesign.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Every character the US layout types, Space included: letters, digits, and the
// symbols plain and with Shift.
const QString kPrintable =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "`-=[]\\;',./~!@#$%^&*()_+{}|:\"<>? ";

QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone " + id, "00:03:00.000"); }

// What the program did from `from` on that a typed key must not do: a shortcut run,
// a sidebar event, a row selected.
QStringList actions(const QString& log, qsizetype from) {
  QStringList out;
  const QRegularExpression re(
      "(Shortcut key: [^\\n]+|Settings sidebar: [^\\n]+|Row Selected: "
      "[^\\n]+)");
  for (auto it = re.globalMatch(log.mid(from)); it.hasNext();) out << it.next().captured(1);
  return out;
}

// The bar as the program builds it, laid out in this process at the window's width
// (the program hides the Selection and Markers menus as it opens).
MenuBar1& bar(int width) { return desktop::laidOutMenuBar(width); }

// Where the program puts a dialog of width × height: centred over the main
// window's content; its top left corner on the screen.
QPoint dialogPlace(const desktop::ProgramWindow& main, int width, int height) {
  const QRect c = main.content();
  return QPoint(static_cast<int>(std::trunc(c.left() + c.width() / 2.0 - width / 2.0)),
                static_cast<int>(std::trunc(c.top() + c.height() / 2.0 - height / 2.0)));
}

}  // namespace

TEST(TypedKeysDesktop, NoKeyTypedIntoATextFieldChangesASettingOrRunsACommand) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package =
      fixtures::writeOnePlaylistLibrary(data, "Practice", {trackXml("t1"), trackXml("t2")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0), "");
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t2.wav", 180.0), "");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", fw::FolderItem(data + "/Cantavo 2/prefs"), {}));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  desktop::Program program(data);
  ASSERT_TRUE(program.start());
  desktop::ProgramWindow w;
  ASSERT_TRUE(w.waitForReady(program, 2)) << qPrintable(program.output());
  // Tall enough for the whole of the sidebar's settings, down to the Balance box at
  // their foot.
  qsizetype mark = program.output().size();
  desktop::xdo({"windowsize", "--sync", w.id(),
                QString::number(desktop::windowGeometry(w.id())["WIDTH"]), "960"});
  ASSERT_TRUE(desktop::waitUntil([&] {
    return desktop::arrangedSize(program.output().mid(mark)).height() > 900 && w.update(program);
  })) << qPrintable(program.output());
  const QMap<QString, int> frame = desktop::windowGeometry(w.id());

  // A track loaded: the sidebar and its value boxes are on, and every shortcut acts.
  mark = program.output().size();
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().mid(mark).count("Settings sidebar: eqChanged") >= 10; }, 60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));

  // The main window's menus with the pointer.
  const auto chooseFromMenu = [&](const char* menu, const char* item) {
    const QStringList before = program.windows();
    desktop::click(QPoint(frame["X"], frame["Y"]) +
                   bar(frame["WIDTH"])
                       .qtMenuBar()
                       ->actionGeometry(bar(frame["WIDTH"]).FindItem(menu)->action())
                       .center());
    const QString popup = program.waitForNewWindow(before);
    if (popup.isEmpty() || !desktop::waitForHandled(popup.toULongLong())) return false;
    QMenu* m = bar(frame["WIDTH"]).FindItem(menu)->menu();
    m->ensurePolished();
    const QRect r = m->actionGeometry(bar(frame["WIDTH"]).FindItem(item)->action());
    const QMap<QString, int> g = desktop::windowGeometry(popup);
    desktop::click(QPoint(g["X"] + r.left() + 30, g["Y"] + r.center().y()));
    return true;
  };
  const auto onlyTheMainWindow = [&] {
    return desktop::waitUntil([&] { return program.windows() == QStringList{w.id()}; }, 60000);
  };

  struct Field {
    const char* name;
    // Gives the field the keyboard; returns the X window it lies in (0: failed).
    std::function<qulonglong()> open;
    // Leaves the field (and closes its window); true once done.
    std::function<bool()> close;
  };
  const auto valueBox = [&](const controlDesigns::SelectText& box) {
    return Field{box.place.name,
                 [&w, &box] {
                   desktop::focus(w.xid());
                   const fw::design::Rect r = box.place.bounds;
                   desktop::click(w.sidebar(r.left + 31, r.top + 9));
                   return w.xid();
                 },
                 [] {
                   desktop::key("Escape");  // commits the box's number: its own change
                   return true;
                 }};
  };
  const std::vector<Field> fields = {
      {"title editor",
       [&] {
         // The loaded track's row is selected: a click on it opens its title's editor
         // a moment later.
         desktop::focus(w.xid());
         const qsizetype from = program.output().size();
         desktop::click(w.trackRow(0));
         return desktop::waitUntil(
                    [&] { return program.output().mid(from).contains("Editing cell in place"); },
                    60000)
                    ? w.xid()
                    : qulonglong{0};
       },
       [] {
         desktop::key("Escape");  // the title as it was
         return true;
       }},
      valueBox(settingsPaneDesign::selectVolume),
      valueBox(settingsPaneDesign::selectSemi),
      valueBox(settingsPaneDesign::selectCent),
      valueBox(settingsPaneDesign::selectTempo),
      valueBox(settingsPaneDesign::selectText1),  // Balance
      {"preset name",
       [&] {
         desktop::focus(w.xid());
         const QStringList before = program.windows();
         const fw::design::Rect& r = settingsPaneDesign::presetDropdown.place.bounds;
         desktop::click(w.sidebar(r.left + 60, r.top + 10));
         const QString popup = program.waitForNewWindow(before);
         if (popup.isEmpty() || !desktop::waitForHandled(popup.toULongLong())) return qulonglong{0};
         desktop::key("Down");  // "Make Preset..."
         desktop::key("Return");
         const qulonglong dialog = program.waitForWindow("^Make Preset$", 60000);
         if (dialog == 0 || !desktop::waitForHandled(dialog)) return qulonglong{0};
         const auto& design = presetDialogsDesign::kAddPreset;
         const QPoint place = dialogPlace(w, design.width, design.height);
         const auto& field = design.TextField1.place.bounds;
         desktop::click(place + QPoint(field.left + 150, field.top + 11));
         return dialog;
       },
       [&] {
         desktop::key("Escape");  // Cancel
         return onlyTheMainWindow();
       }},
      {"preferences' jump field",
       [&] {
         desktop::focus(w.xid());
         if (!chooseFromMenu("FileMenu", "FilePreferences")) return qulonglong{0};
         const qulonglong prefs = program.waitForWindow("^Preferences$", 60000);
         if (prefs == 0 || !desktop::waitForHandled(prefs)) return qulonglong{0};
         const QMap<QString, int> g = desktop::windowGeometry(QString::number(prefs));
         const fw::design::Rect r = frmPrefsDesign::kDesign.txtJump.place.bounds;
         desktop::click(QPoint(g["X"] + r.left + r.width / 2, g["Y"] + r.top + r.height / 2));
         return prefs;
       },
       [&] {
         const qulonglong prefs = program.waitForWindow("^Preferences$", 1000);
         const QMap<QString, int> g = desktop::windowGeometry(QString::number(prefs));
         const fw::design::Rect r = frmPrefsDesign::kDesign.PushButton1.place.bounds;
         desktop::click(QPoint(g["X"] + r.left + r.width / 2, g["Y"] + r.top + r.height / 2));
         return onlyTheMainWindow();
       }},
      {"file dialog's name",
       [&] {
         desktop::focus(w.xid());
         const QStringList before = program.windows();
         desktop::key("ctrl+o");  // File > Add to Playlist...
         const QString dialog = program.waitForNewWindow(before);
         if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong())) return qulonglong{0};
         return dialog.toULongLong();
       },
       [&] {
         desktop::key("Escape");
         return onlyTheMainWindow();
       }},
      // Last: a search unloads the playing track.
      {"search",
       [&] {
         desktop::focus(w.xid());
         desktop::click(w.centreOf(mainWindowLayout::kDesign.txtSearch.place));
         return w.xid();
       },
       [&] {
         const qsizetype from = program.output().size();
         desktop::key("ctrl+a");
         desktop::key("BackSpace");
         return desktop::waitUntil(
             [&] { return program.output().mid(from).contains("Track list filled with 2 tracks"); },
             60000);
       }},
  };

  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const qulonglong window = f.open();
    ASSERT_NE(window, 0u) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(window));
    mark = program.output().size();
    desktop::type(kPrintable);
    // Every key handled (the field's window and the main window answer after them).
    ASSERT_TRUE(desktop::waitForHandled(window));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    EXPECT_EQ(actions(program.output(), mark).join(" / ").toStdString(), "");
    desktop::screenshotOf(window, QString("typed-keys-%1").arg(f.name).replace(' ', '-'));
    ASSERT_TRUE(f.close()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  }

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}
