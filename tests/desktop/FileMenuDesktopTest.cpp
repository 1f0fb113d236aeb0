// The File and Help menus of the built program under real X input: each
// command chosen with the pointer opens its window or dialog (screenshots),
// and closing it gives the main window back with its menu bar on; the help
// page goes to the desktop's browser. Then a version-1 playlist imported
// through File > "Import Old Cantavo v1.2 Playlist...": the confirmation
// answered Yes with the pointer, the file chosen, the import sheet, the
// tracks left out named, the converted playlist listed and saved; light and
// dark.
#include "Desktop.h"
#include "FakePortal.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The confirmation both playlist imports ask first.
const QString kConfirmation =
    "Importing a new playlist will overwrite the contents of your current playlist.\n\nIf you "
    "wish to keep any of the tracks you currently have in your playlist, please export the "
    "playlist before importing a new one.\n\nAre you sure you want to import a new playlist?";

// A closed port on this machine: the update check fails at once, and the help
// page's address names it.
constexpr const char* kMakerSite = "http://127.0.0.1:9";

QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone " + id, "00:00:03.000"); }

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The bar as the program builds it, laid out in this process at the window's width (the
// program hides the Selection and Markers menus as it opens).
MenuBar1& bar(int width) { return desktop::laidOutMenuBar(width); }

// Where a menu's title lies in the bar, and an item in the menu once it is open.
QRect titleRect(const char* menu, int width) {
  return bar(width).qtMenuBar()->actionGeometry(bar(width).FindItem(menu)->action());
}
QRect itemRect(const char* menu, const char* item, int width) {
  QMenu* m = bar(width).FindItem(menu)->menu();
  m->ensurePolished();
  return m->actionGeometry(bar(width).FindItem(item)->action());
}

// Where the import confirmation shows its Yes button: the same box laid out in this
// process (Yes and No with the stop icon, neither the default); also its size, to check
// that the program's box is the same.
std::pair<QRect, QSize> confirmationYes() {
  QMessageBox box;
  box.setIcon(QMessageBox::Critical);
  box.setText(kConfirmation);
  QPushButton* yes = box.addButton("Yes", QMessageBox::ActionRole);
  box.addButton("No", QMessageBox::RejectRole)->setAutoDefault(false);
  yes->setAutoDefault(false);
  desktop::layOutOffScreen(&box);
  return {QRect(yes->mapTo(&box, QPoint(0, 0)), yes->size()), box.size()};
}

// One version-1 track record: 14 lines.
QByteArray oldRecord(const QByteArray& name, const QString& native, const QByteArray& volume,
                     const QByteArray& pitch, const QByteArray& tempo) {
  const QByteArray classic = ("Disk" + QString(native).replace('/', ':')).toUtf8();
  return QList<QByteArray>{name,  classic, "",  volume, "0", "0", "",
                           pitch, tempo,   "5", "9",    "3", "1", ""}
      .join('\r');
}

class FileMenuDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    QString xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
        "name=\"Practice\" columns=\"18,200\">\n" +
        trackXml("t1") + "\n</playlist>\n";
    ASSERT_TRUE(fixtures::writeFile(package() + "/index.xml", xml.toUtf8()));
    ASSERT_TRUE(fixtures::writeFile(library() + "/index", "playlist.cvpp\n"));
    ASSERT_TRUE(QDir().mkpath(package() + "/Media"));
    ASSERT_EQ(fixtures::makeTone(package() + "/Media/t1.wav", 3.0), "");
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    // The desktop's browser: a stand-in that notes the address it is given.
    ASSERT_TRUE(fixtures::writeFile(
        bin() + "/xdg-open",
        "#!/bin/sh\necho \"$1\" >> \"" + (home.path() + "/opened").toUtf8() + "\"\n"));
    ::chmod(QFile::encodeName(bin() + "/xdg-open").constData(), 0755);
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }

  QString data() const { return home.path() + "/data"; }
  QString bin() const { return home.path() + "/bin"; }
  QString library() const { return data() + "/Cantavo 2/Library"; }
  QString package() const { return library() + "/playlist.cvpp"; }

  bool start(const QStringList& environment = {}) {
    program = std::make_unique<desktop::Program>(
        data(), QString(),
        QStringList{"PATH=" + bin() + ":" + qEnvironmentVariable("PATH"),
                    QString("CANTAVO_MAKER_SITE=") + kMakerSite} +
            environment);
    if (!program->start()) return false;
    if (!desktop::waitUntil(
            [&] {
              const QStringList w = program->windows();
              return w.size() == 1 && desktop::windowGeometry(w[0])["WIDTH"] >= 1016;
            },
            60000)) {
      return false;
    }
    window = program->windows().value(0);
    frame = desktop::windowGeometry(window);
    content = desktop::mainContentGeometry(window);
    return focus();
  }
  bool focus() { return desktop::focus(window.toULongLong()); }

  // The menu opened with the pointer on its title; its popup window.
  QString openMenu(const char* menu) {
    const QStringList before = program->windows();
    // Off the title first: a move to where the pointer already is would wait
    // for xdotool's time-out.
    desktop::moveTo(QPoint(content["X"] + 500, content["Y"] + 300));
    desktop::click(QPoint(frame["X"], frame["Y"]) + titleRect(menu, frame["WIDTH"]).center());
    const QString popup = program->waitForNewWindow(before);
    if (!popup.isEmpty() && !desktop::waitForHandled(popup.toULongLong())) return QString();
    return popup;
  }
  // The item chosen with the pointer in the open menu `popup`.
  void choose(const QString& popup, const char* menu, const char* item) {
    const QMap<QString, int> g = desktop::windowGeometry(popup);
    const QRect r = itemRect(menu, item, frame["WIDTH"]);
    desktop::click(QPoint(g["X"] + r.left() + 30, g["Y"] + r.center().y()));
  }
  // Only the main window is left, and its bar opens the File menu again.
  bool backToTheMainWindowWithItsBar() {
    if (!desktop::waitUntil([&] { return program->windows() == QStringList{window}; }, 60000))
      return false;
    if (!focus()) return false;
    const QString popup = openMenu("FileMenu");
    if (popup.isEmpty()) return false;
    desktop::key("Escape");
    return desktop::waitUntil([&] { return program->windows() == QStringList{window}; }, 60000);
  }

  QTemporaryDir home;
  std::unique_ptr<desktop::Program> program;
  QString window;
  QMap<QString, int> frame, content;
};

TEST_F(FileMenuDesktop, EachFileAndHelpCommandOpensItsWindowAndClosingItGivesTheMainWindowBack) {
  ASSERT_TRUE(start()) << qPrintable(program->output());
  ASSERT_GT(content["Y"], frame["Y"]) << "no menu bar";
  struct Command {
    const char* menu;
    const char* item;
    const char* screen;
    QString title;  // the window's title; empty: any new window (a dialog)
  };
  const std::vector<Command> commands = {
      {"FileMenu", "FileAboutCantavoPlus", "file-about", "About Cantavo"},
      {"FileMenu", "FileCheckforUpdates", "file-check-for-updates", "Update Check"},
      {"FileMenu", "FileOpen", "file-add-to-playlist", ""},
      {"FileMenu", "fileImportPlaylist", "file-import-playlist", ""},
      {"FileMenu", "FileExportPlaylist", "file-export-playlist", ""},
      {"FileMenu", "FileImportOldCantavoPlaylist", "file-import-old", ""},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.item);
    const QString popup = openMenu(c.menu);
    ASSERT_FALSE(popup.isEmpty()) << qPrintable(program->output());
    desktop::screenshotOf(popup.toULongLong(), QString("file-menu-for-%1").arg(c.screen));
    const QStringList before = program->windows();
    choose(popup, c.menu, c.item);
    const QString opened = program->waitForNewWindow(before + QStringList{popup});
    ASSERT_FALSE(opened.isEmpty()) << qPrintable(program->output());
    if (!c.title.isEmpty()) {
      EXPECT_EQ(desktop::xdoOutput({"getwindowname", opened}).trimmed(), c.title);
    }
    ASSERT_TRUE(desktop::waitForHandled(opened.toULongLong()));
    desktop::screenshotOf(opened.toULongLong(), c.screen);
    ASSERT_TRUE(desktop::requestClose(opened.toULongLong()));
    EXPECT_TRUE(backToTheMainWindowWithItsBar()) << qPrintable(program->output());
  }

  // Help: the page goes to the desktop's browser, and no window opens.
  const QString popup = openMenu("HelpMenu");
  ASSERT_FALSE(popup.isEmpty());
  desktop::screenshotOf(popup.toULongLong(), "help-menu");
  choose(popup, "HelpMenu", "HelpCantavoPlusHelp");
  EXPECT_TRUE(desktop::waitUntil(
      [&] { return readAll(home.path() + "/opened").contains("cantavo-2-help"); }, 60000));
  // The site is named with plain http: so is the page.
  EXPECT_EQ(readAll(home.path() + "/opened").trimmed(), "http://127.0.0.1:9/cantavo-2-help");
  EXPECT_TRUE(backToTheMainWindowWithItsBar());
  ASSERT_TRUE(desktop::waitForHandled(window.toULongLong()));  // the menu's place repainted
  desktop::screenshotOf(window.toULongLong(), "file-menu-main-window-after");

  // Nothing was changed by any of it.
  ASSERT_TRUE(desktop::requestClose(window.toULongLong()));
  EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
  const QString saved = readAll(package() + "/index.xml");
  EXPECT_TRUE(saved.contains("name=\"Practice\"")) << qPrintable(saved);
  EXPECT_EQ(saved.count("<track "), 1);
}

// Help on a desktop where no browser can open the page: the desktop's opener starts, finds
// no way to open it and says so with its exit status; the program then shows the page's
// address in a message.
TEST_F(FileMenuDesktop, HelpWithNoBrowserShowsWhereThePageIs) {
  const QString noBrowser = home.path() + "/no-browser";
  ASSERT_TRUE(fixtures::writeFile(
      noBrowser + "/xdg-open",
      "#!/bin/sh\necho \"$1\" >> \"" + (home.path() + "/tried").toUtf8() +
          "\"\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"));
  ::chmod(QFile::encodeName(noBrowser + "/xdg-open").constData(), 0755);
  ASSERT_TRUE(start({"PATH=" + noBrowser + ":" + qEnvironmentVariable("PATH")}))
      << qPrintable(program->output());
  const QString popup = openMenu("HelpMenu");
  ASSERT_FALSE(popup.isEmpty());
  const QStringList before = program->windows();
  choose(popup, "HelpMenu", "HelpCantavoPlusHelp");
  const QString box = program->waitForNewWindow(before + QStringList{popup});
  ASSERT_FALSE(box.isEmpty()) << "no message: " << qPrintable(program->output());
  EXPECT_EQ(readAll(home.path() + "/tried").trimmed(), "http://127.0.0.1:9/cantavo-2-help");
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  desktop::screenshotOf(box.toULongLong(), "help-no-browser");
  // A message box, not another window: narrower than the main window, and Return ends it.
  EXPECT_LT(desktop::windowGeometry(box)["WIDTH"], frame["WIDTH"]);
  desktop::focus(box.toULongLong());
  ASSERT_TRUE(desktop::waitForFocus(box.toULongLong()));
  desktop::key("Return");
  EXPECT_TRUE(backToTheMainWindowWithItsBar()) << qPrintable(program->output());
  ASSERT_TRUE(desktop::requestClose(window.toULongLong()));
  EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
}

// The version-1 import, light and dark: a hand-made file of three records, one of
// which names no audio file.
class Version1ImportDesktop : public FileMenuDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(Version1ImportDesktop, TheSheetsStepsRunWithThePointerAndTheConvertedPlaylistIsSaved) {
  const bool dark = GetParam();
  const QString theme = dark ? "dark" : "light";
  fakePortal::PortalBus bus;
  ASSERT_TRUE(bus.start()) << "no private session bus";
  bus.answerDark(dark);
  const QString music = home.path() + "/Music";
  ASSERT_TRUE(QDir().mkpath(music));
  ASSERT_EQ(fixtures::makeTone(music + "/Warm-up.wav", 1.0), "");
  ASSERT_EQ(fixtures::makeTone(music + "/Song.mp3", 1.0), "");
  ASSERT_TRUE(fixtures::writeFile(music + "/notes.txt", "not audio"));
  const QString old = home.path() + "/Rehearsal.cvplaylist";
  ASSERT_TRUE(fixtures::writeFile(
      old, "playlist\r" + oldRecord("Warm-up.wav", music + "/Warm-up.wav", "256", "0", "1") + "\r" +
               oldRecord("Song.mp3", music + "/Song.mp3", "128", "-150", "1.1") + "\r" +
               oldRecord("Notes", music + "/notes.txt", "256", "0", "1") + "\r"));

  ASSERT_TRUE(start({"DBUS_SESSION_BUS_ADDRESS=" + bus.address()}))
      << qPrintable(program->output());
  const QString popup = openMenu("FileMenu");
  ASSERT_FALSE(popup.isEmpty()) << qPrintable(program->output());
  QStringList before = program->windows();
  choose(popup, "FileMenu", "FileImportOldCantavoPlaylist");

  // The confirmation, answered Yes with the pointer.
  const QString box = program->waitForNewWindow(before + QStringList{popup});
  ASSERT_FALSE(box.isEmpty()) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  desktop::screenshotOf(box.toULongLong(), "v1-import-confirmation-" + theme);
  const auto [yes, size] = confirmationYes();
  const QMap<QString, int> g = desktop::windowGeometry(box);
  ASSERT_EQ(QSize(g["WIDTH"], g["HEIGHT"]), size) << "the box is laid out differently";
  before = program->windows();
  desktop::click(QPoint(g["X"], g["Y"]) + yes.center());

  // The file, chosen in the open dialog: typed once the dialog has the focus, its file
  // name field focused as it opens.
  const QString dialog = program->waitForNewWindow(before);
  ASSERT_FALSE(dialog.isEmpty()) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForFocus(dialog.toULongLong()));
  ASSERT_TRUE(desktop::waitForHandled(dialog.toULongLong()));
  desktop::screenshotOf(dialog.toULongLong(), "v1-import-dialog-" + theme);
  // The folder first, then the name in it: a whole path typed into a dialog showing
  // another folder can leave the folder chosen in place of the file.
  desktop::FileNameField field(dialog.toULongLong());
  ASSERT_TRUE(field.type(home.path()));
  ASSERT_TRUE(field.enterFolder());
  ASSERT_TRUE(field.type(QFileInfo(old).fileName()));
  ASSERT_TRUE(program->returnInFileDialog(dialog, window));

  // The sheet over the main window, then the tracks left out.
  const qulonglong sheet = program->waitForWindow("^Importing Tracks$", 60000);
  ASSERT_NE(sheet, 0u) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(sheet));
  desktop::screenshotOf(sheet, "v1-import-sheet-" + theme);
  // The message naming the track left out (the sheet and the progress sheets of the
  // playlist's opening and saving come and go before it).
  QString refused;
  ASSERT_TRUE(
      desktop::waitUntil([&] { return !(refused = program->messageBox(window)).isEmpty(); }, 60000))
      << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(refused.toULongLong()));
  desktop::screenshotOf(refused.toULongLong(), "v1-import-left-out-" + theme);
  ASSERT_TRUE(desktop::requestClose(refused.toULongLong()));
  if (!desktop::waitUntil([&] { return program->windows() == QStringList{window}; }, 60000)) {
    for (const QString& w : program->windows())
      desktop::screenshotOf(w.toULongLong(), "v1-import-left-open-" + theme + "-" + w);
    FAIL() << "windows left open: " << qPrintable(program->windows().join(", ")) << " main "
           << qPrintable(window) << " refused " << qPrintable(refused) << "\n"
           << qPrintable(program->output());
  }
  // The places the sheet and the message covered, repainted.
  ASSERT_TRUE(desktop::waitForHandled(window.toULongLong()));
  desktop::screenshotOf(window.toULongLong(), "v1-import-done-" + theme);
  EXPECT_TRUE(backToTheMainWindowWithItsBar());

  ASSERT_TRUE(desktop::requestClose(window.toULongLong()));
  EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
  const QString saved = readAll(package() + "/index.xml");
  EXPECT_TRUE(saved.contains("name=\"Imported Playlist\"")) << qPrintable(saved);
  EXPECT_EQ(saved.count("<track "), 2) << qPrintable(saved);
  EXPECT_TRUE(saved.contains("name=\"Warm-up.wav\"")) << qPrintable(saved);
  EXPECT_TRUE(saved.contains("tempo=\"110%\"")) << qPrintable(saved);
  EXPECT_TRUE(saved.contains("semi=\"-2\"")) << qPrintable(saved);
  EXPECT_FALSE(saved.contains("Notes")) << qPrintable(saved);
}

std::string appearanceName(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "Dark" : "Light";
}
INSTANTIATE_TEST_SUITE_P(Appearances, Version1ImportDesktop, ::testing::Values(false, true),
                         appearanceName);

}  // namespace
