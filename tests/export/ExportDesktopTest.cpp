// The export window on a real display, light and dark: the user cancels the
// write step with Escape (the old target stays), and in the other appearance
// lets the export finish and closes it with the mouse on "Close". Every step
// and the export-component prompt leave screenshots.
#include "Desktop.h"
#include "Fixtures.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "export/frmExporter.h"
#include "export/frmGetExporter.h"
#include "export/trackExport.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

namespace {

int lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }

QImage shoot(fw::Window& w, const QString& what, bool dark) {
  w.Refresh();
  desktop::waitForExposed(w.widget());
  return desktop::screenshot(w.widget(), QString("%1-%2").arg(what, dark ? "dark" : "light"));
}

// The bar's filled part: the columns of its middle row in the highlight's
// blue, as a share of the bar's width.
double filledShare(const QImage& shot, double scale) {
  const int y = static_cast<int>(40 * scale);
  const int from = static_cast<int>(20 * scale);
  const int to = static_cast<int>(400 * scale);
  int filled = 0;
  for (int x = from; x < to; ++x) {
    const QRgb p = shot.pixel(x, y);
    if (qBlue(p) > qRed(p) + 60) ++filled;
  }
  return static_cast<double>(filled) / (to - from);
}

}  // namespace

TEST(ExportWindowDesktop, CancelWithEscapeAndCloseWithTheMouse) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  general::resetState();
  general::checkCreateFolders();
  const QString source = dir.filePath("Take.mp3");
  ASSERT_EQ(fixtures::makeToneAndNoise(source, 240), "");
  const QString target = dir.filePath("Take.m4a");
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    fw::DialogAnswer a;
    if (r.kind == fw::DialogRequest::Kind::SaveFile) a.path = target;
    return a;
  });
  fw::Window::setModalResponder([](fw::Window& w) { desktop::showActive(w.widget()); });
  playerModule::player = std::make_unique<media::AUPlayerMBS>();
  ASSERT_TRUE(playerModule::player->LoadFile(source));
  playerModule::playerReady = true;
  playerModule::intSpeed = 0.8;
  playerModule::intPitch = -300;

  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    ASSERT_TRUE(fixtures::writeFile(target, "old"));

    playerModule::exportM4ATrack();
    QPointer<frmExporter> w = frmExporter::existing();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Width(), 420);
    EXPECT_EQ(w->Height(), 92);
    const double scale = w->widget()->devicePixelRatioF();
    const QImage extracting = shoot(*w, "export-extracting", dark);
    EXPECT_EQ(lightness(extracting.pixel(4, 4)) < 128, dark) << "the window's ground";
    if (w->labProgress.Text() == "Extracting audio data...") {  // the decode pass is quick
      EXPECT_LT(filledShare(extracting, scale), 0.34) << "the decode pass's part";
    }

    ASSERT_TRUE(desktop::waitUntil(
        [&] { return w && w->labProgress.Text() == "Applying pitch and tempo changes..."; },
        120000));
    const QImage converting = shoot(*w, "export-converting", dark);
    EXPECT_GT(filledShare(converting, scale), 0.31) << "the bar stands at 330 or more";
    EXPECT_LT(filledShare(converting, scale), 0.64) << "and not beyond 620";

    ASSERT_TRUE(desktop::waitUntil(
        [&] { return w && w->labProgress.Text() == "Writing audio file..."; }, 120000));
    if (!dark) {
      // Escape acts as Cancel: the window goes, the old target stays.
      shoot(*w, "export-writing", dark);
      desktop::key("Escape");
      ASSERT_TRUE(desktop::waitUntil([&] { return !w || w->IsClosed(); }, 20000));
      EXPECT_EQ(fixtures::readFile(target), "old");
    } else {
      ASSERT_TRUE(desktop::waitUntil(
          [&] { return w && w->labProgress.Text() == "Export complete."; }, 120000));
      // The close timer would close it a second later: hold it for the picture.
      w->tmrClose.setRunMode(fw::Timer::RunModes::Off);
      const QImage complete = shoot(*w, "export-complete", dark);
      EXPECT_GT(filledShare(complete, scale), 0.97) << "the bar is full";
      EXPECT_EQ(w->butCancel.Caption(), "Close");
      desktop::click(desktop::centreOf(w->butCancel.widget()));
      ASSERT_TRUE(desktop::waitUntil([&] { return !w || w->IsClosed(); }, 20000));
      EXPECT_NE(fixtures::readFile(target), "old");
      QProcess probe;
      probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of",
                              "default=nw=1:nk=1", target});
      probe.waitForFinished(30000);
      EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "aac");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Take.m4a", "Take.mp3"}));
    EXPECT_EQ(QDir(general::tempFolder().NativePath()).entryList(QDir::Files), QStringList());

    // The export-component prompt, which nothing opens as the program stands.
    frmGetExporter& prompt = frmGetExporter::instance();
    prompt.Show();
    desktop::showActive(prompt.widget());
    const QImage shot = shoot(prompt, "export-component-prompt", dark);
    EXPECT_EQ(lightness(shot.pixel(4, 4)) < 128, dark);
    prompt.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  fw::followAppearance(false);
  general::boolIsDarkMode = false;
  fw::Window::setModalResponder({});
  fw::DialogGateway::setResponder({});
  playerModule::playerReady = false;
  playerModule::player.reset();
}
