// The built program's settings sidebar follows a switch of the desktop's
// appearance while it runs, both ways: every part of it that shows in the window
// (heading bars, gears, centre lines, slider progress, value boxes) is drawn
// again in the new palette, none left in the old one, and so is the track list.
//
// The program asks the desktop portal for the appearance over D-Bus: the test
// runs a private session bus and answers as the portal there.
#include "Desktop.h"
#include "FakePortal.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/FolderItem.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <vector>

namespace {

// A working playlist of one track of two minutes of tone: long enough to stay loaded, and
// the sidebar shown, for the whole test.
void writeLibrary(const QString& data) {
  const QString library = data + "/Cantavo 2/Library";
  QString t =
      "<track id=\"t1\" path=\"t1.wav\" name=\"Tone\" time=\"00:02:00.000\" artist=\"A\" "
      "album=\"B\" type=\"WAV\" volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" "
      "balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" "
      "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l) {
    t += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  }
  t += " markerlabels=\"\" markerlocs=\"\" />";
  ASSERT_TRUE(fixtures::writeFile(library + "/playlist.cvpp/index.xml",
                                  ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist "
                                   "id=\"playlist\" name=\"Rehearsal\" columns=\"18,200\">\n" +
                                   t + "\n</playlist>\n")
                                      .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  const QString media = library + "/playlist.cvpp/Media/";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_EQ(fixtures::makeSequence(media + "t1.wav", {{220, 120}}).toStdString(), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
}

// The parts of the shown sidebar that do not match the palette, by name; empty
// when all of them do.
// `pane` is the sidebar's top left corner in the shot.
QStringList mismatches(const QImage& shot, QPoint pane, const windowPalettes::WindowPalette& p) {
  QStringList out;
  const auto c = [&p](const char* n) { return p.sidebarColour(n)->rgb() & 0xFFFFFFu; };
  const auto at = [&](int x, int y) { return shot.pixel(pane + QPoint(x, y)) & 0xFFFFFFu; };
  const auto count = [&](QRect r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) n += at(x, y) == colour;
    }
    return n;
  };
  if (shot.height() < pane.y() + 470) return {"window too small"};
  // The four visible heading bars (General, Pitch, Tempo, Equalizer): edges,
  // light line and the ramp's first row.
  for (int top : {0, 110, 233, 316}) {
    QRgb first = 0;
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>((c("GradStartColour") >> shift) & 0xFF);
      const int b = static_cast<int>((c("GradEndColour") >> shift) & 0xFF);
      first |= static_cast<QRgb>(static_cast<int>(a * 25.0 / 26 + b / 26.0)) << shift;
    }
    // The General bar's first two rows lie under the toolbar's bottom line.
    if ((top > 0 && (at(100, top) != c("DarkShadow") || at(100, top + 1) != first)) ||
        at(100, top + 25) != c("DarkShadow") || at(100, top + 24) != c("LightShadow")) {
      out << QString("heading bar at %1").arg(top);
    }
  }
  // The gears of General, Pitch, Tempo and Equalizer.
  for (int top : {7, 117, 240, 322}) {
    if (count(QRect(196, top, 12, 12), c("SettingsColour")) < 8)
      out << QString("gear at %1").arg(top);
  }
  // The centre lines, between the band sliders.
  int lines = 0;
  for (int x = 16; x <= 247 - 17; ++x) {
    lines += at(x, 421) == c("line1colour") && at(x, 422) == c("line2colour");
  }
  if (lines < 10) out << "centre lines";
  // The volume slider's progress and the band sliders'.
  if (count(settingsPaneDesign::volumeSlider.place.bounds.toQRect(),
            c("sliderFillProgressColour")) < 10) {
    out << "volume slider";
  }
  if (count(QRect(16, 381, 22 * 10, 80), c("sliderFillProgressColour")) < 40) out << "band sliders";
  // The value boxes' fill.
  if (count(QRect(169, 77, 62, 18), c("selectBackColour")) < 40) out << "volume box";
  return out;
}

// The share in percent of the track list's body, below its one row, that shows
// the list's base colour of the appearance (the framework's dark base, or the
// desktop's light one).
int listBodyShare(const QImage& shot, const QRect& body, bool dark) {
  const QRgb base =
      (dark ? qRgb(30, 30, 30) : QApplication::palette().color(QPalette::Base).rgb()) & 0xFFFFFFu;
  int n = 0;
  for (int y = body.top(); y <= body.bottom(); ++y)
    for (int x = body.left(); x <= body.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFFu) == base;
  return n * 100 / (body.width() * body.height());
}

class SidebarAppearance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(bus.start()) << "no private session bus";
    writeLibrary(home.path() + "/data");
  }
  QImage grab() const {
    return QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage();
  }
  // Whether the shot shows the sidebar wholly in a palette of the appearance
  // (focused or inactive, whichever the window has); the mismatches otherwise.
  // The track list's body must show the appearance's base colour as well.
  QStringList wrongIn(const QImage& shot, bool dark) {
    const QRect list = w.trackList();
    const QRect body = w.inWindow(QRect(list.right() - 179, list.top() + 77, 160, 300));
    const QStringList wrongList =
        listBodyShare(shot, body, dark) < 90 ? QStringList{"track list body"} : QStringList{};
    const QPoint pane = w.inWindow(w.sidebar(0, 0));
    QStringList focused = mismatches(shot, pane, windowPalettes::windowPalette(true, dark));
    if (focused.isEmpty()) return wrongList;
    QStringList inactive = mismatches(shot, pane, windowPalettes::windowPalette(false, dark));
    if (inactive.isEmpty()) return wrongList;
    return wrongList + QStringList{"focused:"} + focused + QStringList{"inactive:"} + inactive;
  }

  QTemporaryDir home;
  fakePortal::PortalBus bus;
  desktop::Program program{home.path() + "/data"};
  desktop::ProgramWindow w;
  qulonglong window = 0;
};

TEST_F(SidebarAppearance, ASwitchOfTheDesktopsAppearanceRepaintsTheWholeSidebarBothWays) {
  bus.answerDark(false);
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(w.waitForReady(program, 1)) << qPrintable(program.output());
  window = w.xid();
  // A double click on the track's row loads it and shows the sidebar.
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Track loaded successfully"); }, 60000))
      << qPrintable(program.output());

  QStringList wrong;
  const auto shows = [&](bool dark) {
    return desktop::waitUntil(
        [&] {
          wrong = wrongIn(grab(), dark);
          return wrong.isEmpty();
        },
        60000);
  };
  EXPECT_TRUE(shows(false)) << qPrintable(wrong.join(", "));
  desktop::screenshotOf(window, "program-sidebar-light");
  bus.setDark(true);
  EXPECT_TRUE(shows(true)) << qPrintable(wrong.join(", "));
  desktop::screenshotOf(window, "program-sidebar-switched-dark");
  bus.setDark(false);
  EXPECT_TRUE(shows(false)) << qPrintable(wrong.join(", "));
  desktop::screenshotOf(window, "program-sidebar-switched-light");

  ASSERT_TRUE(desktop::requestClose(window));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

}  // namespace
