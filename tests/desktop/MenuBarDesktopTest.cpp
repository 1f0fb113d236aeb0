// The menu bar of the built program under real X input: each menu the bar shows opened
// with the pointer (screenshots), one shortcut of each family acting on a loaded track,
// no shortcut while the import sheet is open, and Ctrl+Q ending the program normally with
// the playlist saved; a save that fails at Ctrl+Q keeps the window and the edit when the
// question is answered with Escape or its close box. Effects are read from the program's
// log and its saved playlist.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>

namespace {

// Long tracks: a loaded track plays on for the whole test (the last row's end would
// unload it).
QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone " + id, "00:03:00.000"); }

// The saved line of track `id`.
QString trackLine(const QString& saved, const QString& id) {
  for (const QString& line : saved.split('\n'))
    if (line.contains("<track id=\"" + id + "\"")) return line;
  return QString();
}

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Where the bar shows a top-level menu's title, in the bar at `width`: the same bar laid
// out in this process (the program hides the Selection and Markers menus as it opens).
QRect titleRect(const char* menu, int width) {
  MenuBar1& bar = desktop::laidOutMenuBar(width);
  return bar.qtMenuBar()->actionGeometry(bar.FindItem(QString::fromLatin1(menu))->action());
}

class MenuBarDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    QString xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
        "name=\"Practice\" columns=\"18,200\">\n";
    for (const char* id : {"t1", "t2"}) xml += trackXml(id) + "\n";
    xml += "</playlist>\n";
    ASSERT_TRUE(fixtures::writeFile(package() + "/index.xml", xml.toUtf8()));
    ASSERT_TRUE(fixtures::writeFile(library() + "/index", "playlist.cvpp\n"));
    QDir().mkpath(package() + "/Media");
    for (const char* id : {"t1", "t2"}) {
      ASSERT_EQ(fixtures::makeTone(package() + "/Media/" + id + ".wav", 180.0), "");
    }
    // Files to add through the File menu's dialog, and one that is not audio.
    QDir().mkpath(home.path() + "/add");
    for (int i = 0; i < 12; ++i) {
      ASSERT_EQ(fixtures::makeTone(home.path() + QString("/add/a%1.wav").arg(i), 2.0), "");
    }
    ASSERT_TRUE(fixtures::writeFile(home.path() + "/add/notes.txt", "not audio"));
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }

  void TearDown() override { desktop::setKeyboardLayout(QStringLiteral("us")); }

  QString data() const { return home.path() + "/data"; }
  QString library() const { return data() + "/Cantavo 2/Library"; }
  QString package() const { return library() + "/playlist.cvpp"; }

  bool start() {
    program.setWorkingFolder(home.path() + "/add");
    if (!program.start()) return false;
    if (!desktop::waitUntil(
            [&] {
              const QStringList w = program.windows();
              return w.size() == 1 && desktop::windowGeometry(w[0])["WIDTH"] >= 1016;
            },
            60000)) {
      return false;
    }
    window = program.windows().value(0);
    content = desktop::mainContentGeometry(window);
    frame = desktop::windowGeometry(window);
    return focus();
  }
  bool focus() { return desktop::focus(window.toULongLong()); }
  // The title cell of track-list row r (the list lies 825 from the content's left and 43
  // from its top, under its heading; rows are 19 high).
  QPoint row(int r) const {
    return QPoint(content["X"] + 900, content["Y"] + 43 + 23 + 19 * r + 9);
  }
  // The program's log from `mark` on.
  QString logSince(qsizetype mark) const { return program.output().mid(mark); }
  bool logged(qsizetype mark, const QString& line) {
    return desktop::waitUntil([&] { return logSince(mark).contains(line); }, 60000);
  }
  // Double-clicks row r and waits until its track is loaded, its settings filled and
  // the sidebar that shows them drawn: keys sent from then on act on the loaded track.
  bool loadRow(int r) {
    const qsizetype mark = program.output().size();
    desktop::doubleClick(row(r));
    return logged(mark, "Track loaded successfully") &&
           desktop::waitUntil([&] { return desktop::settingsFilled(program.output(), mark); },
                              60000) &&
           desktop::waitForHandled(window.toULongLong());
  }

  QTemporaryDir home;
  desktop::Program program{home.path() + "/data"};
  QString window;
  QMap<QString, int> content, frame;
};

TEST_F(MenuBarDesktop, MenusOpenWithThePointerShortcutsActAndCtrlQQuitsSaving) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const int barHeight = content["Y"] - frame["Y"];
  ASSERT_GT(barHeight, 10);
  ASSERT_TRUE(desktop::waitForHandled(window.toULongLong()));  // focused: the active palette
  desktop::screenshotOf(window.toULongLong(), "menubar-program");

  // Each menu the bar shows, opened with the pointer on its title.
  for (const char* menu : {"FileMenu", "EditMenu", "PlayMenu", "AdjustmentsMenu", "HelpMenu"}) {
    SCOPED_TRACE(menu);
    const QRect title = titleRect(menu, frame["WIDTH"]);
    ASSERT_FALSE(title.isEmpty());
    ASSERT_LT(title.bottom(), barHeight);
    const QStringList before = program.windows();
    desktop::click(QPoint(frame["X"], frame["Y"]) + title.center());
    const QString popup = program.waitForNewWindow(before);
    ASSERT_FALSE(popup.isEmpty()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(popup.toULongLong()));
    desktop::screenshotOf(popup.toULongLong(), QString("menubar-menu-%1").arg(menu));
    desktop::key("Escape");
    ASSERT_TRUE(desktop::waitUntil([&] { return !program.windows().contains(popup); }, 60000));
  }

  // A track loaded: the shortcuts act on it.
  ASSERT_TRUE(focus());
  ASSERT_TRUE(loadRow(0)) << qPrintable(program.output());
  qsizetype mark = 0;

  // Adjustments: Ctrl+= and Ctrl+- step the balance, Ctrl+R resets it; Ctrl+Shift+R resets
  // the semitones and Shift+Alt+R the cents.
  struct Step {
    const char* keys;
    const char* line;
  };
  for (const Step& s : {Step{"ctrl+equal", "balanceChanged 51"},
                        {"ctrl+equal", "balanceChanged 52"},
                        {"ctrl+minus", "balanceChanged 51"},
                        {"ctrl+r", "balanceChanged 50"},
                        {"ctrl+shift+r", "pitchChanged 0"},
                        {"shift+alt+r", "centChanged 0"},
                        {"ctrl+equal", "balanceChanged 51"}}) {
    SCOPED_TRACE(s.keys);
    mark = program.output().size();
    desktop::key(s.keys);
    EXPECT_TRUE(logged(mark, QString("Settings sidebar: ") + s.line)) << qPrintable(logSince(mark));
  }

  // Loops: Alt+1 and Alt+2 mark loops 1 and 2 in at the position, Ctrl+Alt+2 clears loop 2
  // (seen in the saved playlist below).
  desktop::key("alt+1");
  desktop::key("alt+2");
  desktop::key("ctrl+alt+2");

  // Edit: Ctrl+C and Ctrl+V on the track list duplicate the selected row.
  desktop::click(row(1));
  mark = program.output().size();
  desktop::key("ctrl+c");
  desktop::key("ctrl+v");
  EXPECT_TRUE(logged(mark, "Pasted 1 track(s)")) << qPrintable(logSince(mark));

  // File: Ctrl+O asks for files; they are added through the import sheet, with the whole
  // bar off: no shortcut acts while the sheet is open.
  QStringList before = program.windows();
  const qsizetype beforeImport = program.output().size();
  desktop::key("ctrl+o");
  const QString dialog = program.waitForNewWindow(before);
  ASSERT_FALSE(dialog.isEmpty()) << qPrintable(program.output());
  // The dialog takes the focus as it opens, its file name field focused: typing waits
  // for that; each Return waits until the field shows what was typed.
  ASSERT_TRUE(desktop::waitForFocus(dialog.toULongLong()));
  ASSERT_TRUE(desktop::waitForHandled(dialog.toULongLong()));
  desktop::screenshotOf(dialog.toULongLong(), "menubar-add-dialog");
  desktop::FileNameField field(dialog.toULongLong());
  QString names;
  for (int i = 0; i < 12; ++i) names += QString("\"a%1.wav\" ").arg(i);
  names += "\"notes.txt\"";
  // The dialog opens in the music folder, the one the files are in: their names are
  // typed once it lists them.
  ASSERT_TRUE(field.waitForEntries());
  ASSERT_TRUE(field.type(names));
  desktop::screenshotOf(dialog.toULongLong(), "menubar-add-dialog-names");
  ASSERT_TRUE(program.returnInFileDialog(dialog, window));
  const qulonglong sheet = program.waitForWindow("^Importing Tracks$", 60000);
  if (sheet == 0) {
    for (const QString& w : program.windows())
      desktop::screenshotOf(w.toULongLong(), "menubar-no-sheet-" + w);
  }
  ASSERT_NE(sheet, 0u) << qPrintable(program.output());
  // The sheet switches the bar off as it opens, which it logs.
  ASSERT_TRUE(logged(beforeImport, "Importer opened")) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(sheet));
  desktop::screenshotOf(sheet, "menubar-import-sheet");
  // The file that is not audio is named in a message at the end, while the sheet is
  // still open and the bar off: the keys are pressed over the main window then. They
  // are handled before the Return sent after them closes the message.
  QString box;
  ASSERT_TRUE(
      desktop::waitUntil([&] { return !(box = program.messageBox(window)).isEmpty(); }, 60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForFocus(box.toULongLong()));
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  desktop::screenshotOf(box.toULongLong(), "menubar-import-refused");
  mark = program.output().size();
  ASSERT_TRUE(focus());
  desktop::key("ctrl+r");
  desktop::key("ctrl+equal");
  desktop::focus(box.toULongLong());
  ASSERT_TRUE(desktop::waitForFocus(box.toULongLong()));
  desktop::key("Return");
  ASSERT_TRUE(desktop::waitUntil([&] { return program.windows().size() == 1; }, 60000))
      << qPrintable(program.output());
  EXPECT_FALSE(logSince(mark).contains("balanceChanged")) << qPrintable(logSince(mark));
  // The bar is back on afterwards.
  ASSERT_TRUE(focus());
  mark = program.output().size();
  desktop::key("ctrl+r");
  EXPECT_TRUE(logged(mark, "Settings sidebar: balanceChanged 50")) << qPrintable(logSince(mark));
  desktop::key("ctrl+equal");
  EXPECT_TRUE(logged(mark, "Settings sidebar: balanceChanged 51")) << qPrintable(logSince(mark));

  // Ctrl+Q: the window's normal close, the playlist saved, exit status 0.
  desktop::key("ctrl+q");
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QString saved = readAll(package() + "/index.xml");
  EXPECT_TRUE(saved.contains("balance=\"51%\"")) << qPrintable(saved);
  EXPECT_EQ(saved.count("<track "), 2 + 1 + 12) << qPrintable(saved);
  // Loop 1 marked in at the player's position, loop 2 marked and cleared.
  const QString t1 = trackLine(saved, "t1");
  EXPECT_FALSE(t1.contains("loop1in=\"-1\"")) << qPrintable(t1);
  EXPECT_TRUE(t1.contains("loop2in=\"-1\"")) << qPrintable(t1);
}

// Ctrl+Q while the data folder's disk is full (the program may make no file grow): the
// save fails and says so, then asks whether to quit without saving, Cancel highlighted.
// Escape, and the question's close box, keep the window open with the edit; once the
// disk has room again Ctrl+Q saves the edit and quits.
TEST_F(MenuBarDesktop, EscapeOrTheCloseBoxAtTheQuitQuestionKeepsTheUnsavedEdit) {
  // A write past the limit fails (as on a full disk) instead of ending the program.
  program.process().setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
  ASSERT_TRUE(start()) << qPrintable(program.output());
  ASSERT_TRUE(loadRow(0)) << qPrintable(program.output());
  const qsizetype mark = program.output().size();
  desktop::key("ctrl+equal");
  ASSERT_TRUE(logged(mark, "Settings sidebar: balanceChanged 51")) << qPrintable(logSince(mark));
  const pid_t pid = static_cast<pid_t>(program.process().processId());
  rlimit room{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &room), 0);
  const rlimit full{0, room.rlim_max};
  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);

  // A message box of the program that is not `other`, once it has the focus.
  const auto nextBox = [&](const QString& other) {
    QString box;
    const bool shown = desktop::waitUntil(
        [&] {
          box = program.messageBox(window);
          return !box.isEmpty() && box != other;
        },
        60000);
    if (!shown || !desktop::waitForFocus(box.toULongLong()) ||
        !desktop::waitForHandled(box.toULongLong()))
      return QString();
    return box;
  };
  for (const char* answer : {"Escape", "close box"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(focus());
    desktop::key("ctrl+q");
    const QString failed = nextBox(QString());
    ASSERT_FALSE(failed.isEmpty()) << qPrintable(program.output());
    desktop::screenshotOf(failed.toULongLong(), "menubar-quit-save-failed");
    desktop::key("Return");
    const QString question = nextBox(failed);
    ASSERT_FALSE(question.isEmpty()) << qPrintable(program.output());
    desktop::screenshotOf(question.toULongLong(), "menubar-quit-question");
    if (QString(answer) == "Escape") {
      desktop::key("Escape");
    } else {
      ASSERT_TRUE(desktop::requestClose(question.toULongLong()));
    }
    ASSERT_TRUE(desktop::waitUntil([&] { return !program.windows().contains(question); }, 60000));
    // The window answers and stays, alone.
    ASSERT_TRUE(desktop::waitForHandled(window.toULongLong())) << qPrintable(program.output());
    ASSERT_EQ(program.windows(), QStringList{window}) << qPrintable(program.output());
  }
  EXPECT_FALSE(readAll(package() + "/index.xml").contains("balance=\"51%\""));

  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &room, nullptr), 0);
  ASSERT_TRUE(focus());
  desktop::key("ctrl+q");
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QString saved = readAll(package() + "/index.xml");
  EXPECT_TRUE(saved.contains("balance=\"51%\"")) << qPrintable(saved);
}

// On a German keyboard the same commands come from the keys that type their characters
// there: "=" is Shift+0, "-" has its own key; Alt with a digit key still marks a loop in.
TEST_F(MenuBarDesktop, OnAGermanLayoutTheShortcutsActOnTheKeysThatTypeTheirCharacters) {
  ASSERT_TRUE(desktop::setKeyboardLayout(QStringLiteral("de")));
  ASSERT_TRUE(start()) << qPrintable(program.output());
  ASSERT_TRUE(loadRow(0)) << qPrintable(program.output());
  qsizetype mark = 0;
  // X key codes: 19 the digit row's "0", 61 the German "-", 11 the digit row's "2".
  struct Step {
    const char* keys;
    const char* line;
  };
  for (const Step& s : {Step{"ctrl+shift+19", "balanceChanged 51"},
                        {"ctrl+shift+19", "balanceChanged 52"},
                        {"ctrl+61", "balanceChanged 51"}}) {
    SCOPED_TRACE(s.keys);
    mark = program.output().size();
    desktop::key(s.keys);
    EXPECT_TRUE(logged(mark, QString("Settings sidebar: ") + s.line)) << qPrintable(logSince(mark));
  }
  desktop::key("alt+11");
  desktop::key("ctrl+q");
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QString saved = readAll(package() + "/index.xml");
  EXPECT_TRUE(saved.contains("balance=\"51%\"")) << qPrintable(saved);
  const QString t1 = trackLine(saved, "t1");
  EXPECT_FALSE(t1.contains("loop2in=\"-1\"")) << qPrintable(t1);
  EXPECT_TRUE(t1.contains("loop1in=\"-1\"")) << qPrintable(t1);
}

}  // namespace
