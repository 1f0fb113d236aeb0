// The main window on a real display: screenshots of every palette at the design,
// the smallest and a large size, with the palette's colours read back from them;
// the splitter and the top strip dragged with real X input.
#include "Desktop.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/pictures.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlist/PlaylistFixture.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/SystemColors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class MainWindowDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(mDir.isValid());
    LibraryFixture::openableLibrary(mDir.path(), {"t1", "t2", "t3"});
  }
  void TearDown() override {
    fw::followAppearance(false);
    general::boolDirty = false;
    if (frmNewMain* w = frmNewMain::existing()) w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  frmNewMain& open() {
    frmNewMain& w = frmNewMain::instance();
    w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
    desktop::showActive(w.widget());
    return w;
  }

  // Resizes the window and waits until the X server has it at that size.
  static void resize(frmNewMain& w, int width, int height) {
    w.setBounds(w.Left(), w.Top(), width, height);
    w.doResized();
    const QString id = QString::number(w.widget()->winId());
    ASSERT_TRUE(desktop::waitUntil([&] {
      const QMap<QString, int> g = desktop::windowGeometry(id);
      return g.value("WIDTH") == w.widget()->width() && g.value("HEIGHT") == w.widget()->height();
    }));
    desktop::waitForExposed(w.widget());
  }

 private:
  QTemporaryDir mDir;
};

QRgb rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The lightness of the window's picture at a point of one of its controls.
int lightness(const QImage& shot, const frmNewMain& w, const QWidget* control, QPoint p) {
  const QPoint in = control->mapTo(w.widget(), p);
  return QColor(shot.pixel(in)).lightness();
}

TEST_F(MainWindowDesktop, EveryPaletteShowsItsColoursAtEverySize) {
  frmNewMain& w = open();
  ASSERT_EQ(w.lstNewPlaylist.RowCount(), 3);  // the first playlist of the index, listed
  struct Size {
    const char* name;
    int width, height;
  };
  for (const Size& size :
       {Size{"design", 1016, 570}, Size{"minimum", 940, 350}, Size{"large", 1600, 1000}}) {
    resize(w, size.width, size.height);
    for (const bool dark : {false, true}) {
      for (const bool focused : {true, false}) {
        const QString name =
            QString("main-%1-%2-%3")
                .arg(size.name, dark ? "dark" : "light", focused ? "focused" : "inactive");
        SCOPED_TRACE(name.toStdString());
        // The system's appearance, as the program learns it: the framework's
        // controls take it, the palettes follow general::boolIsDarkMode.
        fw::followAppearance(dark);
        general::boolIsDarkMode = dark;
        focused ? w.setTheme(1) : w.setThemeNoFocus(1);
        w.Refresh();
        const QImage shot = desktop::screenshot(w.widget(), name);
        ASSERT_EQ(shot.width(), size.width);
        const windowPalettes::WindowPalette& p = windowPalettes::windowPalette(focused, dark);
        // The content lies below the menu bar.
        const int top = w.contentWidget()->mapTo(w.widget(), QPoint(0, 0)).y();
        // The top strip: the window's colour with the toolbar's bottom line.
        EXPECT_EQ(at(shot, 40, top + 3), rgb(windowPalettes::desktopWindowColour(dark)));
        EXPECT_EQ(at(shot, 600, top + 42), rgb(p.toolbarBorderBottom));
        // The bottom bar's top line, below the waveform area.
        EXPECT_EQ(at(shot, 300, top + size.height - 24), rgb(p.toolbarBorderBottom));
        // The sidebar line along the holder's right edge.
        EXPECT_EQ(at(shot, 247, top + 100), rgb(p.lineSidebar));
        // The sidebar holder: flat in the dark, the texture in the light.
        if (p.useSidebarImage) {
          EXPECT_NE(at(shot, 20, top + 100), rgb(windowPalettes::desktopWindowColour(dark)));
          // The texture is its tile repeated down the holder from the holder's top (42).
          const QImage tile = pictures::sidebarback()->image();
          for (const int y : {100, 42 + tile.height() + 10}) {
            EXPECT_EQ(at(shot, 20, top + y), at(tile, 20, (y - 42) % tile.height())) << y;
          }
        } else {
          EXPECT_EQ(at(shot, 20, top + 100), rgb(p.sidebarBackground));
        }
        // The standard controls wear the appearance: the detail view's scroll
        // bar and the search field's empty end.
        const QWidget* bar = w.scrWave.widget();
        const QWidget* search = w.txtSearch.widget();
        const int barLight =
            lightness(shot, w, bar, QPoint(bar->width() * 3 / 4, bar->height() / 2));
        const int searchLight =
            lightness(shot, w, search, QPoint(search->width() - 20, search->height() / 2));
        EXPECT_EQ(barLight < 128, dark) << barLight;
        EXPECT_EQ(searchLight < 128, dark) << searchLight;
        // The splitter lies over the track list's first points, its own width.
        EXPECT_EQ(w.txtBar.Left(), w.lstNewPlaylist.Left());
      }
    }
  }
}

TEST_F(MainWindowDesktop, DraggingTheSplitterAndTheTopStripMovesPanesAndWindow) {
  frmNewMain& w = open();
  resize(w, 1016, 570);
  const int splitter = w.txtBar.Left();
  const QPoint grip = desktop::centreOf(w.txtBar.widget());
  desktop::drag(grip, grip - QPoint(120, 0));  // returns once the release has been handled
  EXPECT_NEAR(w.txtBar.Left(), splitter - 120, 2);
  EXPECT_EQ(w.lstNewPlaylist.Left(), w.txtBar.Left());
  EXPECT_EQ(w.PagePanel1.Width(), w.txtBar.Left() - 247);
  EXPECT_EQ(w.intKeepBar, w.Width() - w.txtBar.Left());
  // Past the left limit the splitter stops at 550.
  desktop::drag(desktop::centreOf(w.txtBar.widget()),
                desktop::globalPos(w.widget(), QPoint(200, 300)));
  EXPECT_EQ(w.txtBar.Left(), 550);

  // The top strip: without a window manager the system takes no move
  // request, and the window follows the pointer itself.
  const QPoint before(w.Left(), w.Top());
  const QPoint strip = desktop::globalPos(w.widget(), QPoint(500, 20));
  desktop::drag(strip, strip + QPoint(60, 40));
  EXPECT_EQ(QPoint(w.Left(), w.Top()), before + QPoint(60, 40));
  EXPECT_FALSE(w.MoveAreaClickedBar);
}

}  // namespace
