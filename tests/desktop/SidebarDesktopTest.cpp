// The settings sidebar on a real display: the built program's sidebar under
// real X input (a tempo drag, a semitone typed and committed with Return, a
// value box's step arrow), with the values and events read from the
// program's log; and the whole sidebar in the light and the dark palette at
// 1x and, in a child run with QT_SCALE_FACTOR=2, at 2x.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/modPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlist/PlaylistFixture.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using desktop::sidebarEvents;

// A long track: it plays on, and the sidebar shows, for the whole test (its end unloads
// it and hides the sidebar, however loaded the machine is).
QString trackXml(const QString& id) { return fixtures::trackXml(id, "Tone", "00:03:00.000"); }

}  // namespace

TEST(SidebarDesktop, RealInputOnTheProgramsSidebarRaisesTheEventsItsValuesSay) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(data, "Practice", {trackXml("t1")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();

  desktop::Program program(data);
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  ASSERT_TRUE(program.start());
  desktop::ProgramWindow w;
  ASSERT_TRUE(w.waitForReady(program, 1)) << qPrintable(program.output());
  const auto waitFor = [&](const QString& line, int count = 1) {
    return desktop::waitUntil(
        [&] { return program.output().count("Settings sidebar: " + line) >= count; }, 60000);
  };

  // Loading the track fills the sidebar from its stored values: the switches,
  // the five values, then the ten bands (the sidebar's opening raised some of
  // these already, so only the lines after the double-click count). The bands
  // come last, once the sidebar shows.
  qsizetype mark = program.output().size();
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList loaded = sidebarEvents(program.output(), mark);
        return loaded.contains("balanceChanged 50") &&
               loaded.filter(QRegularExpression("^eqChanged")).size() >= 10;
      },
      60000))
      << qPrintable(program.output());
  // The sidebar the load opened, laid out and painted before the pointer acts on it.
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));

  // Each step's events are counted once a later step's event has come: the
  // program handles input in order, so by then the earlier step is done. Only
  // each step's own family of events is read: the load may still be finishing
  // its other controls' events on a loaded machine.
  const auto family = [&](qsizetype from, qsizetype to, const QString& name) {
    return sidebarEvents(program.output().left(to), from)
        .filter(QRegularExpression("^" + name + " "));
  };

  // Drag the tempo handle (at 100 % of 25 … 200) past the slider's left end.
  const qsizetype tempoMark = program.output().size();
  const fw::design::Rect tempo = settingsPaneDesign::tempoSlider.place.bounds;
  desktop::drag(w.sidebar(tempo.left + 57 + 7, tempo.top + 8), w.sidebar(2, tempo.top + 8), 12);
  ASSERT_TRUE(waitFor("tempoChanged 25")) << qPrintable(program.output());

  // Type a semitone value and press Return: the commit raises pitchChanged
  // twice, and Return then hands the focus to the track list, and the focus
  // leaving the box commits the number it shows once more: twice again.
  const qsizetype pitchMark = program.output().size();
  mark = program.output().size();
  const fw::design::Rect semi = settingsPaneDesign::selectSemi.place.bounds;
  desktop::click(w.sidebar(semi.left + 31, semi.top + 9));
  desktop::key("ctrl+a");
  desktop::type("3");
  desktop::key("Return");
  ASSERT_TRUE(waitFor("pitchChanged 3", 4)) << qPrintable(program.output());
  QStringList events = family(tempoMark, pitchMark, "tempoChanged");
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.last().toStdString(), "tempoChanged 25");

  // The cent box's step-up arrow: one centChanged, one cent up.
  const qsizetype centMark = program.output().size();
  const fw::design::Rect cent = settingsPaneDesign::selectCent.place.bounds;
  desktop::click(w.sidebar(cent.left + 55, cent.top + 10));
  ASSERT_TRUE(waitFor("centChanged 1")) << qPrintable(program.output());
  events = family(pitchMark, centMark, "pitchChanged");
  EXPECT_EQ(events.filter(QRegularExpression("^pitchChanged 3$")).size(), 4);
  EXPECT_EQ(events.last().toStdString(), "pitchChanged 3");

  desktop::screenshotOf(w.xid(), "sidebar-program-after-input");
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(family(centMark, program.output().size(), "centChanged").join(" / ").toStdString(),
            "centChanged 1");
}

namespace {

// The main window in this process with its sidebar on, 1016 × 570: the sidebar scrolls.
frmNewMain& openWithSidebar(QTemporaryDir& dir) {
  LibraryFixture::openableLibrary(dir.path(), {"t1"});
  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  w.setBounds(w.Left(), w.Top(), 1016, 570);
  desktop::showActive(w.widget());
  w.enableSettings();
  w.doResized();
  return w;
}

// The part of the sidebar (its own coordinates) that the holder shows.
QRect sidebarShown(const frmNewMain& w) {
  return QRect(0, w.settingsHolder.Top() - w.SettingsSidebar.Top(), w.SettingsSidebar.Width(),
               w.settingsHolder.Height());
}

}  // namespace

// One wheel notch scrolls the sidebar by the desktop's lines per notch: from the top, Loop 5's
// panel comes into view within 15 notches of a real wheel.
TEST(SidebarScrolling, TheWheelReachesLoop5WithinFifteenNotches) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  frmNewMain& w = openWithSidebar(dir);
  ASSERT_GT(w.settingsScroller.max(), 0) << "the sidebar does not scroll at this size";
  fw::Control* loop5 = w.SettingsSidebar.control("canHeadingLoop5");
  ASSERT_NE(loop5, nullptr);
  const QRect heading(loop5->Left(), loop5->Top(), loop5->Width(), loop5->Height());
  ASSERT_FALSE(sidebarShown(w).contains(heading)) << "Loop 5 shows already";
  const QPoint over = desktop::globalPos(w.settingsHolder.widget(), QPoint(120, 200));
  int notches = 0;
  while (!sidebarShown(w).contains(heading) && notches < 30) {
    const int before = static_cast<int>(w.settingsScroller.value());
    desktop::wheel(over, -1);
    ++notches;
    ASSERT_TRUE(desktop::waitUntil([&] { return w.settingsScroller.value() != before; }))
        << "notch " << notches << " did not scroll";
  }
  desktop::screenshot(w.widget(), "sidebar-wheel-loop5");
  EXPECT_TRUE(sidebarShown(w).contains(heading));
  EXPECT_LE(notches, 15);
  // And back up: the top again.
  desktop::wheel(over, notches + 1);
  EXPECT_TRUE(desktop::waitUntil([&] { return w.settingsScroller.value() == 0; }));
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tab moves the keyboard focus through the sidebar's controls: each one that takes it is
// scrolled into view, so Space never acts on a control out of sight.
TEST(SidebarScrolling, TabKeepsTheFocusedControlInView) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  frmNewMain& w = openWithSidebar(dir);
  QWidget* sidebar = w.SettingsSidebar.widget();
  // The tempo box first: a control at the sidebar's top.
  const fw::design::Rect tempo = settingsPaneDesign::selectTempo.place.bounds;
  desktop::click(desktop::globalPos(sidebar, QPoint(tempo.left + 31, tempo.top + 9)));
  ASSERT_TRUE(desktop::waitUntil([&] {
    return QApplication::focusWidget() != nullptr &&
           sidebar->isAncestorOf(QApplication::focusWidget());
  }));
  int inSidebar = 0, scrolled = 0;
  for (int press = 0; press < 40; ++press) {
    QWidget* before = QApplication::focusWidget();
    const int top = w.SettingsSidebar.Top();
    desktop::key("Tab");
    ASSERT_TRUE(desktop::waitUntil([&] { return QApplication::focusWidget() != before; }))
        << "Tab " << press;
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr || !sidebar->isAncestorOf(now)) continue;
    ++inSidebar;
    if (w.SettingsSidebar.Top() != top) ++scrolled;
    const QRect r(now->mapTo(sidebar, QPoint(0, 0)), now->size());
    EXPECT_TRUE(sidebarShown(w).contains(r))
        << "Tab " << press << ": " << qPrintable(now->objectName()) << " at " << r.y() << " of "
        << sidebarShown(w).y() << "…" << sidebarShown(w).bottom();
  }
  desktop::screenshot(w.widget(), "sidebar-tab-in-view");
  EXPECT_GT(inSidebar, 10);
  EXPECT_GT(scrolled, 0) << "no control out of view took the focus";
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

QRgb rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

}  // namespace

// The whole sidebar of the main window in all four palettes (dark and light,
// focused and inactive), at the scale this run has: 1x normally, 2x in the
// child run that the 1x run starts. Pixels are read at known points of each
// shot: the heading bar's rows, a gear, the equaliser centre lines, a loop
// button and the sliders' progress.
TEST(SidebarLooks, WholeSidebarInAllFourPalettes) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  LibraryFixture::openableLibrary(dir.path(), {"t1"});

  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(w.widget()));
  w.enableSettings();
  const int scale = desktop::scaleOf(w.widget());
  QWidget* sidebar = w.SettingsSidebar.widget();
  SettingsPane& pane = w.SettingsSidebar;
  for (const bool dark : {false, true}) {
    for (const bool focused : {true, false}) {
      fw::followAppearance(dark);
      general::boolIsDarkMode = dark;
      if (focused) {
        w.setTheme(1);
      } else {
        w.setThemeNoFocus(1);
      }
      pane.setsemiValue(2);
      pane.settempoValue(75);
      pane.setVolumeValue(50);
      pane.setEQ({1200, 1200, 1200, 1200, 1200, 2400});
      pane.markLoopPlaying(1);
      pane.setInLabel(1, "00:00:12.500");
      w.Refresh();
      const QString name = QString("sidebar-%1-%2-%3x")
                               .arg(dark ? "dark" : "light")
                               .arg(focused ? "focused" : "inactive")
                               .arg(scale);
      // The whole pane, rendered at the display's density (the window shows
      // only its top part).
      const QImage shot = sidebar->grab().toImage();
      shot.save(desktop::screensFolder() + "/" + name + ".png");
      ASSERT_EQ(shot.width(), 247 * scale);
      ASSERT_EQ(shot.height(), 1028 * scale);
      // What the screen shows of it, for comparison.
      desktop::screenshot(w.widget(), name + "-window");
      const windowPalettes::WindowPalette& p = windowPalettes::windowPalette(focused, dark);
      const auto c = [&p](const char* n) { return rgb(*p.sidebarColour(n)); };
      const auto at = [&shot](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
      const std::string where = name.toStdString();

      // The General heading bar, by device row: dark edges, the light line and
      // the ramp, which reaches the end colour one row below the bar.
      const int rows = 26 * scale;
      const auto ramp = [&](int row) {
        QRgb out = 0;
        for (int shift : {16, 8, 0}) {
          const double t = static_cast<double>(row) / rows;
          const int a = static_cast<int>((c("GradStartColour") >> shift) & 0xFF);
          const int b = static_cast<int>((c("GradEndColour") >> shift) & 0xFF);
          out |= static_cast<QRgb>(static_cast<int>(a * (1 - t) + b * t)) << shift;
        }
        return out;
      };
      const int bx = 100 * scale;
      EXPECT_EQ(at(bx, 0), c("DarkShadow")) << where;
      EXPECT_EQ(at(bx, rows - 1), c("DarkShadow")) << where;
      EXPECT_EQ(at(bx, scale == 1 ? 24 : 49), c("LightShadow")) << where;
      if (scale == 2) {
        EXPECT_EQ(at(bx, 1), c("DarkShadow")) << where;
        EXPECT_EQ(at(bx, 50), c("DarkShadow")) << where;
      }
      for (int row : scale == 1 ? std::vector<int>{1, 13, 23} : std::vector<int>{2, 26, 48}) {
        EXPECT_EQ(at(bx, row), ramp(row)) << where << " row " << row;
      }

      // Inside a region, how many device pixels hold exactly this colour.
      const auto count = [&](QRect r, QRgb colour) {
        int n = 0;
        for (int y = r.top() * scale; y < (r.top() + r.height()) * scale; ++y) {
          for (int x = r.left() * scale; x < (r.left() + r.width()) * scale; ++x) {
            if (at(x, y) == colour) ++n;
          }
        }
        return n;
      };
      // The gears of General and Loop 5 show their shape in the gear colour.
      for (const auto& [gear, index] : std::vector<std::pair<const char*, int>>{
               {"canSettingsGen", -1}, {"canSettingsLoop", 4}}) {
        fw::Control* g = pane.control(gear, index);
        ASSERT_NE(g, nullptr);
        EXPECT_GE(count(QRect(g->Left(), g->Top(), 12, 12), c("SettingsColour")), 8 * scale * scale)
            << where << " " << gear;
      }
      // The centre lines show between the band sliders, the second under the first.
      const customVertSlider& band = pane.eqSlider(0);
      const int ly = static_cast<int>(band.Top() + band.Height() / 2.0);
      int shown = 0;
      for (int x = 16 * scale; x <= (247 - 17) * scale; ++x) {
        if (at(x, ly * scale) == c("line1colour") && at(x, (ly + 1) * scale) == c("line2colour")) {
          ++shown;
        }
      }
      EXPECT_GE(shown, 10 * scale) << where;
      // A Mark In button: its border and the colours of its normal gradient.
      fw::Control* markIn = pane.control("butMarkIn2", -1);
      ASSERT_NE(markIn, nullptr);
      const QRect button(markIn->Left(), markIn->Top(), markIn->Width(), markIn->Height());
      EXPECT_GE(count(button, c("buttonBorderColor")), 20 * scale) << where;
      const QRgb mid =
          at((button.left() + 4) * scale, (button.top() + button.height() / 2) * scale);
      for (int shift : {16, 8, 0}) {
        const int v = static_cast<int>((mid >> shift) & 0xFF);
        const int a = static_cast<int>((c("buttonGradStart") >> shift) & 0xFF);
        const int b = static_cast<int>((c("buttonGradEnd") >> shift) & 0xFF);
        EXPECT_GE(v, std::min(a, b) - 1) << where;
        EXPECT_LE(v, std::max(a, b) + 1) << where;
      }
      // The volume slider and every band slider show their progress colour.
      const auto sliderShows = [&](const fw::Control& s) {
        return count(QRect(s.Left(), s.Top(), s.Width(), s.Height()),
                     c("sliderFillProgressColour"));
      };
      EXPECT_GE(sliderShows(pane.volumeSlider()), 10 * scale) << where;
      for (int k = 0; k < 10; ++k)
        EXPECT_GE(sliderShows(pane.eqSlider(k)), 4 * scale) << where << k;
      EXPECT_EQ(pane.selectTempo().TextField1().Text(), "75%");
    }
  }
  fw::followAppearance(false);
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The 2x screenshots come from a child run of this test.
  desktop::runAgainAt2x("SidebarLooks.WholeSidebarInAllFourPalettes");
  EXPECT_TRUE(QFileInfo::exists(desktop::screensFolder() + "/sidebar-dark-inactive-2x.png"));
}

namespace {

bool near(QRgb pixel, const QColor& colour) {
  return std::abs(qRed(pixel) - colour.red()) <= 48 &&
         std::abs(qGreen(pixel) - colour.green()) <= 48 &&
         std::abs(qBlue(pixel) - colour.blue()) <= 48;
}

// The longest run of pixels unlike the ground `ground` down any one column of `r` in
// `image`: a caret is a line as tall as the line of text (Qt draws it inverting what lies
// beneath), taller than any stroke of a digit or "%".
int tallestLine(const QImage& image, const QRect& r, const QColor& ground) {
  int tallest = 0;
  for (int x = r.left(); x <= r.right(); ++x) {
    int run = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      run = near(image.pixel(x, y), ground) ? 0 : run + 1;
      tallest = std::max(tallest, run);
    }
  }
  return tallest;
}

}  // namespace

// A value box typed into and left (Return, then Tab) draws its number without a caret, in
// both appearances, at 1x and (in a child run) 2x: only the box with the focus shows one.
TEST(SidebarLooks, ValueBoxesLeftByTheFocusShowNoCaret) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  frmNewMain& w = openWithSidebar(dir);
  const int scale = desktop::scaleOf(w.widget());
  SettingsPane& pane = w.SettingsSidebar;
  struct Box {
    selectText& box;
    const fw::design::Place& place;
    const char* typed;
    const char* leave;
    const char* shows;
  };
  const Box boxes[] = {
      {pane.selectSemi(), settingsPaneDesign::selectSemi.place, "3", "Return", "+3"},
      {pane.selectTempo(), settingsPaneDesign::selectTempo.place, "136", "Tab", "136%"}};
  for (const bool dark : {false, true}) {
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    w.setTheme(1);
    for (const Box& b : boxes) {
      QLineEdit* field = b.box.TextField1().lineEdit();
      const fw::design::Rect r = b.place.bounds;
      // X takes device pixels: at 2x, twice the window's points (the screen's origin is 0, 0).
      desktop::click(desktop::globalPos(pane.widget(), QPoint(r.left + 31, r.top + 9)) * scale);
      ASSERT_TRUE(desktop::waitUntil([&] { return field->hasFocus(); })) << b.shows;
      desktop::key("ctrl+a");
      desktop::type(b.typed);
      desktop::key(b.leave);
      ASSERT_TRUE(desktop::waitUntil([&] { return !field->hasFocus(); })) << b.shows;
      ASSERT_EQ(field->text(), b.shows);
    }
    ASSERT_TRUE(desktop::waitForHandled(w.widget()->winId()));
    const QString name =
        QString("sidebar-value-boxes-left-%1-%2x").arg(dark ? "dark" : "light").arg(scale);
    const QImage shot = desktop::screenshot(w.widget(), name);
    for (const Box& b : boxes) {
      SCOPED_TRACE(b.shows);
      QLineEdit* field = b.box.TextField1().lineEdit();
      const QRect inWindow(field->mapTo(w.widget(), QPoint(0, 0)), field->size());
      const QRect px(inWindow.topLeft() * scale, inWindow.size() * scale);
      ASSERT_TRUE(shot.rect().contains(px)) << qPrintable(name);
      const QColor ground = field->palette().color(QPalette::Base);
      // The number shows (pixels unlike the field's ground), and no caret beside it.
      int inked = 0;
      for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) inked += !near(shot.pixel(x, y), ground);
      EXPECT_GT(inked, 8 * scale * scale) << qPrintable(name);
      EXPECT_LT(tallestLine(shot, px, ground), 11 * scale) << qPrintable(name);
    }
  }
  fw::followAppearance(false);
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  desktop::runAgainAt2x("SidebarLooks.ValueBoxesLeftByTheFocusShowNoCaret");
}
