// The auxiliary windows on a real display. The built program meets an older
// library at start-up: its upgrade wizard is driven page by page with real X
// input, the migration runs, and its completion notice (with and without
// errors) ends the program the normal way. The wizard's Quit saves a dirty
// playlist, empties Temp and ends the event loop with 0. And every window a
// user can reach leaves its screenshots, light and dark, at 1x and (in a
// child run with QT_SCALE_FACTOR=2) at 2x, where the double-resolution
// pictures must come from their 2x files.
#include "Contrast.h"
#include "Desktop.h"
#include "Fixtures.h"
#include "windows/LoopbackServer.h"

#include "app/FileTypes.h"
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/mainWindowView.h"
#include "app/modPrefs.h"
#include "app/pictures.h"
#include "app/securityScopedBookmarks.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Application.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"
#include "windows/frmAbout.h"
#include "windows/frmImporterDetails.h"
#include "windows/frmIntro.h"
#include "windows/frmLibUpdate.h"
#include "windows/frmUpdate.h"
#include "windows/frmUpdateComplete.h"
#include "windows/makersWebServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

QMap<QString, int> geometryOf(const QString& window) { return desktop::windowGeometry(window); }

// The program's visible window of that content width, or "".
QString windowOfWidth(desktop::Program& program, int width) {
  for (const QString& w : program.windows()) {
    if (geometryOf(w).value("WIDTH") == width) return w;
  }
  return QString();
}

QString waitForWindowOfWidth(desktop::Program& program, int width) {
  QString found;
  desktop::waitUntil([&] { return !(found = windowOfWidth(program, width)).isEmpty(); }, 60000);
  return found;
}

// A click at (x, y) of an X window's content; with `shows`, returns once the
// window shows something else (the page the click turns to).
void clickIn(const QString& window, int x, int y, bool shows = false) {
  const QMap<QString, int> g = geometryOf(window);
  const QImage before = shows ? desktop::grabOf(window.toULongLong()) : QImage();
  desktop::click(QPoint(g.value("X") + x, g.value("Y") + y));
  if (shows) desktop::waitForChange(window.toULongLong(), before.rect(), before);
}

QString track(const QString& id) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".mp3\" name=\"Song " + id +
              "\" time=\"00:03:10.500\" artist=\"A\" album=\"B\" "
              "type=\"MP3\" volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

QByteArray playlistXml(const QString& id, const QString& name, const QStringList& tracks = {}) {
  QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"" + id + "\" name=\"" +
                name + "\" columns=\"18,200\">\n";
  for (const QString& t : tracks) xml += "  " + track(t) + "\n";
  return (xml + "</playlist>\n").toUtf8();
}

// A data home with the older library layout: two playlists in "Playlists"
// and its index (CR line ends, as older builds wrote them).
struct OldHome {
  QTemporaryDir dir;
  QString data() const { return dir.path() + "/data"; }
  QString app() const { return data() + "/Cantavo 2"; }
  QString library() const { return app() + "/Library"; }
  void write() {
    QDir().mkpath(app() + "/Playlists");
    fixtures::writeFile(app() + "/Playlists/100.xml", playlistXml("100", "First"));
    fixtures::writeFile(app() + "/Playlists/200.xml", playlistXml("200", "Second"));
    fixtures::writeFile(app() + "/Playlists/index", "100\r200\r");
    const fw::FolderItem prefs(app() + "/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }
  QString stored(const QString& tag) {
    const QString v = modPrefs::prefsRead(tag, fw::FolderItem(app() + "/prefs"), "missing", {});
    modPrefs::closePrefsDB();
    return v;
  }
};

bool start(desktop::Program& program) {
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  return program.start();
}

// The wizard's buttons, in its content's coordinates.
const QPoint kContinue(362 + 63, 278 + 10);
const QPoint kQuit(500 + 40, 278 + 10);
const QPoint kLeaveOld(20 + 9, 213 + 10);

}  // namespace

TEST(LibraryUpgradeDesktop, TheWizardDrivenByHandMigratesTheOldLibraryAndItsNoticeEndsTheProgram) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  struct Case {
    const char* name;
    bool leaveOld;     // "Leave existing playlists in the older format"
    bool blockSecond;  // a file where the second package must go: a copy error
  };
  for (const Case& c : {Case{"convert", false, false}, Case{"leave-with-error", true, true}}) {
    SCOPED_TRACE(c.name);
    OldHome home;
    home.write();
    if (c.blockSecond) fixtures::writeFile(home.library() + "/200.cvpp", "in the way");
    desktop::Program program(home.data());
    ASSERT_TRUE(start(program));
    const QString wizard = waitForWindowOfWidth(program, 600);
    ASSERT_FALSE(wizard.isEmpty()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(wizard.toULongLong()));
    desktop::screenshotOf(wizard.toULongLong(), QString("libupdate-page0-%1").arg(c.name));
    clickIn(wizard, kContinue.x(), kContinue.y(), true);
    desktop::screenshotOf(wizard.toULongLong(), QString("libupdate-page2-%1").arg(c.name));
    if (c.leaveOld) clickIn(wizard, kLeaveOld.x(), kLeaveOld.y());
    clickIn(wizard, kContinue.x(), kContinue.y(), true);
    desktop::screenshotOf(wizard.toULongLong(), QString("libupdate-page1-%1").arg(c.name));
    clickIn(wizard, kContinue.x(), kContinue.y());  // "Start Upgrade"

    const QString notice = waitForWindowOfWidth(program, 674);
    ASSERT_FALSE(notice.isEmpty()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(notice.toULongLong()));
    const int height = geometryOf(notice).value("HEIGHT");
    desktop::screenshotOf(notice.toULongLong(), QString("libupdate-notice-%1").arg(c.name));
    EXPECT_EQ(program.windows().contains(wizard), false);  // hidden under the notice
    EXPECT_EQ(home.stored("library"), "new");
    EXPECT_EQ(home.stored("librarypath"), home.library());
    EXPECT_TRUE(QFileInfo(home.library() + "/100.cvpp/index.xml").isFile());
    EXPECT_EQ(fixtures::readFile(home.library() + "/index"), "100.cvpp\n200.cvpp\n");
    if (c.blockSecond) {
      EXPECT_EQ(height, 400);
      // The window manager's close acts as the button.
      ASSERT_TRUE(desktop::requestClose(notice.toULongLong()));
    } else {
      EXPECT_EQ(height, 180);
      EXPECT_TRUE(QFileInfo(home.library() + "/200.cvpp/index.xml").isFile());
      clickIn(notice, 491 + 80, 143 + 10);  // "Close Cantavo 2"
    }
    EXPECT_EQ(program.waitForExit(60000), 0) << qPrintable(program.output());
    EXPECT_TRUE(program.output().contains("Access to library security bookmark closed"))
        << qPrintable(program.output());
  }
}

TEST(LibraryUpgradeDesktop, QuitInTheProgramStoresNothingEmptiesTempAndExitsWithZero) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  OldHome home;
  home.write();
  desktop::Program program(home.data());
  ASSERT_TRUE(start(program));
  const QString wizard = waitForWindowOfWidth(program, 600);
  ASSERT_FALSE(wizard.isEmpty()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(wizard.toULongLong()));
  ASSERT_TRUE(fixtures::writeFile(home.app() + "/Temp/left-over.wav", "x"));
  clickIn(wizard, kContinue.x(), kContinue.y());
  clickIn(wizard, kQuit.x(), kQuit.y());
  EXPECT_EQ(program.waitForExit(60000), 0) << qPrintable(program.output());
  EXPECT_FALSE(QFile::exists(home.app() + "/Temp/left-over.wav"));
  EXPECT_NE(home.stored("library"), "new");  // the wizard comes back at the next start
  EXPECT_FALSE(QFile::exists(home.library() + "/100.cvpp"));
}

// In this process, so the playlist can be changed by hand before the wizard
// comes: Quit then saves it on the way out and the event loop ends with 0.
TEST(LibraryUpgradeDesktop, QuitSavesADirtyPlaylistOnTheWayOut) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder({});  // real modal loops
  QTemporaryDir dir;
  if (!FileTypes::Any()) FileTypes::Initialize();
  const QString lib = dir.path() + "/Library";
  ASSERT_TRUE(fixtures::writeFile(lib + "/playlist.cvpp/index.xml",
                                  playlistXml("playlist", "Working", {"t2", "t1"})));
  ASSERT_TRUE(fixtures::writeFile(lib + "/index", "playlist.cvpp\n"));
  general::fileLibrary = fw::FolderItem(lib);
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fw::FolderItem(lib));
  general::boolFirstRun = false;
  modPrefs::prefsWrite("library", "old", general::prefsFile(), QString());
  fw::Application application;
  application.Register();

  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(w.widget()));
  ASSERT_FALSE(general::boolDirty);
  desktop::click(desktop::globalPos(w.lstNewPlaylist.widget(), QPoint(90, 8)));  // sorts
  ASSERT_TRUE(desktop::waitUntil([] { return general::boolDirty; }));
  ASSERT_TRUE(fixtures::writeFile(general::tempFolder().NativePath() + "/work.wav", "x"));

  QTimer::singleShot(0, [&w] { w.tmrInit.Fire(); });  // the deferred start-up step
  QTimer poll;
  bool clicked = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    frmLibUpdate* wizard = frmLibUpdate::existing();
    if (clicked || !wizard || !wizard->Visible() || !wizard->widget()->isActiveWindow()) return;
    clicked = true;
    desktop::screenshot(wizard->widget(), "libupdate-over-main");
    desktop::click(desktop::centreOf(wizard->PushButton1.widget()));  // Quit
  });
  poll.start(100);
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });  // a failing test, never a hang
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(clicked);
  const QByteArray saved = fixtures::readFile(lib + "/playlist.cvpp/index.xml");
  EXPECT_TRUE(saved.contains("\n\t<track")) << saved.constData();  // the program's own writing
  EXPECT_FALSE(QFile::exists(general::tempFolder().NativePath() + "/work.wav"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// The window's screenshot for the current appearance and scale.
QImage shoot(fw::Window& w, const QString& what, bool dark, int scale) {
  desktop::showActive(w.widget());
  w.Refresh();
  return desktop::screenshot(w.widget(),
                             QString("%1-%2-%3x").arg(what, dark ? "dark" : "light").arg(scale));
}

int lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }

using fixtures::contrast;

// How well a link's text reads: the contrast of its strongest pixel in `r` (window
// points) with the ground at the rectangle's corner.
double linkContrast(const QImage& shot, const QRect& r, int scale) {
  const QRect px(r.topLeft() * scale, r.size() * scale);
  const QRgb ground = shot.pixel(px.topLeft());
  double best = 1;
  for (int y = px.top(); y <= px.bottom(); ++y) {
    for (int x = px.left(); x <= px.right(); ++x) {
      best = std::max(best, contrast(shot.pixel(x, y), ground));
    }
  }
  return best;
}

class Parent : public fw::Window {};

}  // namespace

TEST(AuxiliaryWindowsLooks, EveryWindowInBothAppearances) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder([](fw::Window&) {});
  Parent parent;
  parent.setBounds(100, 100, 900, 600);
  parent.Show();
  LoopbackServer server;
  makersWebServer::setAddress(server.address());
  general::strVersion = "2.0";
  const int scale = desktop::scaleOf(parent.widget());
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;

    frmAbout& about = frmAbout::instance();
    const QImage aboutShot = shoot(about, "about", dark, scale);
    EXPECT_EQ(lightness(aboutShot.pixel(4 * scale, 4 * scale)) < 128, dark);
    // The link to the product page reads on either appearance.
    EXPECT_GE(linkContrast(aboutShot, QRect(0, 86, 230, 16), scale), 4.5);
    about.Close();

    frmImporterDetails& store = frmImporterDetails::instance();
    shoot(store, "store-notice", dark, scale);
    store.Close();

    for (const auto& [what, answer] :
         {std::pair<QString, QByteArray>{"update-available", LoopbackServer::ok("2.1")},
          {"update-current", LoopbackServer::ok("2.0")},
          {"update-failed", LoopbackServer::status(404, "")}}) {
      server.setAnswer({answer});
      frmUpdate& update = frmUpdate::instance();
      if (what == "update-available") shoot(update, "update-checking", dark, scale);
      update.Timer1.Fire();
      const QImage shot = shoot(update, what, dark, scale);
      if (what == "update-available") {
        EXPECT_GE(linkContrast(shot, QRect(20, 56, 282, 19), scale), 4.5) << "the link";
      }
      update.Close();
    }

    general::boolManualShow = true;
    // The program gives the welcome window's hand-over at start-up; so does this test.
    mainWindowView::setOpener([] { frmNewMain::instance().Show(); });
    frmIntro& intro = frmIntro::instance();
    const QImage introShot = shoot(intro, "welcome", dark, scale);
    // The icon comes from the picture file of this scale, pixel for pixel.
    const QImage icon =
        intro.retinaImage1.widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage& source =
        (scale == 1 ? pictures::icon_128x128() : pictures::icon_128x128x2())->image();
    ASSERT_EQ(icon.width(), 128 * scale);
    int same = 0, opaque = 0;
    for (int y = 0; y < source.height(); y += 7) {
      for (int x = 0; x < source.width(); x += 7) {
        const QRgb s = source.pixel(x, y);
        if (qAlpha(s) < 255) continue;
        ++opaque;
        same += (icon.pixel(x, y) & 0xFFFFFF) == (s & 0xFFFFFF) ? 1 : 0;
      }
    }
    EXPECT_GT(opaque, 50);
    EXPECT_GE(same, opaque * 9 / 10);
    EXPECT_EQ(lightness(introShot.pixel(introShot.width() - 4, 200 * scale)) < 128, dark);
    intro.Close();  // shows the main window: closed again below
    // Its deferred start-up step would open the library wizard, application-modal, over
    // the windows shot below: none of them could then take the focus.
    if (frmNewMain* main = frmNewMain::existing()) {
      main->tmrInit.setRunMode(fw::Timer::RunModes::Off);
    }

    general::fileLibrary = general::defaultLibraryFolder();
    frmLibUpdate& wizard = frmLibUpdate::instance();
    wizard.ShowWithin(parent);
    for (int page : {0, 2, 1}) {
      shoot(wizard, QString("libupdate-page%1").arg(page), dark, scale);
      wizard.PushButton2_Action();
      if (page == 1) break;
    }
    wizard.Close();

    for (const QString& errors : {QString(), QString("There was an error copying 7.xml\n")}) {
      general::strUpdateErrors = errors;
      frmUpdateComplete& notice = frmUpdateComplete::instance();
      notice.ShowWithin(parent);
      shoot(notice, errors.isEmpty() ? "libupdate-notice" : "libupdate-notice-errors", dark, scale);
      notice.Hide();
    }
  }
  fw::followAppearance(false);
  general::boolIsDarkMode = false;
  if (frmNewMain* main = frmNewMain::existing()) {
    main->tmrInit.setRunMode(fw::Timer::RunModes::Off);
    main->Close();
  }
  makersWebServer::setAddress(QString());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The 2x screenshots come from a child run of this test.
  desktop::runAgainAt2x("AuxiliaryWindowsLooks.EveryWindowInBothAppearances");
  EXPECT_TRUE(QFileInfo::exists(desktop::screensFolder() + "/welcome-dark-2x.png"));
}
