// The built program as a user finds it on a Linux desktop under a window manager
// (openbox), light and dark, at 1x and 2x (QT_SCALE_FACTOR=2): the preset dropdown
// takes the palette the window has just taken when a dialog or a menu closes, as the
// sidebar's other controls do; the playing mark shows whole on its selected row and
// reads on the selection; the light sidebar's texture fills the sidebar's whole width
// and the captions' grey reads on it. Checked by pixels of the screen.
//
// The program asks the desktop portal for the appearance: the test runs a private
// session bus and answers as the portal there.
#include "Contrast.h"
#include "Desktop.h"
#include "FakePortal.h"
#include "Fixtures.h"
#include "ProgramWindow.h"
#include "WindowManager.h"

#include "app/modPrefs.h"
#include "app/pictures.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/FolderItem.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

struct Look {
  bool dark;
  int scale;
};

std::string lookName(const Look& l) {
  return std::string(l.dark ? "dark" : "light") + "_" + std::to_string(l.scale) + "x";
}

QRgb rgb(const QColor& c) { return c.rgb() & 0xFFFFFFu; }

using fixtures::contrast;

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class ProgramLooks : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(manager.start()) << "openbox did not start";
    ASSERT_TRUE(bus.start()) << "no private session bus";
    const QString data = home.path() + "/data";
    const QString package =
        fixtures::writeOnePlaylistLibrary(data, "Practice",
                                          {fixtures::trackXml("t1", "Tone", "00:02:00.000"),
                                           fixtures::trackXml("t2", "Second", "00:02:00.000")});
    ASSERT_FALSE(package.isEmpty());
    // Long enough to stay loaded, the sidebar shown, for the whole test.
    ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 120, 440, 1), "");
    ASSERT_EQ(fixtures::makeTone(package + "/Media/t2.wav", 1, 440, 1), "");
    const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }

  // Starts the program in the appearance and at the scale of this run and loads the
  // first track by a double click on its row: it plays, its row selected, and the
  // sidebar shows its settings.
  void startAndLoad() {
    bus.answerDark(GetParam().dark);
    program = std::make_unique<desktop::Program>(
        home.path() + "/data", QString(),
        QStringList{"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "CANTAVO_LOG=stderr",
                    "CANTAVO_AUDIO=null", "QT_SCALE_FACTOR=" + QString::number(GetParam().scale)});
    ASSERT_TRUE(program->start());
    w.setFramed();
    ASSERT_TRUE(w.waitForReady(*program, 2)) << qPrintable(program->output());
    ASSERT_EQ(w.scale(), GetParam().scale);
    const qsizetype mark = program->output().size();
    desktop::doubleClick(w.trackRow(0));
    ASSERT_TRUE(desktop::waitUntil([&] {
      return desktop::settingsFilled(program->output(), mark);
    })) << qPrintable(program->output());
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  }

  void TearDown() override {
    if (program == nullptr) return;
    ASSERT_TRUE(desktop::requestClose(w.xid()));
    EXPECT_EQ(program->waitForExit(), 0) << qPrintable(program->output());
  }

  QString shotName(const QString& what) const {
    return QString("looks-%1-%2-%3x").arg(what, GetParam().dark ? "dark" : "light").arg(w.scale());
  }
  // The main window as the screen shows it now.
  QImage grab() const {
    return QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(w.xid())).toImage();
  }
  const windowPalettes::WindowPalette& palette(bool focused) const {
    return windowPalettes::windowPalette(focused, GetParam().dark);
  }
  static QRgb sidebarColour(const windowPalettes::WindowPalette& p, const char* name) {
    return rgb(*p.sidebarColour(name));
  }

  // Whether the General heading's gear shows in the palette of a focused (or an
  // inactive) window: the sidebar's controls other than the dropdowns.
  bool gearIn(const QImage& shot, bool focused) const {
    const QRect r = sidebarRect(settingsPaneDesign::canSettingsGen.place.bounds);
    const QRgb colour = sidebarColour(palette(focused), "SettingsColour");
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFFu) == colour;
    const int s = w.scale();
    return n >= 8 * s * s;
  }
  // What of the preset dropdown does not show the palette of a focused (or an inactive)
  // window: its body's gradient near its top and its bottom, and its caption's colour.
  QStringList dropdownMismatches(const QImage& shot, bool focused) const {
    const windowPalettes::WindowPalette& p = palette(focused);
    const QRect r = sidebarRect(settingsPaneDesign::presetDropdown.place.bounds);
    const int s = w.scale();
    QStringList out;
    const QRgb start = sidebarColour(p, "dropGradStart");
    const QRgb end = sidebarColour(p, "dropGradEnd");
    for (const int row : {3 * s, r.height() - 4 * s}) {
      const double t = static_cast<double>(row) / r.height();
      const auto mix = [t](int a, int b) { return static_cast<int>(a * (1 - t) + b * t); };
      const QRgb expected = qRgb(mix(qRed(start), qRed(end)), mix(qGreen(start), qGreen(end)),
                                 mix(qBlue(start), qBlue(end)));
      const QRgb shown = shot.pixel(r.left() + 4 * s, r.top() + row) & 0xFFFFFFu;
      if (!near(shown, expected, 3)) {
        out << QString("body row %1 shows %2, not %3")
                   .arg(row)
                   .arg(shown, 6, 16, QChar('0'))
                   .arg(expected, 6, 16, QChar('0'));
      }
    }
    // The caption's strongest pixel is the palette's caption colour (the text is
    // smoothed at its edges only).
    const QColor caption(sidebarColour(p, "dropImageColor"));
    int lightest = 0;
    for (int y = r.top() + 3 * s; y < r.bottom() - 3 * s; ++y)
      for (int x = r.left() + 6 * s; x < r.right() - 24 * s; ++x)
        lightest = std::max(lightest, QColor(shot.pixel(x, y)).lightness());
    if (std::abs(lightest - caption.lightness()) > 32) {
      out << QString("caption at lightness %1, not %2").arg(lightest).arg(caption.lightness());
    }
    return out;
  }
  // A rectangle of the sidebar (its own points, scrolled to its top) in the window's
  // shot, in screen pixels.
  QRect sidebarRect(const fw::design::Rect& r) const {
    const QPoint topLeft = w.inWindow(w.sidebar(r.left, r.top));
    return QRect(topLeft, QSize(r.width, r.height) * w.scale());
  }
  // Waits until the sidebar's other controls show the palette of a focused (or an
  // inactive) window and the program has drawn all it was asked to; then gives what of
  // the dropdown does not show it (empty when all does), and leaves the shot as `name`.
  QStringList dropdownOnceTheSidebarIs(bool focused, const QString& name) {
    QImage shot;
    if (!desktop::waitUntil([&] {
          shot = grab();
          return gearIn(shot, focused);
        })) {
      desktop::screenshotOf(w.xid(), name + "-failed");
      return {
          QString("the sidebar never showed the %1 palette").arg(focused ? "focused" : "inactive")};
    }
    if (!desktop::waitForHandled(w.xid())) return {"the program did not answer"};
    shot = grab();
    desktop::screenshotOf(w.xid(), name);
    return dropdownMismatches(shot, focused);
  }

  desktop::WindowManager manager;
  fakePortal::PortalBus bus;
  QTemporaryDir home;
  std::unique_ptr<desktop::Program> program;
  desktop::ProgramWindow w;
};

}  // namespace

// The preset dropdown shows the window's palette after a gear's menu has closed, as the
// sidebar's other controls do.
TEST_P(ProgramLooks, ThePresetDropdownShowsTheWindowsPaletteAfterAGearsMenu) {
  ASSERT_NO_FATAL_FAILURE(startAndLoad());
  EXPECT_EQ(dropdownOnceTheSidebarIs(true, shotName("dropdown-loaded")).join("; ").toStdString(),
            "");
  // A gear's menu opened and closed with Escape.
  const fw::design::Rect gear = settingsPaneDesign::canSettingsGen.place.bounds;
  QStringList before = program->windows();
  desktop::click(w.sidebar(gear.left + gear.width / 2, gear.top + gear.height / 2));
  const QString gearMenu = program->waitForNewWindow(before);
  ASSERT_FALSE(gearMenu.isEmpty()) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(gearMenu.toULongLong()));
  desktop::screenshotOf(w.xid(), shotName("dropdown-gear-menu-open"));
  desktop::key("Escape");
  ASSERT_TRUE(desktop::waitUntil([&] { return program->windows() == QStringList{w.id()}; }))
      << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  EXPECT_EQ(dropdownOnceTheSidebarIs(true, shotName("dropdown-gear-menu-closed"))
                .join("; ")
                .toStdString(),
            "");
}

// The preset dropdown turns to the inactive palette while the Make Preset dialog is open
// and back once it has closed, with the sidebar's other controls and without the pointer
// passing over it.
TEST_P(ProgramLooks, ThePresetDropdownTakesThePaletteJustAppliedWhenADialogCloses) {
  ASSERT_NO_FATAL_FAILURE(startAndLoad());
  // The dropdown's menu, opened by a click; the pointer then leaves the dropdown, and
  // Make Preset... is chosen with the keys.
  const fw::design::Rect drop = settingsPaneDesign::presetDropdown.place.bounds;
  const QStringList before = program->windows();
  desktop::click(w.sidebar(drop.left + 60, drop.top + 10));
  const QString menu = program->waitForNewWindow(before);
  ASSERT_FALSE(menu.isEmpty()) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(menu.toULongLong()));
  desktop::moveTo(w.sidebar(120, 200));
  desktop::key("Down");
  desktop::key("Return");
  const qulonglong dialog = program->waitForWindow("^Make Preset$");
  ASSERT_NE(dialog, 0u) << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(dialog));
  EXPECT_EQ(
      dropdownOnceTheSidebarIs(false, shotName("dropdown-dialog-open")).join("; ").toStdString(),
      "");

  // Escape cancels the dialog: the window is active again.
  ASSERT_TRUE(desktop::waitForFocus(dialog));
  desktop::key("Escape");
  ASSERT_TRUE(desktop::waitUntil([&] { return program->windows() == QStringList{w.id()}; }))
      << qPrintable(program->output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  EXPECT_EQ(
      dropdownOnceTheSidebarIs(true, shotName("dropdown-dialog-closed")).join("; ").toStdString(),
      "");
}

// The playing mark on the played row, which the double click also selected: whole,
// inset from the cell's left edge, and reading on the selection.
TEST_P(ProgramLooks, ThePlayingMarkShowsWholeOnItsSelectedRowAndReadsOnTheSelection) {
  ASSERT_NO_FATAL_FAILURE(startAndLoad());
  const int s = w.scale();
  const QRect row = w.inWindow(w.trackRowRect(0));
  QImage shot;
  QRgb selection = 0;
  // The selection's colour, right of the title, once the row shows it.
  ASSERT_TRUE(desktop::waitUntil([&] {
    shot = grab();
    selection = shot.pixel(row.right() - 30 * s, row.center().y()) & 0xFFFFFFu;
    return (shot.pixel(row.right() - 30 * s, row.top() + 2 * s) & 0xFFFFFFu) == selection &&
           QColor(selection).saturation() > 80;
  })) << "no selected row";
  desktop::screenshotOf(w.xid(), shotName("playing-mark-selected"));
  // The first column's cell, 18 points wide.
  const QRect cell(row.topLeft(), QSize(18 * s, row.height()));
  QRect inked;
  double best = 1;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QRgb p = shot.pixel(x, y) & 0xFFFFFFu;
      if (near(p, selection, 24)) continue;
      inked |= QRect(x, y, 1, 1);
      best = std::max(best, contrast(p, selection));
    }
  }
  ASSERT_FALSE(inked.isEmpty()) << "no mark";
  EXPECT_GE(best, 3.0) << "the mark does not read on the selection";
  // Whole: as wide and as tall as its picture's shape at this scale, clear of the
  // cell's edges.
  const QImage picture = (s == 1 ? pictures::playing() : pictures::playingX2())->image();
  QRect shape;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) > 128) shape |= QRect(x, y, 1, 1);
  EXPECT_GE(inked.width(), shape.width() - 1) << "clipped";
  EXPECT_GE(inked.height(), shape.height() - 1) << "clipped";
  EXPECT_GE(inked.left() - cell.left(), s) << "touches the cell's left edge";
  EXPECT_TRUE(cell.adjusted(0, s, 0, -s).contains(inked));
}

// The light appearance draws the sidebar on its texture: across the whole width of the
// sidebar at either scale, and dark enough that the captions' grey reads on it.
TEST_P(ProgramLooks, TheLightSidebarsTextureFillsItsWidthAndTheCaptionsReadOnIt) {
  if (GetParam().dark) GTEST_SKIP() << "the dark sidebar is flat";
  ASSERT_NO_FATAL_FAILURE(startAndLoad());
  const int s = w.scale();
  const QImage shot = grab();
  desktop::screenshotOf(w.xid(), shotName("sidebar-texture"));
  const QImage tile = pictures::sidebarback()->image();
  // A band across the sidebar between the Bypass box and the volume's value box, where
  // only the caption "Track Volume:" lies, on its left: each half of the band shows the
  // texture, the tile running down the holder from its top (42) at its own size in points.
  int red = 0, green = 0, blue = 0, points = 0;
  for (const auto& [from, to] : {std::pair{2, 120}, std::pair{124, 230}}) {
    int shown = 0, matching = 0;
    for (int y = 53; y <= 75; ++y) {
      for (int x = from; x <= to; ++x) {
        const QPoint local = (w.sidebar(x, y) - w.content().topLeft()) / s;
        const QRgb texture =
            tile.pixel(local.x() % tile.width(), (local.y() - 42) % tile.height()) & 0xFFFFFFu;
        const QRgb p = shot.pixel(w.inWindow(w.sidebar(x, y)) + QPoint(s / 2, s / 2));
        ++shown;
        matching += near(p, texture, 16);
        red += qRed(p), green += qGreen(p), blue += qBlue(p), ++points;
      }
    }
    EXPECT_GE(matching, shown * 9 / 10) << "points " << from << " to " << to;
  }
  // The captions' grey reads on the texture as a whole (its mean colour).
  const QRgb ground = qRgb(red / points, green / points, blue / points);
  EXPECT_GE(contrast(sidebarColour(palette(true), "FreqColour"), ground), 3.0)
      << QString::number(ground, 16).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LightDark1x2x, ProgramLooks,
                         ::testing::Values(Look{false, 1}, Look{true, 1}, Look{false, 2},
                                           Look{true, 2}),
                         [](const ::testing::TestParamInfo<Look>& look) {
                           return lookName(look.param);
                         });
