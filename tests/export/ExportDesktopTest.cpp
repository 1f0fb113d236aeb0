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
#include <QThread>
#include <QWidget>

#include <signal.h>

#include <cstdio>
#include <random>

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

// The hidden partial files in `folder`.
QStringList partials(const QString& folder) {
  return QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden);
}

constexpr const char* kChildWork = "CANTAVO_EXPORT_KILL_CHILD";

}  // namespace

// The program's side of the kill test below, run in a process of its own: an
// export of the folder's Take.mp3 into out/Take.m4a, its steps written out as
// they change ("step S progress P stretcher 0|1 input PATH").
TEST(ExportKillChild, RunsAnExportUntilKilled) {
  const QByteArray work = qgetenv(kChildWork);
  if (work.isEmpty()) GTEST_SKIP() << "run by the kill test";
  qputenv("XDG_DATA_HOME", work + "/data");
  general::resetState();
  general::checkCreateFolders();
  const QString target = QString::fromUtf8(work) + "/out/Take.m4a";
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    fw::DialogAnswer a;
    if (r.kind == fw::DialogRequest::Kind::SaveFile) a.path = target;
    return a;
  });
  fw::Window::setModalResponder([](fw::Window&) {});
  playerModule::player = std::make_unique<media::AUPlayerMBS>();
  ASSERT_TRUE(playerModule::player->LoadFile(QString::fromUtf8(work) + "/Take.mp3"));
  playerModule::playerReady = true;
  playerModule::intSpeed = 0.8;
  playerModule::intPitch = -300;
  playerModule::exportM4ATrack();
  QPointer<frmExporter> w = frmExporter::existing();
  ASSERT_TRUE(w);
  QString last;
  while (w && !w->IsClosed()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Whether soundstretch runs is looked up here, beside the export, so that
    // the kill test need not catch the converting step with a look of its own.
    const QString input = w->filePitchInput.NativePath();
    const bool stretching =
        w->intCurrentPosition == 2 && !input.isEmpty() && fixtures::processWithArgument(input);
    const QString now = QString("step %1 progress %2 stretcher %3 input %4")
                            .arg(w->intCurrentPosition)
                            .arg(general::intExportProgress)
                            .arg(stretching ? 1 : 0)
                            .arg(input);
    if (now != last) {
      std::printf("%s\n", qPrintable(now));
      std::fflush(stdout);
      last = now;
    }
    QThread::msleep(1);
  }
}

// The program killed (SIGKILL) while it exports, in each step at a random
// moment: soundstretch does not outlive it, the old target stays byte for
// byte; the next export into the folder leaves no partial file there, and the
// next start leaves Temp empty.
TEST(ExportWindowDesktop, AKillDuringAnExportLeavesNothingBehindTheNextExportAndStart) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir work;
  const QString source = work.filePath("Take.mp3");
  ASSERT_EQ(fixtures::makeToneAndNoise(source, 60), "");
  QDir().mkpath(work.filePath("out"));
  const QString target = work.filePath("out/Take.m4a");
  const QByteArray old = "the user's earlier export, kept byte for byte";
  ASSERT_TRUE(fixtures::writeFile(target, old));
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  int stretcherRunning = 0;
  for (int run = 0; run < 12; ++run) {
    const int step = run % 3 + 1;  // extracting, converting, writing
    // Progress within the step's part of the scale at which the kill lands.
    const int at = step == 1   ? std::uniform_int_distribution<int>(0, 300)(random)
                   : step == 3 ? std::uniform_int_distribution<int>(621, 900)(random)
                               : 0;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildWork, work.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    QObject::connect(&child, &QProcess::readyRead,
                     [&] { output += QString::fromUtf8(child.readAll()); });
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ExportKillChild.RunsAnExportUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(30000));
    QString input;
    bool sawStretcher = false;
    const auto reached = [&] {
      const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
      if (lines.isEmpty()) return false;
      const QStringList f = lines.last().split(' ');
      if (f.size() < 8 || f[0] != "step") return false;
      input = f.mid(7).join(' ');
      sawStretcher = f[5] == "1";
      const int now = f[1].toInt();
      const int progress = f[3].toInt();
      if (now > step) return true;  // the moment went by: killed at once
      if (now < step) return false;
      if (step == 2) return sawStretcher;
      return progress >= at;
    };
    ASSERT_TRUE(desktop::waitUntil(reached, 120000)) << qPrintable(output);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    std::printf("run %d: killed in step %d (%s)\n", run, step,
                qPrintable(output.split('\n', Qt::SkipEmptyParts).last()));
    // The stretcher goes with the program (the system's parent-death signal).
    if (!input.isEmpty()) {
      EXPECT_TRUE(desktop::waitUntil([&] { return !fixtures::processWithArgument(input); }, 60000))
          << "soundstretch outlived the program in run " << run;
    }
    EXPECT_EQ(fixtures::readFile(target), old) << "run " << run;
    stretcherRunning += sawStretcher ? 1 : 0;
  }
  std::printf(
      "left behind by the kills: %d partial files, %d files in Temp; %d kills while "
      "soundstretch ran\n",
      static_cast<int>(partials(work.filePath("out")).size()),
      static_cast<int>(QDir(work.filePath("data/Cantavo 2/Temp")).entryList(QDir::Files).size()),
      stretcherRunning);
  EXPECT_GT(stretcherRunning, 0);

  // The next export into the folder (this process's own) clears what the
  // killed ones left there.
  general::resetState();
  general::checkCreateFolders();
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    fw::DialogAnswer a;
    if (r.kind == fw::DialogRequest::Kind::SaveFile) a.path = target;
    return a;
  });
  fw::Window::setModalResponder([](fw::Window&) {});
  playerModule::player = std::make_unique<media::AUPlayerMBS>();
  ASSERT_TRUE(playerModule::player->LoadFile(source));
  playerModule::playerReady = true;
  playerModule::intSpeed = 1.25;
  playerModule::intPitch = 0;
  playerModule::exportM4ATrack();
  QPointer<frmExporter> w = frmExporter::existing();
  ASSERT_TRUE(w);
  ASSERT_TRUE(desktop::waitUntil([&] { return !w || w->IsClosed(); }, 120000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(fixtures::readFile(target), old);
  EXPECT_EQ(partials(work.filePath("out")), QStringList());
  EXPECT_EQ(QDir(work.filePath("out")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"Take.m4a"}));
  fw::Window::setModalResponder({});
  fw::DialogGateway::setResponder({});
  playerModule::playerReady = false;
  playerModule::player.reset();

  // The next start of the program on the killed ones' data folder: Temp empty.
  qputenv("CANTAVO_AUDIO", "null");
  desktop::Program program(work.filePath("data"));
  ASSERT_TRUE(program.start());
  ASSERT_NE(program.waitForWindow(".*", 60000), 0u) << qPrintable(program.output());
  EXPECT_EQ(QDir(work.filePath("data/Cantavo 2/Temp"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
  EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
}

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
      ASSERT_TRUE(desktop::waitUntil([&] { return !w || w->IsClosed(); }, 60000));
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
      ASSERT_TRUE(desktop::waitUntil([&] { return !w || w->IsClosed(); }, 60000));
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
