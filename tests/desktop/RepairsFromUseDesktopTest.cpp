// Faults found by using the built program, each shown the way it was found:
// real X input on the program, then what it saved (index.xml, the Temp
// folder, an exported package) and what it shows. A title erased in the
// editor is kept; Ctrl+C, Ctrl+V and Edit's items work after the delete
// question; a menu closed with Escape gives the keyboard back; Temp is left
// empty; an export named without ".cvpp" imports back and a second export
// over it asks and replaces it; Add to Playlist during a search ends the
// search; the clock shows zero with no track and for a new track.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Title and media file of each track of a saved document, in its order.
QStringList savedTracks(const QByteArray& xml) {
  QStringList out;
  const QRegularExpression track("<track\\s[^>]*>");
  const QRegularExpression name("\\sname=\"([^\"]*)\"");
  const QRegularExpression path("\\spath=\"([^\"]*)\"");
  for (auto it = track.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
    const QString element = it.next().captured(0);
    out << name.match(element).captured(1) + "@" + path.match(element).captured(1);
  }
  return out;
}
QStringList savedTitles(const QByteArray& xml) {
  QStringList titles;
  for (const QString& t : savedTracks(xml)) titles << t.section('@', 0, 0);
  return titles;
}

// Where the OK button of a long message's box of `size` lies in it: its text scrolling
// above the button, as the program builds it, laid out here off the screen.
QRect longMessageOK(const QSize& size) {
  QDialog box;
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QPlainTextEdit(&box), 1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* ok = new QPushButton("OK", &box);
  row->addWidget(ok);
  layout->addLayout(row);
  box.resize(size);
  desktop::layOutOffScreen(&box);
  return QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size());
}

// The bar as the program builds it, laid out in this process at the window's width (the
// program hides the Selection and Markers menus as it opens).
QMenuBar* laidOutBar(int width) { return desktop::laidOutMenuBar(width).qtMenuBar(); }

class RepairsFromUse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    QStringList tracks;
    const QStringList titles = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      tracks << fixtures::trackXml(QString("t%1").arg(i + 1), titles[i], "00:00:06.000");
    }
    mPackage = fixtures::writeOnePlaylistLibrary(data(), "Rehearsal", tracks);
    ASSERT_FALSE(mPackage.isEmpty());
    for (int i = 1; i <= 3; ++i) {
      ASSERT_EQ(fixtures::makeTone(mPackage + QString("/Media/t%1.wav").arg(i), 6, 220 * i), "");
    }
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }

  QString data() const { return home.path() + "/data"; }
  QString temp() const { return data() + "/Cantavo 2/Temp"; }
  QString saved() const { return mPackage + "/index.xml"; }

  bool start(int tracks = 3) {
    if (!program.start() || !w.waitForReady(program, tracks)) return false;
    frame = desktop::windowGeometry(w.id());
    return true;
  }
  qsizetype mark() const { return program.output().size(); }
  QString logSince(qsizetype from) const { return program.output().mid(from); }
  bool logged(qsizetype from, const QString& line, int timeoutMs = 20000) {
    return desktop::waitUntil([&] { return logSince(from).contains(line); }, timeoutMs);
  }
  // Only the main window is on the screen again (a dialog, a menu or a sheet gone).
  bool onlyTheMainWindow(int timeoutMs = 30000) {
    return desktop::waitUntil([&] { return program.windows() == QStringList{w.id()}; }, timeoutMs);
  }
  // The menu opened with the pointer on its title; its popup window.
  QString openMenu(const char* menu) {
    const QStringList before = program.windows();
    desktop::moveTo(w.at(500, 300));  // off the title: a move to where the pointer is waits
    const QRect title =
        laidOutBar(frame["WIDTH"])->actionGeometry(MenuBar1::instance().FindItem(menu)->action());
    desktop::click(QPoint(frame["X"], frame["Y"]) + title.center());
    const QString popup = program.waitForNewWindow(before);
    if (!popup.isEmpty() && !desktop::waitForHandled(popup.toULongLong())) return QString();
    return popup;
  }
  // The item chosen with the pointer in the open menu `popup`.
  void choose(const QString& popup, const char* item) {
    laidOutBar(frame["WIDTH"]);
    QMenu* menu = MenuBar1::instance().FindItem(item)->Parent()->menu();
    menu->ensurePolished();
    const QRect r = menu->actionGeometry(MenuBar1::instance().FindItem(item)->action());
    const QMap<QString, int> g = desktop::windowGeometry(popup);
    desktop::click(QPoint(g["X"] + r.left() + 30, g["Y"] + r.center().y()));
  }
  // A File menu command that opens a dialog with the keyboard focus; the dialog.
  QString fileCommandDialog(const char* item) {
    const QString popup = openMenu("FileMenu");
    if (popup.isEmpty()) return QString();
    const QStringList before = program.windows();
    choose(popup, item);
    return dialogAfter(before + QStringList{popup});
  }
  // A new window (not one of `before`) once it has the keyboard focus and is painted.
  QString dialogAfter(const QStringList& before) {
    const QString dialog = program.waitForNewWindow(before);
    if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong()) ||
        !desktop::waitForHandled(dialog.toULongLong())) {
      return QString();
    }
    return dialog;
  }
  // File > Import Playlist: the question answered Yes with the pointer, then the name of
  // the package `name` (in the program's working folder) typed into the folder dialog;
  // true once its `tracks` tracks are listed.
  bool importPackage(const QString& name, int tracks, const QString& screen) {
    const QString popup = openMenu("FileMenu");
    if (popup.isEmpty()) return leftOpen("use-import-no-menu");
    QStringList before = program.windows();
    choose(popup, "fileImportPlaylist");
    const QString question = program.waitForNewWindow(before + QStringList{popup});
    if (question.isEmpty() || !desktop::waitForHandled(question.toULongLong()))
      return leftOpen("use-import-no-question");
    const QMap<QString, int> g = desktop::windowGeometry(question);
    before = program.windows();
    desktop::click(QPoint(g["X"], g["Y"]) + desktop::importQuestionYes().center());
    const QString dialog = dialogAfter(before);
    if (dialog.isEmpty()) return leftOpen("use-import-no-dialog");
    desktop::FileNameField field(dialog.toULongLong());
    // The folder read before the name is typed, and the package taken as it is typed.
    if (!field.waitForEntries()) return leftOpen(screen + "-not-listed");
    desktop::screenshotOf(dialog.toULongLong(), screen);
    if (!field.type(name) || !field.waitForSelected()) return leftOpen(screen + "-not-taken");
    desktop::screenshotOf(dialog.toULongLong(), screen + "-taken");
    const qsizetype from = mark();
    if (!returnIn(dialog)) return leftOpen(screen + "-list-open");
    if (desktop::waitUntil([&] { return desktop::filledTracks(logSince(from)) == tracks; },
                           30000) &&
        onlyTheMainWindow()) {
      return true;
    }
    return leftOpen(screen + "-not-imported");
  }
  // Screenshots of the program's windows as `name`-<window>; false.
  bool leftOpen(const QString& name) {
    for (const QString& window : program.windows())
      desktop::screenshotOf(window.toULongLong(), name + "-" + window);
    return false;
  }
  // Return in the file dialog `dialog` once what was typed is handled and the file name
  // field's completion list is closed: a Return the list takes never reaches the dialog.
  bool returnIn(const QString& dialog) { return program.returnInFileDialog(dialog, w.id()); }
  bool closeProgram() { return desktop::requestClose(w.xid()) && program.waitForExit() == 0; }

  QTemporaryDir home;
  desktop::Program program{home.path() + "/data"};
  desktop::ProgramWindow w;
  QMap<QString, int> frame;
  QString mPackage;
};

}  // namespace

// Select a row, press it again: the editor opens on the title, selected. Backspace (meant
// as "delete the track") and Return keep the title; Escape after typing still cancels.
TEST_F(RepairsFromUse, ATitleErasedInTheEditorIsKeptAndEscapeStillCancels) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const auto openEditor = [&](int row) {
    const qsizetype from = mark();
    // The two presses lie further apart than a double-click reaches.
    desktop::click(w.trackRow(row) + QPoint(-40, 0));
    desktop::click(w.trackRow(row) + QPoint(40, 0));
    return logged(from, "Editing cell in place");
  };
  ASSERT_TRUE(openEditor(0)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-title-editor-open");
  qsizetype from = mark();
  desktop::key("BackSpace");
  desktop::key("Return");
  ASSERT_TRUE(logged(from, "In-place edit ended")) << qPrintable(logSince(from));
  EXPECT_TRUE(logSince(from).contains("Empty title not taken: kept \"First\""))
      << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-title-kept");

  ASSERT_TRUE(openEditor(1)) << qPrintable(program.output());
  from = mark();
  desktop::type("Gone");
  desktop::key("Escape");
  ASSERT_TRUE(logged(from, "In-place edit ended")) << qPrintable(logSince(from));
  EXPECT_FALSE(program.output().contains("Playing Track")) << "no press played a track";

  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  EXPECT_EQ(savedTitles(fixtures::readFile(saved())), (QStringList{"First", "Second", "Third"}));
}

// A key pressed after a press on the selected row, before the title editor opens, is the
// list's: the edit is given up. Backspace asks the delete question (answered No) and
// Space plays, and no editor opens behind either: Ctrl+C afterwards copies the row.
TEST_F(RepairsFromUse, AKeyPressedBeforeTheTitleEditorOpensIsTheListsAndNoEditorFollows) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  // The row selected, pressed again (further away than a double-click reaches), and the
  // key pressed at once: it arrives right behind the release, long before the editor's
  // delay has passed.
  const auto pressAgainThenKey = [&](int row, const QString& key) {
    desktop::click(w.trackRow(row) + QPoint(-40, 0));
    desktop::click(w.trackRow(row) + QPoint(40, 0));
    return desktop::keyNow(key);
  };
  qsizetype from = mark();
  const QStringList before = program.windows();
  ASSERT_TRUE(pressAgainThenKey(0, "BackSpace"));
  const QString question = dialogAfter(before);
  ASSERT_FALSE(question.isEmpty()) << qPrintable(logSince(from));
  EXPECT_TRUE(logged(from, "In-place edit given up for a key")) << qPrintable(logSince(from));
  desktop::screenshotOf(question.toULongLong(), "use-key-before-editor-question");
  desktop::key("Escape");  // No
  ASSERT_TRUE(onlyTheMainWindow());
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));

  from = mark();
  ASSERT_TRUE(pressAgainThenKey(1, "space"));
  ASSERT_TRUE(logged(from, "Playing Track")) << qPrintable(logSince(from));
  EXPECT_TRUE(logged(from, "In-place edit given up for a key")) << qPrintable(logSince(from));
  // The track Play loads first (the window takes no key while it decodes).
  ASSERT_TRUE(logged(from, "Track loaded successfully")) << qPrintable(logSince(from));
  desktop::key("space");
  ASSERT_TRUE(logged(from, "Stopping Track")) << qPrintable(logSince(from));
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-key-before-editor-no-editor");

  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  EXPECT_FALSE(program.output().contains("Editing cell in place")) << qPrintable(program.output());
  EXPECT_EQ(savedTitles(fixtures::readFile(saved())), (QStringList{"First", "Second", "Third"}));
}

// After the delete question, answered No and answered Yes: Ctrl+C and Ctrl+V and the Edit
// menu's Copy act on the rows the list shows selected.
TEST_F(RepairsFromUse, CopyAndPasteWorkAfterTheDeleteQuestionWhateverItsAnswer) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const auto ask = [&](int row, const QString& screen) {
    desktop::click(w.trackRow(row));
    const QStringList before = program.windows();
    desktop::key("BackSpace");
    const QString box = dialogAfter(before);
    if (!box.isEmpty()) desktop::screenshotOf(box.toULongLong(), screen);
    return box;
  };
  ASSERT_FALSE(ask(0, "use-delete-question").isEmpty()) << qPrintable(program.output());
  qsizetype from = mark();
  desktop::key("Escape");  // No
  ASSERT_TRUE(onlyTheMainWindow());
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  desktop::key("ctrl+v");
  ASSERT_TRUE(logged(from, "Pasted 1 track(s), 0 left out")) << qPrintable(logSince(from));
  EXPECT_FALSE(logSince(from).contains("Deleted"));
  // Edit > Copy, chosen with the pointer: the item is enabled.
  const QString popup = openMenu("EditMenu");
  ASSERT_FALSE(popup.isEmpty());
  desktop::screenshotOf(popup.toULongLong(), "use-edit-menu-after-no");
  from = mark();
  choose(popup, "EditCopy");
  EXPECT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  ASSERT_TRUE(onlyTheMainWindow());

  // Yes, then Ctrl+A: the three rows left are copied and pasted.
  ASSERT_FALSE(ask(1, "use-delete-question-yes").isEmpty()) << qPrintable(program.output());
  from = mark();
  desktop::key("Return");  // Yes
  ASSERT_TRUE(logged(from, "Deleted 1 track(s)")) << qPrintable(logSince(from));
  ASSERT_TRUE(onlyTheMainWindow());
  desktop::key("ctrl+a");
  ASSERT_TRUE(logged(from, "Selected all 3 rows")) << qPrintable(logSince(from));
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 3 track(s)")) << qPrintable(logSince(from));
  desktop::key("ctrl+v");
  ASSERT_TRUE(logged(from, "Pasted 3 track(s), 0 left out")) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-pasted-after-yes");

  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  EXPECT_EQ(savedTitles(fixtures::readFile(saved())),
            (QStringList{"First", "Third", "First", "First", "Third", "First"}));
}

// A menu opened with the pointer and closed with Escape: the list has the keyboard again,
// and Space plays the loaded track at once.
TEST_F(RepairsFromUse, AMenuClosedWithEscapeGivesTheKeyboardBack) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  qsizetype from = mark();
  desktop::doubleClick(w.trackRow(0));  // loads and plays
  ASSERT_TRUE(logged(from, "Populating settings")) << qPrintable(program.output());
  desktop::key("space");
  ASSERT_TRUE(logged(from, "Stopping Track")) << qPrintable(program.output());
  for (const char* menu : {"EditMenu", "FileMenu"}) {
    SCOPED_TRACE(menu);
    const QString popup = openMenu(menu);
    ASSERT_FALSE(popup.isEmpty());
    desktop::key("Escape");
    ASSERT_TRUE(onlyTheMainWindow());
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), QString("use-menu-closed-with-escape-%1").arg(menu));
    from = mark();
    desktop::key("space");
    EXPECT_TRUE(logged(from, "Playing Track")) << qPrintable(logSince(from));
    desktop::key("space");
    EXPECT_TRUE(logged(from, "Stopping Track")) << qPrintable(logSince(from));
  }
  from = mark();
  desktop::key("ctrl+c");
  EXPECT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
}

// Copy, import a playlist (the clipboard's audio waits in Temp), paste, copy again and
// quit: Temp is emptied as soon as the clipboard no longer needs what it kept, and the
// quit leaves nothing in it and logs no failure.
TEST_F(RepairsFromUse, TempIsLeftEmptyAfterCopyImportPasteAndQuit) {
  const QString other = home.path() + "/Other.cvpp";
  ASSERT_TRUE(fixtures::writeFile(
      other + "/index.xml",
      ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" name=\"Other\" "
       "columns=\"18,200\">\n" +
       fixtures::trackXml("o1", "Elsewhere", "00:00:02.000") + "\n</playlist>\n")
          .toUtf8()));
  ASSERT_TRUE(QDir().mkpath(other + "/Media"));
  ASSERT_EQ(fixtures::makeTone(other + "/Media/o1.wav", 2), "");
  program.setWorkingFolder(home.path());  // the folder dialog opens beside the package
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const auto tempEntries = [&] {
    return QDir(temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
  };

  desktop::click(w.trackRow(1));
  qsizetype from = mark();
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  ASSERT_TRUE(importPackage("Other.cvpp", 1, "use-temp-import-dialog"))
      << qPrintable(program.output());
  // The copied track's audio waits in Temp for the paste.
  ASSERT_EQ(tempEntries().size(), 1) << qPrintable(tempEntries().join(", "));
  EXPECT_TRUE(tempEntries().value(0).startsWith("clipboard-"));

  desktop::click(w.trackRow(0));
  from = mark();
  desktop::key("ctrl+v");
  ASSERT_TRUE(logged(from, "Pasted 1 track(s), 0 left out")) << qPrintable(logSince(from));
  // Another copy replaces the clipboard: what it kept goes.
  desktop::click(w.trackRow(0));
  desktop::key("ctrl+c");
  ASSERT_TRUE(logged(from, "Copied 1 track(s)")) << qPrintable(logSince(from));
  EXPECT_TRUE(desktop::waitUntil([&] { return tempEntries().isEmpty(); }))
      << qPrintable(tempEntries().join(", "));

  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  EXPECT_TRUE(QFileInfo(temp()).isDir());
  EXPECT_EQ(tempEntries(), QStringList());
  EXPECT_FALSE(program.output().contains("Error deleting temp file"))
      << qPrintable(program.output());
  const QStringList tracks = savedTracks(fixtures::readFile(saved()));
  ASSERT_EQ(tracks.size(), 2) << qPrintable(tracks.join(", "));
  EXPECT_EQ(tracks[0], "Elsewhere@o1.wav");
  EXPECT_TRUE(tracks[1].startsWith("Second@"));
  // The pasted track's audio came from what Temp kept.
  EXPECT_TRUE(
      fixtures::readFile(mPackage + "/Media/" + tracks[1].section('@', 1)).startsWith("RIFF"));
}

// File > Export Playlist with a name typed without ".cvpp": the package gets the suffix
// and imports back with the same tracks; a second export to the same name asks, and Yes
// replaces the package. The program works in the folder the package goes to, so that its
// dialogs open there and take bare names: a whole path typed letter by letter opens and
// closes the name field's completion list at each folder on the way, and a dialog that
// loses the keyboard focus meanwhile keeps a folder of the path selected (Return then
// opens that folder) or writes the selected names over what is being typed.
TEST_F(RepairsFromUse, APackageExportedWithoutASuffixImportsBackAndASecondExportReplacesIt) {
  const QString out = home.path() + "/out";
  ASSERT_TRUE(QDir().mkpath(out));
  program.setWorkingFolder(out);
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const QStringList before = savedTracks(fixtures::readFile(saved()));
  ASSERT_EQ(before.size(), 3);

  const auto exportAs = [&](const QString& name, bool replacing) {
    const QString dialog = fileCommandDialog("FileExportPlaylist");
    if (dialog.isEmpty()) return leftOpen("use-export-no-dialog");
    // The proposed name (selected) goes; the name is typed in its place.
    desktop::key("BackSpace");
    if (!desktop::waitForHandled(dialog.toULongLong())) return false;
    desktop::FileNameField field(dialog.toULongLong());
    // The package there is listed: the completion list opens as the name is typed.
    if (replacing && !field.waitForEntries()) return leftOpen("use-export-again-not-listed");
    desktop::screenshotOf(dialog.toULongLong(), replacing ? "use-export-again" : "use-export");
    if (!field.type(name)) return leftOpen("use-export-not-named");
    desktop::screenshotOf(dialog.toULongLong(),
                          replacing ? "use-export-again-named" : "use-export-named");
    const QStringList shown = program.windows();
    const qsizetype from = mark();
    if (!returnIn(dialog)) return leftOpen("use-export-list-open");
    if (replacing) {
      const QString question = dialogAfter(shown);
      if (question.isEmpty()) return leftOpen("use-export-not-asked");
      desktop::screenshotOf(question.toULongLong(), "use-export-replace-question");
      desktop::key("y");  // the box's key for Yes
    }
    // The package is built, and the one it replaces moved away, under hidden names
    // beside its place: the export is over when none of them is left.
    const auto inPlace = [&] {
      return desktop::waitUntil(
          [&] {
            return QDir(out)
                .entryList({"." + name + ".cvpp-*"}, QDir::AllEntries | QDir::Hidden)
                .isEmpty();
          },
          30000);
    };
    if (logged(from, "Saving to playlist file:") && onlyTheMainWindow() && inPlace()) return true;
    return leftOpen("use-export-left-open");
  };
  ASSERT_TRUE(exportAs("Set", false)) << qPrintable(program.output());
  EXPECT_FALSE(QFileInfo::exists(out + "/Set"));
  ASSERT_TRUE(QFileInfo(out + "/Set.cvpp/index.xml").isFile());
  EXPECT_EQ(savedTitles(fixtures::readFile(out + "/Set.cvpp/index.xml")),
            (QStringList{"First", "Second", "Third"}));

  // Over it: the question, then the package replaced (what it held before is gone).
  ASSERT_TRUE(fixtures::writeFile(out + "/Set.cvpp/Media/stale.wav", "old"));
  ASSERT_TRUE(exportAs("Set", true)) << qPrintable(program.output());
  EXPECT_FALSE(QFileInfo::exists(out + "/Set.cvpp/Media/stale.wav"));
  EXPECT_FALSE(QFileInfo::exists(out + "/Set.cvpp/Set.cvpp")) << "saved into the package";
  EXPECT_EQ(savedTitles(fixtures::readFile(out + "/Set.cvpp/index.xml")),
            (QStringList{"First", "Second", "Third"}));

  // Imported back: the same tracks, their audio with them.
  ASSERT_TRUE(importPackage("Set.cvpp", 3, "use-export-import-dialog"))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-export-imported-back");
  EXPECT_FALSE(program.output().contains("does not appear to be a valid playlist"));
  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  const QStringList after = savedTracks(fixtures::readFile(saved()));
  EXPECT_EQ(savedTitles(fixtures::readFile(saved())), (QStringList{"First", "Second", "Third"}));
  for (const QString& t : after) {
    EXPECT_TRUE(QFileInfo(mPackage + "/Media/" + t.section('@', 1)).isFile()) << qPrintable(t);
  }
}

// "Sec" in the search field, then a file added through File > Add to Playlist…: the
// search ends first, so the field is empty and the list shows every track.
TEST_F(RepairsFromUse, AddToPlaylistDuringASearchEndsTheSearch) {
  const QString added = home.path() + "/add/Fourth.wav";
  ASSERT_TRUE(QDir().mkpath(home.path() + "/add"));
  ASSERT_EQ(fixtures::makeTone(added, 1), "");
  program.setWorkingFolder(home.path() + "/add");  // the file dialog opens beside the file
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const auto& design = mainWindowLayout::kDesign;
  // Row 3's title cell shows text (more than its background's colour).
  const QRect fourthTitle =
      w.inWindow(QRect(w.trackRowRect(3).topLeft() + QPoint(22, 3), QSize(120, 13)));
  const auto fourthShown = [&] {
    const QImage cell = desktop::grabOf(w.xid()).copy(fourthTitle);
    const QRgb background = cell.pixel(0, 0);
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x)
        if (cell.pixel(x, y) != background) return true;
    return false;
  };
  desktop::click(w.centreOf(design.txtSearch.place));
  qsizetype from = mark();
  desktop::type("Sec");
  ASSERT_TRUE(logged(from, "Search rows shown: 1")) << qPrintable(logSince(from));

  const QString dialog = fileCommandDialog("FileOpen");
  ASSERT_FALSE(dialog.isEmpty()) << qPrintable(program.output());
  desktop::FileNameField field(dialog.toULongLong());
  ASSERT_TRUE(field.waitForEntries());
  ASSERT_TRUE(field.type("Fourth.wav"));
  from = mark();
  ASSERT_TRUE(returnIn(dialog));
  // The field emptied (the program logs each change of it), and every row listed.
  ASSERT_TRUE(logged(from, "Search field \"\"")) << qPrintable(logSince(from));
  ASSERT_TRUE(onlyTheMainWindow()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  EXPECT_TRUE(desktop::waitUntil(fourthShown)) << "the added track is not listed";
  desktop::screenshotOf(w.xid(), "use-added-during-search");
  EXPECT_FALSE(logSince(from).contains("Search field \"S"));

  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
  EXPECT_EQ(savedTitles(fixtures::readFile(saved())),
            (QStringList{"First", "Second", "Third", "Fourth.wav"}));
}

// The toolbar's clock: after Next while paused it shows the new track's start, and after
// the track is unloaded (a search begins) it shows zero beside "No track".
TEST_F(RepairsFromUse, TheClockShowsTheLoadedTracksTimeAndZeroWithoutOne) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  const auto& design = mainWindowLayout::kDesign;
  const QRect clock =
      w.inWindow(QRect(w.placed(design.labTime.place).topLeft() + QPoint(2, 2), QSize(110, 16)));
  const auto shown = [&] { return desktop::grabOf(w.xid()).copy(clock); };
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  const QImage zero = shown();  // 00:00:00.000, as the window opens
  // Played until the clock moves, then paused.
  const auto pauseOnceMoved = [&](qsizetype from) {
    if (!desktop::waitUntil([&] { return shown() != zero; }, 10000)) return false;
    desktop::key("space");
    return logged(from, "Stopping Track");
  };

  qsizetype from = mark();
  desktop::doubleClick(w.trackRow(0));  // loads and plays
  ASSERT_TRUE(logged(from, "Populating settings")) << qPrintable(program.output());
  ASSERT_TRUE(pauseOnceMoved(from)) << qPrintable(program.output());
  // The clock stands at the pause (the last tick painted).
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  EXPECT_NE(shown(), zero);

  // Next, paused: the second track at its start.
  from = mark();
  const QPoint next = w.centreOf(design.butFF.place);
  desktop::moveTo(next + QPoint(4, 0));
  desktop::click(next);
  ASSERT_TRUE(logged(from, "t2.wav")) << qPrintable(logSince(from));
  ASSERT_TRUE(logged(from, "Populating settings")) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-clock-after-next-paused");
  EXPECT_TRUE(desktop::waitUntil([&] { return shown() == zero; }))
      << "the clock shows the first track's time";
  EXPECT_FALSE(logSince(from).contains("Playing Track"));

  // Played a while, then unloaded by a search: zero.
  from = mark();
  desktop::key("space");
  ASSERT_TRUE(logged(from, "Playing Track")) << qPrintable(logSince(from));
  ASSERT_TRUE(pauseOnceMoved(from)) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  EXPECT_NE(shown(), zero);
  desktop::click(w.centreOf(design.txtSearch.place));
  from = mark();
  desktop::type("Thi");
  ASSERT_TRUE(logged(from, "Search rows shown: 1")) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "use-clock-after-unload");
  EXPECT_TRUE(desktop::waitUntil([&] { return shown() == zero; }))
      << "the clock keeps the unloaded track's time";
  ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
}

// File > Export Playlist of a playlist whose files are gone (40 of them, then 5,000): the
// report of the missing files fits the screen, its text whole and scrolling, and its OK
// button lies on the screen and answers a click.
TEST_F(RepairsFromUse, ExportsReportOfMissingFilesFitsTheScreenAndItsButtonAnswersAClick) {
  const QString out = home.path() + "/out";
  ASSERT_TRUE(QDir().mkpath(out));
  program.setWorkingFolder(out);
  for (const int missing : {40, 5000}) {
    SCOPED_TRACE(std::to_string(missing) + " files missing");
    QStringList tracks;
    for (int i = 0; i < missing; ++i) {
      tracks << fixtures::trackXml(QString("m%1").arg(i), QString("Gone %1").arg(i),
                                   "00:00:06.000");
    }
    ASSERT_FALSE(fixtures::writeOnePlaylistLibrary(data(), "Gone", tracks).isEmpty());
    ASSERT_TRUE(start(missing)) << qPrintable(program.output());
    const QString name = QString("Missing%1").arg(missing);
    const QString dialog = fileCommandDialog("FileExportPlaylist");
    ASSERT_FALSE(dialog.isEmpty()) << qPrintable(program.output());
    desktop::key("BackSpace");
    ASSERT_TRUE(desktop::waitForHandled(dialog.toULongLong()));
    desktop::FileNameField field(dialog.toULongLong());
    ASSERT_TRUE(field.type(name)) << leftOpen("use-export-missing-not-named");
    const QStringList shown = program.windows();
    const qsizetype from = mark();
    ASSERT_TRUE(returnIn(dialog)) << leftOpen("use-export-missing-list-open");
    // The export's sheet may come first: the report is the tall window that follows the
    // package's save.
    ASSERT_TRUE(logged(from, "Saving to playlist file:", 120000)) << qPrintable(logSince(from));
    QString report;
    ASSERT_TRUE(desktop::waitUntil(
        [&] {
          for (const QString& window : program.windows()) {
            if (!shown.contains(window) && desktop::screenRect(window).height() > 200)
              report = window;
          }
          return !report.isEmpty();
        },
        30000))
        << leftOpen("use-export-missing-no-report");
    ASSERT_TRUE(desktop::waitForFocus(report.toULongLong()));
    ASSERT_TRUE(desktop::waitForHandled(report.toULongLong()));
    const QString screenName = QString("use-export-missing-%1").arg(missing);
    desktop::screenshotOf(report.toULongLong(), screenName);
    const QRect box = desktop::screenRect(report);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(box)) << box.y() << "+" << box.height();
    const QRect ok = longMessageOK(box.size()).translated(box.topLeft());
    ASSERT_TRUE(screen.contains(ok.center())) << ok.y();
    desktop::click(ok.center());
    EXPECT_TRUE(onlyTheMainWindow()) << leftOpen(screenName + "-not-answered");
    ASSERT_TRUE(closeProgram()) << qPrintable(program.output());
    EXPECT_TRUE(QFileInfo(out + "/" + name + ".cvpp/index.xml").isFile());
  }
}
