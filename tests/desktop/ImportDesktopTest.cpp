// Getting music in, as a user does it on a real X server: audio files dragged
// from another application's window onto the built program's track list
// show the import sheet with its progress and become rows that the closing
// save keeps; Cancel during a long import stops it after the current file; a
// shutdown signal during one stops it, saves and exits cleanly; the display lost during
// one keeps what it added. The sheet's
// looks, light and dark, are screenshots of the sheet itself.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/general.h"
#include "app/modPrefs.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"
#include "transfer/frmImport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <csignal>
#include <functional>
#include <iostream>
#include <random>

namespace {

// Another application's window: a press on it starts a drag of file URLs, as
// a file manager's does. The drag's loop runs inside the press; `duringDrag`
// runs inside that loop, once it has begun.
class FileSource : public QWidget {
 public:
  explicit FileSource(QList<QUrl> urls) : mUrls(std::move(urls)) {
    setWindowTitle(QStringLiteral("Files"));
    setGeometry(1600, 60, 200, 150);
    // A drag whose loop outlives its button's release is ended here, so that the
    // test fails instead of waiting in the loop for good.
    mBound.setSingleShot(true);
    mBound.setInterval(60000);
    QObject::connect(&mBound, &QTimer::timeout, [this] {
      stuck = true;
      QDrag::cancel();
    });
  }
  std::function<void(QDrag&)> duringDrag;
  // Set when the last drag's loop went on a minute after its button's release.
  bool stuck = false;
  // Called once the button that holds the drag has been let go.
  void released() { mBound.start(); }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    stuck = false;
    auto* mime = new QMimeData;
    mime->setUrls(mUrls);
    // Made on the heap: the drop fetches the data after exec has returned.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (duringDrag) QTimer::singleShot(0, drag, [this, drag] { duringDrag(*drag); });
    drag->exec(Qt::CopyAction);
    mBound.stop();
  }

 private:
  QList<QUrl> mUrls;
  QTimer mBound;
};

QMap<QString, int> geometryOf(qulonglong window) {
  return desktop::windowGeometry(QString::number(window));
}

// A data home whose working playlist holds one track, the log on.
struct Home {
  QTemporaryDir dir;
  QString data() const { return dir.path() + "/data"; }
  QString package() const { return data() + "/Cantavo 2/Library/playlist.cvpp"; }
  QString incoming() const { return dir.path() + "/Incoming"; }
  void write() {
    QString t =
        "<track id=\"t1\" path=\"t1.wav\" name=\"First\" time=\"00:00:01.000\" artist=\"A\" "
        "album=\"B\" type=\"wav\" volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" "
        "balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" "
        "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
    for (int l = 1; l <= 5; ++l)
      t += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
    t += " markerlabels=\"\" markerlocs=\"\" />";
    ASSERT_TRUE(fixtures::writeFile(
        package() + "/index.xml",
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" name=\"Rehearsal\" "
         "columns=\"18,200\">\n" +
         t + "\n</playlist>\n")
            .toUtf8()));
    QDir().mkpath(package() + "/Media");
    ASSERT_EQ(fixtures::makeTone(package() + "/Media/t1.wav", 1.0), "");
    ASSERT_TRUE(fixtures::writeFile(data() + "/Cantavo 2/Library/index", "playlist.cvpp\n"));
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }
  // `count` copies of one tagged MP3 of `seconds` and, with `extra`, one file
  // that is no audio.
  QList<QUrl> files(int count, bool extra, double seconds = 3.0) {
    QDir().mkpath(incoming());
    const QString first = incoming() + "/Song 001.mp3";
    EXPECT_EQ(fixtures::makeTone(first, seconds, 440, 2,
                                 {"-metadata", "title=Dropped", "-metadata", "artist=Player"}),
              "");
    QList<QUrl> urls{QUrl::fromLocalFile(first)};
    for (int i = 2; i <= count; ++i) {
      const QString name = incoming() + QString("/Song %1.mp3").arg(i, 3, 10, QChar('0'));
      QFile::copy(first, name);
      urls << QUrl::fromLocalFile(name);
    }
    if (extra) {
      fixtures::writeFile(incoming() + "/Read me.txt", "not audio");
      urls.insert(1, QUrl::fromLocalFile(incoming() + "/Read me.txt"));
    }
    return urls;
  }
  int savedTracks() const {
    return QString::fromUtf8(fixtures::readFile(package() + "/index.xml")).count("<track ");
  }
  int mediaFiles() const { return QDir(package() + "/Media").entryList(QDir::Files).size(); }
  // The file names the saved document lists, and every entry of Media.
  QStringList listedFiles() const {
    QStringList names;
    static const QRegularExpression path(" path=\"([^\"]*)\"");
    const QString text = QString::fromUtf8(fixtures::readFile(package() + "/index.xml"));
    for (auto m = path.globalMatch(text); m.hasNext();) names << m.next().captured(1);
    names.sort();
    return names;
  }
  QStringList mediaEntries() const {
    QStringList names =
        QDir(package() + "/Media")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }
};

// The program started on `home`, its working playlist listed; its main
// window (an invalid one when it did not show).
desktop::ProgramWindow startProgram(desktop::Program& program) {
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  desktop::ProgramWindow w;
  if (program.start()) w.waitForReady(program, 1);
  return w;
}

// Drags the source's files onto the track list of the main window. The press
// starts the drag, whose loop runs the rest of the gesture: the pointer moves
// there step by step, each motion taken in by the drag, and the button is let
// go once the program has answered the last position and takes the drop (a
// release before that answer cancels the drop). Returns once the drop is done:
// true, or false with the reason when the drag was not taken or did not end.
::testing::AssertionResult dragOntoTrackList(FileSource& source, const desktop::ProgramWindow& w) {
  const QPoint from = desktop::centreOf(&source);
  const QPoint to = w.trackRow(4, -9);  // below the rows
  desktop::moveTo(from);
  bool began = false;
  Qt::DropAction taken = Qt::IgnoreAction;
  source.duringDrag = [&](QDrag& drag) {
    began = true;
    const QMetaObject::Connection noted = QObject::connect(
        &drag, &QDrag::actionChanged, &drag, [&taken](Qt::DropAction action) { taken = action; });
    for (int i = 1; i <= 20; ++i) desktop::moveTo(from + (to - from) * i / 20);
    // The program has handled the positions sent so far and its answers are in; a
    // position held back until an answer came has gone and been answered too.
    desktop::waitForHandled(w.xid(), 60000);
    desktop::waitForHandled(w.xid(), 60000);
    desktop::waitUntil([&] { return taken == Qt::CopyAction; }, 60000);
    QObject::disconnect(noted);
    desktop::release(1);
    source.released();
  };
  desktop::press(1);
  source.duringDrag = nullptr;
  if (!began) return ::testing::AssertionFailure() << "the press on the file window began no drag";
  if (source.stuck) {
    return ::testing::AssertionFailure()
           << "the drag went on a minute after its button was let go (cancelled)";
  }
  if (taken != Qt::CopyAction)
    return ::testing::AssertionFailure() << "the track list did not take the drag";
  return ::testing::AssertionSuccess();
}

// The title of an X window.
QString titleOf(qulonglong window) {
  return desktop::xdoOutput({"getwindowname", QString::number(window)}).trimmed();
}

// The program's visible window titled `title`, other than `except`; 0 when none.
qulonglong windowTitled(desktop::Program& program, const QString& title, qulonglong except = 0) {
  for (const QString& w : program.windows()) {
    if (w.toULongLong() != except && titleOf(w.toULongLong()) == title) return w.toULongLong();
  }
  return 0;
}

// Waits for the import sheet; its X window id, or 0.
qulonglong waitForSheet(desktop::Program& program) {
  qulonglong sheet = 0;
  desktop::waitUntil([&] { return (sheet = windowTitled(program, "Importing Tracks")) != 0; },
                     60000);
  return sheet;
}

int added(const desktop::Program& program) { return program.output().count("Added to dictionary"); }

}  // namespace

TEST(ImportDesktop, FilesDraggedOntoTheTrackListShowTheSheetAndBecomeSavedRows) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  FileSource source(home.files(12, true));
  desktop::Program program(home.data());
  const desktop::ProgramWindow w = startProgram(program);
  const qulonglong window = w.xid();
  ASSERT_NE(window, 0u) << qPrintable(program.output());
  ASSERT_TRUE(desktop::showActive(&source));

  ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
  const qulonglong sheet = waitForSheet(program);
  ASSERT_NE(sheet, 0u) << qPrintable(program.output());
  // The refused file is named in the box that ends the import.
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Not added: " + home.incoming() + "/Read me.txt"); },
      60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) == 12; }, 60000));
  // The message box over the sheet, closed as its window's close button would.
  qulonglong box = 0;
  ASSERT_TRUE(desktop::waitUntil([&] {
    return (box = windowTitled(program, "Cantavo 2", window)) != 0;
  })) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(box));
  desktop::screenshotOf(box, "import-refused-files");
  ASSERT_TRUE(desktop::requestClose(box));
  ASSERT_TRUE(desktop::waitUntil([&] {
    return windowTitled(program, "Cantavo 2", window) == 0 &&
           windowTitled(program, "Importing Tracks") == 0;
  })) << qPrintable(program.output());
  desktop::screenshotOf(window, "import-rows-added");

  ASSERT_TRUE(desktop::requestClose(window));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(home.savedTracks(), 13);
  EXPECT_EQ(home.mediaFiles(), 13);
  EXPECT_EQ(QString::fromUtf8(fixtures::readFile(home.package() + "/index.xml"))
                .count("name=\"Dropped\" time=\"00:00:03."),
            12);
}

TEST(ImportDesktop, CancelDuringALongImportStopsAfterTheCurrentFileAndTheSheetRepaints) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  FileSource source(home.files(200, false));
  desktop::Program program(home.data());
  const desktop::ProgramWindow w = startProgram(program);
  const qulonglong window = w.xid();
  ASSERT_NE(window, 0u) << qPrintable(program.output());
  ASSERT_TRUE(desktop::showActive(&source));

  ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
  const qulonglong sheet = waitForSheet(program);
  ASSERT_NE(sheet, 0u) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= 3; }, 60000));
  // The sheet shows progress while the import holds the program: two looks
  // of it some files apart differ.
  const QImage early = desktop::screenshotOf(sheet, "import-sheet-progress-early");
  const int seen = added(program);
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= seen + 5; }, 60000));
  const QImage later = desktop::screenshotOf(sheet, "import-sheet-progress-later");
  EXPECT_NE(early, later);
  // A close from the window system is refused while it works: the sheet is
  // still there once the import has gone two files on (a file each turn of
  // the event loop, which handles the close).
  desktop::requestClose(sheet);
  const int asked = added(program);
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= asked + 2; }, 60000));
  EXPECT_TRUE(program.windows().contains(QString::number(sheet)));

  const QMap<QString, int> g = geometryOf(sheet);
  const QPoint cancel = frmImportDesign::kDesign.PushButton1.place.bounds.toQRect().center();
  desktop::click(QPoint(g["X"], g["Y"]) + cancel);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return !program.windows().contains(QString::number(sheet)); }, 60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::requestClose(window));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const int kept = added(program);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 200);
  EXPECT_EQ(home.savedTracks(), 1 + kept);
  EXPECT_EQ(home.mediaFiles(), 1 + kept);
}

TEST(ImportDesktop, AShutdownSignalDuringAnImportStopsItSavesAndExitsCleanly) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  FileSource source(home.files(200, false));
  desktop::Program program(home.data());
  const desktop::ProgramWindow w = startProgram(program);
  const qulonglong window = w.xid();
  ASSERT_NE(window, 0u) << qPrintable(program.output());
  ASSERT_TRUE(desktop::showActive(&source));

  ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= 2; }, 60000))
      << qPrintable(program.output());
  EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
  const int kept = added(program);
  EXPECT_LT(kept, 200);
  EXPECT_EQ(home.savedTracks(), 1 + kept);
  EXPECT_EQ(home.mediaFiles(), 1 + kept);
}

// The display lost while files are added (the X server closes the program's connection):
// the program ends at once with the tracks added so far saved with their copies. After one
// more start and quit, Media holds exactly the files the playlist lists.
TEST(ImportDesktop, TheDisplayLostDuringAnImportKeepsTheTracksAddedAndNothingUnlisted) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  constexpr int kFiles = 300;
  FileSource source(home.files(kFiles, false, 0.3));
  desktop::Program program(home.data());
  const desktop::ProgramWindow w = startProgram(program);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());
  ASSERT_TRUE(desktop::showActive(&source));
  ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= 3; }, 120000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::breakConnectionOf(w.xid()));
  EXPECT_GE(program.waitForExit(120000), 0) << "ended by a signal or not at all";
  const int kept = added(program);
  EXPECT_LT(kept, kFiles) << "the import ran to its end";
  EXPECT_EQ(home.savedTracks(), 1 + kept) << qPrintable(program.output().right(4000));

  source.hide();
  QCoreApplication::processEvents();
  desktop::Program again(home.data());
  const desktop::ProgramWindow w2 = startProgram(again);
  ASSERT_NE(w2.xid(), 0u) << qPrintable(again.output());
  ASSERT_TRUE(desktop::requestClose(w2.xid()));
  EXPECT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
  EXPECT_EQ(home.savedTracks(), 1 + kept);
  EXPECT_EQ(home.mediaEntries(), home.listedFiles());
}

// The import's sheet on the screen with the keyboard focus, the main window under it
// blocked: Ctrl+Q pressed in the sheet, and the main window's close box, are the quit all
// the same. The import stops after the file in hand, and the program ends with what it
// imported saved.
TEST(ImportDesktop, AQuitWhileItsSheetShowsStopsItSavesAndEnds) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the main window's close box" : "Ctrl+Q in the sheet");
    Home home;
    home.write();
    FileSource source(home.files(200, false));
    desktop::Program program(home.data());
    const desktop::ProgramWindow w = startProgram(program);
    ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());
    ASSERT_TRUE(desktop::showActive(&source));
    ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
    const qulonglong sheet = waitForSheet(program);
    ASSERT_NE(sheet, 0u) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil([&] { return added(program) >= 2; }, 60000));
    ASSERT_TRUE(desktop::focus(sheet));
    desktop::screenshotOf(sheet, "import-sheet-before-quit");
    if (closeBox) {
      ASSERT_TRUE(desktop::requestClose(w.xid()));
    } else {
      desktop::key("ctrl+q");
    }
    ASSERT_EQ(program.waitForExit(120000), 0) << qPrintable(program.output());
    const int kept = added(program);
    EXPECT_LT(kept, 200) << qPrintable(program.output());
    EXPECT_EQ(home.savedTracks(), 1 + kept);
    EXPECT_EQ(home.mediaFiles(), 1 + kept);
  }
}

// A SIGKILL at a random moment of a 100-file import, again and again: while
// the files are copied, and after the import has ended. After each the next
// start lists the old tracks with nothing unlisted in Media, or the new ones
// with their files; never the old tracks beside orphaned copies.
TEST(ImportDesktop, AKillAtAnyMomentLeavesTheOldTracksOrTheNewOnesAndNothingUnlisted) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  constexpr int kFiles = 100;
  FileSource source(home.files(kFiles, false, 0.3));
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  constexpr int kRuns = 22;
  int listed = 1;
  int keptNew = 0;
  int keptOld = 0;
  // The last run's kill came once the import's sheet had gone: the import had saved.
  bool savedBeforeKill = false;
  for (int run = 0; run <= kRuns; ++run) {
    // The file window is hidden while the program starts: the program's
    // windows are the visible ones with a name.
    source.hide();
    QCoreApplication::processEvents();
    desktop::Program program(home.data());
    const desktop::ProgramWindow w = startProgram(program);
    ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());
    // What the start lists: the tracks before the import or all of them, and
    // exactly their files in Media; the import's journal gone.
    const int saved = home.savedTracks();
    ASSERT_TRUE(saved == listed || saved == listed + kFiles) << run << ": " << saved;
    // The sheet closes only after the save has been written.
    if (savedBeforeKill) {
      ASSERT_EQ(saved, listed + kFiles) << "run " << run;
    }
    (saved == listed ? keptOld : keptNew) += run > 0 ? 1 : 0;
    listed = saved;
    ASSERT_EQ(home.mediaEntries(), home.listedFiles()) << "run " << run;
    ASSERT_FALSE(QFileInfo::exists(home.package() + "/.importing")) << "run " << run;
    if (run == kRuns) {
      ASSERT_TRUE(desktop::requestClose(w.xid()));
      EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
      break;
    }

    ASSERT_TRUE(desktop::showActive(&source));
    const qsizetype savesBefore = program.output().count("Saving to playlist file");
    ASSERT_TRUE(dragOntoTrackList(source, w)) << qPrintable(program.output());
    // One kill in four after the import has ended, by turns once its save has
    // begun (logged before the file is written: either list may stay) and once
    // its sheet has gone (the save written: the new tracks stay); the others
    // after a random number of copies begun.
    const bool afterEnd = run % 4 == 3;
    const bool sheetGone = afterEnd && run % 8 == 3;
    const int copies = std::uniform_int_distribution<int>(1, kFiles)(random);
    const auto begun = [&] { return program.output().count("Copying audio file to"); };
    if (afterEnd) {
      ASSERT_TRUE(desktop::waitUntil(
          [&] {
            return program.output().count("Saving to playlist file") > savesBefore &&
                   (!sheetGone || windowTitled(program, "Importing Tracks") == 0);
          },
          120000))
          << qPrintable(program.output());
    } else {
      ASSERT_TRUE(desktop::waitUntil([&] { return begun() >= copies; }, 120000))
          << qPrintable(program.output());
    }
    std::cout << "run " << run << ": killed "
              << (afterEnd ? (sheetGone ? "after the import, its sheet gone"
                                        : "once the import's save began")
                           : "after copy " + std::to_string(begun()) + " began")
              << std::endl;
    savedBeforeKill = sheetGone;
    program.signalAndWait(SIGKILL);
  }
  std::cout << "kept the old tracks " << keptOld << " times, the new ones " << keptNew << " times"
            << std::endl;
  EXPECT_GT(keptOld, 0);
  EXPECT_GT(keptNew, 0);
}

// The Add dialog (Ctrl+O) opens in the desktop's music folder the first time: a name
// typed alone is found there. Afterwards it opens where the last file was chosen.
TEST(ImportDesktop, TheAddDialogOpensInTheMusicFolderThenWhereTheLastFileCameFrom) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Home home;
  home.write();
  const QString music = home.dir.path() + "/Songs";
  const QString other = home.dir.path() + "/Rehearsal/Week 1";
  ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(other));
  ASSERT_EQ(fixtures::makeTone(music + "/one.wav", 1.0), "");
  ASSERT_EQ(fixtures::makeTone(other + "/two.wav", 1.0), "");
  ASSERT_EQ(fixtures::makeTone(other + "/three.wav", 1.0), "");
  ASSERT_TRUE(fixtures::writeFile(home.dir.path() + "/config/user-dirs.dirs",
                                  "XDG_MUSIC_DIR=\"$HOME/Songs\"\n"));
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  desktop::Program program(
      home.data(), QString(),
      {"HOME=" + home.dir.path(), "XDG_CONFIG_HOME=" + home.dir.path() + "/config"});
  desktop::ProgramWindow w;
  ASSERT_TRUE(program.start() && w.waitForReady(program, 1)) << qPrintable(program.output());
  const qulonglong window = w.xid();

  struct Step {
    QString folder;  // gone into first, when not empty
    QString typed;   // into the dialog's file name field
    const char* screen;
  };
  const Step steps[] = {{QString(), "one.wav", "add-dialog-first-music-folder"},
                        {other, "two.wav", "add-dialog-second"},
                        {QString(), "three.wav", "add-dialog-third-last-folder"}};
  int count = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.screen);
    desktop::focus(window);
    ASSERT_TRUE(desktop::waitForFocus(window));
    const QStringList before = program.windows();
    desktop::key("ctrl+o");
    const QString dialog = program.waitForNewWindow(before);
    ASSERT_FALSE(dialog.isEmpty()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForFocus(dialog.toULongLong()));
    ASSERT_TRUE(desktop::waitForHandled(dialog.toULongLong()));
    desktop::screenshotOf(dialog.toULongLong(), s.screen);
    desktop::FileNameField field(dialog.toULongLong());
    if (!s.folder.isEmpty()) {
      ASSERT_TRUE(field.type(s.folder) && field.enterFolder());
    } else {
      ASSERT_TRUE(field.waitForEntries());
    }
    ASSERT_TRUE(field.type(s.typed));
    ASSERT_TRUE(program.returnInFileDialog(dialog, QString::number(window)));
    ++count;
    ASSERT_TRUE(desktop::waitUntil([&] { return added(program) == count; }, 30000))
        << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return program.windows() == QStringList{QString::number(window)}; }, 30000))
        << qPrintable(program.output());
  }
  ASSERT_TRUE(desktop::requestClose(window));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(home.savedTracks(), 4);
}

TEST(ImportDesktop, TheSheetLightAndDark) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder({});
  frmNewMain& main = frmNewMain::instance();
  main.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(main.widget()));
  for (const bool dark : {false, true}) {
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    frmImport& sheet = frmImport::instance();
    sheet.tmrImport.setRunMode(fw::Timer::RunModes::Off);
    sheet.ShowWithin(main);
    sheet.Label1.setText(QStringLiteral("Autumn Leaves (rehearsal take)"));
    sheet.ProgressBar1.setMaximum(9);
    sheet.ProgressBar1.setValue(4);
    ASSERT_TRUE(desktop::waitUntil([&] { return sheet.widget()->isVisible(); }));
    ASSERT_TRUE(desktop::waitForExposed(sheet.widget()));
    const QImage shot =
        desktop::screenshot(sheet.widget(), dark ? "import-sheet-dark" : "import-sheet-light");
    ASSERT_FALSE(shot.isNull());
    // The background follows the appearance.
    const int lightness = QColor(shot.pixel(5, shot.height() - 5)).lightness();
    EXPECT_EQ(lightness < 128, dark) << lightness;
    sheet.updateMain();  // the end of an empty import closes it
  }
  fw::followAppearance(false);
}
