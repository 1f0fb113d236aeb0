// Import Playlist and Export Playlist of large packages under real X input: each way of
// quitting while the copy is under way (SIGTERM, SIGINT, Ctrl+Q, the close box, the display
// lost) stops it after the file in hand and ends the program, with no working folder left
// (in the library, or beside the export's target) and the working playlist as it was; a
// SIGKILL leaves the import's folder, and the next start removes it.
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
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

#include <csignal>

namespace {

// Enough copying that the import is still under way when the quit comes: some
// gigabytes, from one file linked under every track's name.
constexpr int kFiles = 1000;
constexpr qsizetype kFileBytes = qsizetype(2) << 20;

class LongCommandStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    mPackage = fixtures::writeOnePlaylistLibrary(
        data(), "Rehearsal", {fixtures::trackXml("t1", "Song 1", "00:03:00.000")});
    ASSERT_FALSE(mPackage.isEmpty());
    ASSERT_TRUE(fixtures::writeFile(mPackage + "/Media/t1.wav", "RIFF"));
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    // The package to import, beside where the program works.
    writeBigPackage(shared() + "/Big.cvpp");
    mBefore = fixtures::readFile(mPackage + "/index.xml");
    program.setWorkingFolder(shared());
  }

  // A package of kFiles tracks at `folder`, each with its media file (one file linked under
  // every name), its document of the same form as the library's own.
  void writeBigPackage(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder + "/Media"));
    QStringList tracks;
    for (int i = 1; i <= kFiles; ++i) {
      tracks << fixtures::trackXml(QString("b%1").arg(i), QString("Big %1").arg(i), "00:03:00.000");
    }
    const QString first = folder + "/Media/b1.wav";
    ASSERT_TRUE(fixtures::writeFile(first, QByteArray("RIFF") + QByteArray(kFileBytes, 'x')));
    for (int i = 2; i <= kFiles; ++i) {
      const QByteArray name = QFile::encodeName(folder + QString("/Media/b%1.wav").arg(i));
      ASSERT_EQ(::link(QFile::encodeName(first).constData(), name.constData()), 0);
    }
    QByteArray document = fixtures::readFile(mPackage + "/index.xml");
    const qsizetype at = document.indexOf("<track ");
    ASSERT_GT(at, 0);
    document = document.left(at) + tracks.join('\n').toUtf8() + "\n</playlist>\n";
    ASSERT_TRUE(fixtures::writeFile(folder + "/index.xml", document));
  }

  QString data() const { return home.path() + "/data"; }
  QString shared() const { return home.path() + "/shared"; }
  QString library() const { return QFileInfo(mPackage).path(); }
  // The library's hidden working folders (a copy coming in).
  QStringList workingFolders() const {
    return QDir(library()).entryList({".*-*"}, QDir::AllEntries | QDir::Hidden);
  }

  bool start(int tracks = 1) {
    if (!program.start() || !w.waitForReady(program, tracks)) return false;
    frame = desktop::windowGeometry(w.id());
    return true;
  }
  QMenuBar* laidOutBar() { return desktop::laidOutMenuBar(frame["WIDTH"]).qtMenuBar(); }
  // The File menu's `item` chosen with the pointer; the window it opens, once painted.
  QString fileCommand(const char* item) {
    QStringList before = program.windows();
    desktop::moveTo(w.at(500, 300));
    const QRect title =
        laidOutBar()->actionGeometry(MenuBar1::instance().FindItem("FileMenu")->action());
    desktop::click(QPoint(frame["X"], frame["Y"]) + title.center());
    const QString popup = program.waitForNewWindow(before);
    if (popup.isEmpty() || !desktop::waitForHandled(popup.toULongLong())) return QString();
    QMenu* menu = MenuBar1::instance().FindItem(item)->Parent()->menu();
    menu->ensurePolished();
    const QRect r = menu->actionGeometry(MenuBar1::instance().FindItem(item)->action());
    const QMap<QString, int> g = desktop::windowGeometry(popup);
    before = program.windows();
    desktop::click(QPoint(g["X"] + r.left() + 30, g["Y"] + r.center().y()));
    const QString opened = program.waitForNewWindow(before + QStringList{popup});
    if (opened.isEmpty() || !desktop::waitForHandled(opened.toULongLong())) return QString();
    return opened;
  }
  // File > Export Playlist with the pointer, "Out" typed into the save dialog; true once
  // the package is being built (its folder beside the target).
  bool beginExport() {
    const QString dialog = fileCommand("FileExportPlaylist");
    if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong())) return false;
    desktop::key("BackSpace");  // the proposed name goes
    if (!desktop::waitForHandled(dialog.toULongLong())) return false;
    desktop::FileNameField field(dialog.toULongLong());
    if (!field.type("Out")) return false;
    desktop::screenshotOf(dialog.toULongLong(), "long-export-named");
    if (!program.returnInFileDialog(dialog, w.id())) return false;
    return desktop::waitUntil([&] { return !exportFolders().isEmpty(); }, 60000);
  }
  // What the export builds or leaves beside its target.
  QStringList exportFolders() const {
    return QDir(shared()).entryList({".Out.cvpp-*", "Out.cvpp"}, QDir::AllEntries | QDir::Hidden);
  }
  // File > Import Playlist with the pointer, Yes to the question, Big.cvpp typed into the
  // folder dialog; true once the copy is under way (its folder in the library).
  bool beginImport() {
    const QString question = fileCommand("fileImportPlaylist");
    if (question.isEmpty()) return false;
    const QMap<QString, int> q = desktop::windowGeometry(question);
    const QStringList before = program.windows();
    desktop::click(QPoint(q["X"], q["Y"]) + desktop::importQuestionYes().center());
    const QString dialog = program.waitForNewWindow(before);
    if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong()) ||
        !desktop::waitForHandled(dialog.toULongLong())) {
      return false;
    }
    desktop::FileNameField field(dialog.toULongLong());
    if (!field.waitForEntries() || !field.type("Big.cvpp") || !field.waitForSelected()) {
      return false;
    }
    desktop::screenshotOf(dialog.toULongLong(), "long-import-chosen");
    if (!program.returnInFileDialog(dialog, w.id())) return false;
    return desktop::waitUntil([&] { return !workingFolders().isEmpty(); }, 60000);
  }

  // The ways a command under way meets the end of the program.
  enum class Way { Term, Interrupt, CtrlQ, CloseBox, DisplayLost };
  // Ends the program `way` and waits for its end: status 0, or with the display lost, any
  // exit that is no crash.
  void quit(Way way) {
    int status = -1;
    switch (way) {
      case Way::Term:
        status = program.signalAndWait(SIGTERM, 120000);
        break;
      case Way::Interrupt:
        status = program.signalAndWait(SIGINT, 120000);
        break;
      case Way::CtrlQ:
        desktop::key("ctrl+q");
        status = program.waitForExit(120000);
        break;
      case Way::CloseBox:
        desktop::requestClose(w.xid());
        status = program.waitForExit(120000);
        break;
      case Way::DisplayLost:
        desktop::breakConnectionOf(w.xid());
        status = program.waitForExit(120000);
        EXPECT_GE(status, 0) << "ended by a signal or not at all";
        EXPECT_FALSE(program.output().contains("Sanitizer") ||
                     program.output().contains("runtime error"))
            << qPrintable(program.output().right(4000));
        return;
    }
    EXPECT_EQ(status, 0) << qPrintable(program.output().right(4000));
  }

  QTemporaryDir home;
  desktop::Program program{home.path() + "/data"};
  desktop::ProgramWindow w;
  QMap<QString, int> frame;
  QString mPackage;
  QByteArray mBefore;
};

}  // namespace

// Each way of quitting while the package is copied in: the copy stops, its folder goes,
// and the program ends with the working playlist as it was. The display lost (the X
// server closes the program's connection) ends it at once: the folder goes all the same.
TEST_F(LongCommandStop, AQuitDuringImportPlaylistEndsTheProgramAndLeavesNoWorkingFolder) {
  for (const Way way : {Way::Term, Way::CtrlQ, Way::CloseBox, Way::DisplayLost}) {
    SCOPED_TRACE(static_cast<int>(way));
    ASSERT_TRUE(start()) << qPrintable(program.output());
    ASSERT_TRUE(beginImport()) << qPrintable(program.output());
    // The window answers and repaints while the copy goes on.
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "long-import-under-way");
    quit(way);
    if (way != Way::DisplayLost) {
      EXPECT_TRUE(program.output().contains("Playlist import stopped; its copy removed"))
          << qPrintable(program.output().right(4000));
    }
    EXPECT_EQ(workingFolders(), QStringList{});
    EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
    EXPECT_FALSE(QFileInfo::exists(data() + "/Cantavo 2/.working-folders"));
  }
}

// A kill while the package is copied in leaves the copy's folder; the next start removes
// it, and nothing else.
TEST_F(LongCommandStop, AKillDuringImportPlaylistLeavesAFolderTheNextStartRemoves) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  ASSERT_TRUE(beginImport()) << qPrintable(program.output());
  program.signalAndWait(SIGKILL, 60000);
  ASSERT_EQ(workingFolders().size(), 1);
  // A folder of the same look that no run of the program made stays.
  ASSERT_TRUE(QDir().mkpath(library() + "/.playlist.cvpp-import-1-0"));

  desktop::Program again(data());
  again.setWorkingFolder(shared());
  ASSERT_TRUE(again.start() && w.waitForReady(again, 1)) << qPrintable(again.output());
  EXPECT_EQ(workingFolders(), QStringList{".playlist.cvpp-import-1-0"});
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  ASSERT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
  EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
}

// SIGTERM, SIGINT, Ctrl+Q, the close box and the display lost while the package is built
// beside its target (the keys and the close box given while the export's sheet is on the
// screen): the export stops, its folder goes, and the program ends with the playlist as it
// was.
TEST_F(LongCommandStop, AQuitDuringExportPlaylistEndsTheProgramAndLeavesNoWorkingFolder) {
  writeBigPackage(mPackage);
  mBefore = fixtures::readFile(mPackage + "/index.xml");
  for (const Way way : {Way::Term, Way::Interrupt, Way::CtrlQ, Way::CloseBox, Way::DisplayLost}) {
    SCOPED_TRACE(static_cast<int>(way));
    ASSERT_TRUE(start(kFiles)) << qPrintable(program.output());
    ASSERT_TRUE(beginExport()) << qPrintable(program.output());
    const qulonglong sheet = program.waitForWindow("^Importing Tracks$", 60000);
    ASSERT_NE(sheet, 0u) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForFocus(sheet));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "long-export-under-way");
    quit(way);
    if (way != Way::DisplayLost) {
      EXPECT_TRUE(program.output().contains("Export stopped; its package removed"))
          << qPrintable(program.output().right(4000));
    }
    EXPECT_EQ(exportFolders(), QStringList{});
    EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
    EXPECT_FALSE(QFileInfo::exists(data() + "/Cantavo 2/.working-folders"));
  }
}
