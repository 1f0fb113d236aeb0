// The main window on a real display: screenshots of every palette at the design,
// the smallest and a large size, with the palette's colours read back from them;
// the splitter and the top strip dragged with real X input.
#include "Desktop.h"

#include "../mainwindow/TransportWindow.h"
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
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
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
      const int scale = desktop::scaleOf(w.widget());
      return g.value("WIDTH") == w.widget()->width() * scale &&
             g.value("HEIGHT") == w.widget()->height() * scale;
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

// Where the scroll bar's thumb lies on the screen.
QPoint thumbOf(QWidget* widget) {
  auto* bar = qobject_cast<QScrollBar*>(widget);
  QStyleOptionSlider o;
  o.initFrom(bar);
  o.orientation = bar->orientation();
  o.minimum = bar->minimum();
  o.maximum = bar->maximum();
  o.sliderPosition = bar->sliderPosition();
  o.sliderValue = bar->value();
  o.singleStep = bar->singleStep();
  o.pageStep = bar->pageStep();
  o.upsideDown = false;
  o.subControls = QStyle::SC_All;
  const QRect r =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
  // Qt's global positions are in points; the pointer moves in screen pixels.
  return desktop::globalPos(bar, r.center()) * desktop::scaleOf(bar);
}

// A 3:20 track loaded in a wide window, which is then made narrower: an unzoomed detail
// view stays unzoomed (the whole track, both canvases over each other), and a zoomed one
// keeps its zoom with the scroll bar telling where it stands, its thumb dragged both ways
// moving the view. At 1x and 2x.
TEST_F(MainWindowDesktop, TheDetailViewAfterTheWindowIsMadeNarrower) {
  frmNewMain& w = open();
  TransportWindow tracks(1, 200);
  ASSERT_EQ(tracks.made(), "");
  const QString scale = desktop::scaleOf(w.widget()) == 2 ? "2x" : "1x";
  // The detail canvas lies where the scroll bar says, within the range the zoom gives.
  const auto expectInStep = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(w.scrWave.Maximum(), w.canWaveformDetails.Width() - w.canWaveform.Width());
    EXPECT_EQ(w.canWaveformDetails.Width(), static_cast<int>(w.sliderZoom.value()));
    EXPECT_GE(w.scrWave.Value(), 0);
    EXPECT_LE(w.scrWave.Value(), w.scrWave.Maximum());
    EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left() - w.scrWave.Value());
  };

  resize(w, 1500, 900);
  ASSERT_TRUE(tracks.loadRow(0, false));
  // The waveform pictures drawn, so that the screenshots show where the view stands.
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.labGenerate.Visible(); }));
  resize(w, 1100, 800);
  desktop::screenshot(w.widget(), "detail-narrowed-unzoomed-" + scale);
  EXPECT_EQ(static_cast<int>(w.sliderZoom.value()), w.canWaveform.Width()) << "zoomed in";
  EXPECT_EQ(w.canWaveformDetails.Width(), w.canWaveform.Width());
  expectInStep("unzoomed");

  // Zoomed in at the wide size, the view at the track's start.
  resize(w, 1500, 900);
  w.sliderZoom.setValue(4000);
  ASSERT_EQ(w.scrWave.Value(), 0);
  resize(w, 1100, 800);
  desktop::screenshot(w.widget(), "detail-narrowed-zoomed-" + scale);
  EXPECT_EQ(static_cast<int>(w.sliderZoom.value()), 4000);
  expectInStep("zoomed, at the start");
  EXPECT_EQ(w.scrWave.Value(), 0);
  // The thumb dragged right, then back left, by real input.
  const int before = w.canWaveformDetails.Left();
  QPoint thumb = thumbOf(w.scrWave.widget());
  desktop::drag(thumb, thumb + QPoint(120, 0) * desktop::scaleOf(w.widget()));
  EXPECT_GT(w.scrWave.Value(), 0);
  EXPECT_LT(w.canWaveformDetails.Left(), before);
  expectInStep("dragged right");
  desktop::screenshot(w.widget(), "detail-narrowed-zoomed-scrolled-" + scale);
  const int right = w.scrWave.Value();
  thumb = thumbOf(w.scrWave.widget());
  desktop::drag(thumb, thumb - QPoint(60, 0) * desktop::scaleOf(w.widget()));
  EXPECT_LT(w.scrWave.Value(), right);
  expectInStep("dragged left");
  w.sliderZoom.setValue(0);
  desktop::runAgainAt2x("MainWindowDesktop.TheDetailViewAfterTheWindowIsMadeNarrower");
}

}  // namespace
