/*
 * Starts a separate helper process to make an audio file's two waveform pictures and brings them
 * into the program. One timer's handler waits until no earlier helper is running, launches a new
 * one and hands over to the second timer. That one's handler looks for both picture files in the
 * cache folder and either loads them or, after too many misses, puts empty pictures in their
 * place.
 */
#include "waveform/waveformHelper.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "audio/core/Waveform.h"
#include "platform/framework/Application.h"
#include "platform/framework/Picture.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/ProcessList.h"

#include <QCoreApplication>

namespace {

constexpr int kMostMisses = 30;
const QString kHelperName = QStringLiteral("Cantavo 2 Helper");

}  // namespace

waveformHelper::waveformHelper() {
  tmrWaveWait.setPeriod(500);
  tmrWavePoll.setPeriod(1000);
  tmrWaveWait.Action = [this] { tmrWaveWait_Action(); };
  tmrWavePoll.Action = [this] { tmrWavePoll_Action(); };
  // helperRunning may be left empty, which counts as no helper running; cacheFolder is called
  // unchecked and must stay callable.
  helperRunning = [] { return sys::processRunning(kHelperName); };
  cacheFolder = [] { return general::cacheFolder(); };
}

fw::FolderItem waveformHelper::helperApplication() {
  fw::FolderItem exe;
  if (fw::Application* app = fw::Application::registered()) {
    exe = app->ExecutableFile();
  } else {
    exe = fw::FolderItem(QCoreApplication::applicationFilePath());
  }
  // An executable at X/Contents/MacOS/app gives X/Contents/Resources/Cantavo 2 Helper.app.
  return exe.Parent()
      .Parent()
      .Child(QStringLiteral("Resources"))
      .Child(kHelperName + QStringLiteral(".app"));
}

QString waveformHelper::helperArgument(const fw::FolderItem& audio) {
  return QLatin1Char('"') + audio.NativePath() + QLatin1Char('"');
}

void waveformHelper::tmrWaveWait_Action() {
  const fw::FolderItem& file = Waveform::fileWave;
  if (file.NativePath().isEmpty() || !file.Exists()) {
    tmrWaveWait.setRunMode(fw::Timer::RunModes::Off);
    return;
  }
  const QString argument = helperArgument(file);
  const fw::FolderItem helper = helperApplication();
  // An earlier helper still at work: try again on the next tick.
  if (helperRunning && helperRunning()) return;
  auto task = std::make_shared<sys::ChildProcess>();
  Waveform::helperTask = task;
  task->setLaunchPath(helper.NativePath());
  task->setArguments({argument});
  task->launch();
  // Polling takes over from waiting. Left on, the wait timer would launch another helper once this
  // one had ended.
  tmrWavePoll.setRunMode(fw::Timer::RunModes::Multiple);
  tmrWaveWait.setRunMode(fw::Timer::RunModes::Off);
}

void waveformHelper::tmrWavePoll_Action() {
  const fw::FolderItem cache = cacheFolder();
  const fw::FolderItem peaks = cache.Child(Waveform::filestub + QStringLiteral(".peaks"));
  const fw::FolderItem details = cache.Child(Waveform::filestub + QStringLiteral(".details"));
  // One file alone counts as a miss, so the two views change together.
  if (peaks.Exists() && details.Exists()) {
    general::picCurrentWave = fw::Picture::Open(peaks);
    general::picCurrentDetails = fw::Picture::Open(details);
    if (picturesShown) picturesShown();
    modReusableMethods::debug(QStringLiteral("Waveforms refreshed"));
    tmrWavePoll.setRunMode(fw::Timer::RunModes::Off);
    return;
  }
  // Counting from 0, misses 1 to 30 keep the timer running and the 31st, about 31 seconds in,
  // gives up. A count already above 0 shortens the wait.
  if (++general::waveCount > kMostMisses) {
    tmrWavePoll.setRunMode(fw::Timer::RunModes::Off);
    general::picCurrentWave = Waveform::drawEmpty();
    general::picCurrentDetails = Waveform::drawEmptyDetails();
    if (picturesShown) picturesShown();
    modReusableMethods::debug(QStringLiteral("Waveform generation timed out"));
  }
}
