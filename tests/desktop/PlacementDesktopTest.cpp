// The built program under a real window manager (openbox): the main window at
// its first start and every window the File menu opens (About, Update Check,
// Preferences, the open and save dialogs, a question) have their whole frame, as the
// manager draws it, on the screen, and none asks for a position as if the user
// had chosen it; Update Check is centred on the screen. The File menu is opened
// from the keyboard, by Alt+F and by F10, as Linux programs open it.
#include "Desktop.h"
#include "WindowManager.h"

#include "mainwindow/menuBarDesign.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// WM_NORMAL_HINTS' flag of a position the user chose.
constexpr long kUserPosition = 1;

// Where an item lies in the File menu once open: the bar laid out in this process as the
// program builds it.
QRect fileItemRect(const char* item) {
  MenuBar1& b = MenuBar1::instance();
  QMenu* m = b.FindItem("FileMenu")->menu();
  m->ensurePolished();
  return m->actionGeometry(b.FindItem(item)->action());
}

class PlacementDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(manager.start()) << "openbox did not start";
    screen = QGuiApplication::primaryScreen()->geometry();
  }

  // Waits until the window manager has framed `window` and the program has drawn it.
  bool framed(const QString& window) {
    return desktop::waitUntil([&] { return !desktop::frameExtents(window.toULongLong()).isNull(); },
                              20000) &&
           desktop::waitForHandled(window.toULongLong());
  }
  // The whole frame on the screen, and no position asked for as the user's.
  void expectPlacedOnScreen(const QString& window) {
    const qulonglong id = window.toULongLong();
    const QRect frame = desktop::frameRect(id);
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
    const long flags = desktop::normalHintsFlags(id);
    EXPECT_EQ(flags & kUserPosition, 0) << "flags " << flags;
  }
  // The File menu, opened by `key`, with the keyboard focus in the main window.
  QString openFileMenu(const QString& key) {
    desktop::focus(main.toULongLong());
    if (!desktop::waitForFocus(main.toULongLong())) return QString();
    const QStringList before = program->windows();
    desktop::key(key);
    const QString popup = program->waitForNewWindow(before);
    if (!popup.isEmpty() && !desktop::waitForHandled(popup.toULongLong())) return QString();
    return popup;
  }
  bool onlyTheMainWindowLeft() {
    return desktop::waitUntil([&] { return program->windows() == QStringList{main}; }, 20000);
  }

  desktop::WindowManager manager;
  QTemporaryDir home;
  std::unique_ptr<desktop::Program> program;
  QString main;
  QRect screen;
};

}  // namespace

TEST_F(PlacementDesktop, EveryWindowOfTheFileMenuHasItsWholeFrameOnTheScreen) {
  // A closed port on this machine: the update check fails at once.
  program = std::make_unique<desktop::Program>(
      home.path() + "/data", QString(),
      QStringList{"CANTAVO_MAKER_SITE=http://127.0.0.1:9", "CANTAVO_AUDIO=null"});
  ASSERT_TRUE(program->start());
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList w = program->windows();
        return w.size() == 1 && desktop::windowGeometry(w[0])["WIDTH"] >= 1016;
      },
      30000))
      << qPrintable(program->output());
  main = program->windows().value(0);
  ASSERT_TRUE(framed(main));
  desktop::screenshotOf(0, "placement-first-start");
  {
    SCOPED_TRACE("the main window at its first start");
    expectPlacedOnScreen(main);
    EXPECT_GT(desktop::frameExtents(main.toULongLong()).top(), 0) << "no title bar";
  }

  // F10 opens the first menu, File, as Alt+F does.
  const QString byAlt = openFileMenu("alt+f");
  ASSERT_FALSE(byAlt.isEmpty()) << "Alt+F opened nothing";
  const QRect altMenu = desktop::clientRect(byAlt.toULongLong());
  desktop::screenshotOf(byAlt.toULongLong(), "placement-file-menu-alt-f");
  desktop::key("Escape");
  ASSERT_TRUE(onlyTheMainWindowLeft());
  const QString byF10 = openFileMenu("F10");
  ASSERT_FALSE(byF10.isEmpty()) << "F10 opened nothing";
  EXPECT_EQ(desktop::clientRect(byF10.toULongLong()), altMenu) << "not the File menu";
  desktop::key("Escape");
  ASSERT_TRUE(onlyTheMainWindowLeft());

  struct Command {
    const char* item;
    const char* screen;
    bool centred;  // on the screen
  };
  const Command commands[] = {
      {"FileAboutCantavoPlus", "placement-about", false},
      {"FileCheckforUpdates", "placement-update-check", true},
      {"FilePreferences", "placement-preferences", false},
      {"FileOpen", "placement-add-dialog", false},
      {"fileImportPlaylist", "placement-import-dialog", false},
      {"FileExportPlaylist", "placement-export-dialog", false},
      {"FileImportOldCantavoPlaylist", "placement-import-old-question", false},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.item);
    const QString popup = openFileMenu("alt+f");
    ASSERT_FALSE(popup.isEmpty());
    const QStringList before = program->windows();
    const QRect r = fileItemRect(c.item);
    desktop::click(desktop::clientRect(popup.toULongLong()).topLeft() +
                   QPoint(r.left() + 30, r.center().y()));
    const QString opened = program->waitForNewWindow(before + QStringList{popup});
    ASSERT_FALSE(opened.isEmpty()) << qPrintable(program->output());
    ASSERT_TRUE(framed(opened));
    desktop::screenshotOf(0, c.screen);
    expectPlacedOnScreen(opened);
    if (c.centred) {
      const QPoint off = desktop::frameRect(opened.toULongLong()).center() - screen.center();
      EXPECT_LE(off.manhattanLength(), 4) << "off centre by " << off.x() << "," << off.y();
    }
    ASSERT_TRUE(desktop::requestClose(opened.toULongLong()));
    ASSERT_TRUE(onlyTheMainWindowLeft()) << qPrintable(program->output());
  }
  ASSERT_TRUE(desktop::requestClose(main.toULongLong()));
  EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
}

// At 2x the design size (1016 x 570 points and the menu bar) is wider than a 1920 x 1200
// screen: the first window is made to fit the screen's work area, frame and all, and is
// never smaller than its minimum.
TEST_F(PlacementDesktop, TheFirstWindowAt2xFitsTheScreen) {
  program =
      std::make_unique<desktop::Program>(home.path() + "/data", QString(),
                                         QStringList{"CANTAVO_MAKER_SITE=http://127.0.0.1:9",
                                                     "CANTAVO_AUDIO=null", "QT_SCALE_FACTOR=2"});
  ASSERT_TRUE(program->start());
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList w = program->windows();
        return w.size() == 1 && desktop::windowGeometry(w[0])["WIDTH"] >= 1880;
      },
      30000))
      << qPrintable(program->output());
  main = program->windows().value(0);
  ASSERT_TRUE(framed(main));
  desktop::screenshotOf(0, "placement-first-start-2x");
  expectPlacedOnScreen(main);
  const QRect client = desktop::clientRect(main.toULongLong());
  EXPECT_GE(client.width(), 940 * 2);
  EXPECT_GE(client.height(), 350 * 2);
  ASSERT_TRUE(desktop::requestClose(main.toULongLong()));
  EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
}
