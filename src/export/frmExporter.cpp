/*
 * Runs an export as a chain of steps in which the end of one starts the next. Event_Open reads
 * pitch, tempo and source from the player, runExport picks two work files, and doNext moves on by
 * intCurrentPosition; the passes come back to it through Cleanup, the soundstretch run through
 * convertPitch. general::intExportProgress is the shared progress figure: the passes and tmrExport
 * write it, and tmrThread copies it to the bar. A failure ends the chain by not calling doNext,
 * and a close ends in finalCleanup, which stops what runs and deletes the work files.
 */
#include "export/frmExporter.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "audio/core/playerModule.h"
#include "export/partialExport.h"
#include "export/soundstretchProgram.h"
#include "export/stretchCheck.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Design.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FileReplaceException.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/RuntimeException.h"
#include "platform/media/ExportPass.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/ShowURL.h"
#include "windows/makersWebServer.h"
#include "windows/windowPlacement.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace frmExporterDesign {

using namespace fw::design;

// kDesign names these members in its initialiser, and C++ demands that designators follow the
// order of declaration, so a member moved here must move there too.
struct Design {
  Label labProgress;
  Label labHelp;
  ProgressBar progExport;
  PushButton butCancel;
  ListBox List;
  TextArea txtShell;
  PushButton PushButton1;
  Timer tmrExport;
  Timer tmrThread;
  Timer tmrClose;
};

// Everything from a top of 104 down lies below the window's bottom edge.
inline constexpr Design kDesign{
    .labProgress = {.place = {"labProgress", "", {20, 9, 244, 20}}, .text = "Idle."},
    .labHelp = {.place = {"labHelp", "", {282, 9, 122, 20}, kLockNone, false},
                .text = "Click here for help",
                .textColor = 0x0000FF},
    .progExport = {.place = {"progExport", "", {20, 30, 380, 20}}, .maximum = 1000},
    .butCancel = {.place = {"butCancel", "", {322, 58, 80, 20}},
                  .caption = "Cancel",
                  .isCancel = true},
    .List = {.place = {"List", "", {20, 104, 380, 88}}, .hasHeading = false},
    .txtShell = {.place = {"txtShell", "", {20, 201, 380, 96}}},
    .PushButton1 = {.place = {"PushButton1", "", {20, 333, 80, 20}}, .caption = "Button"},
    .tmrExport = {"tmrExport", 50},
    .tmrThread = {"tmrThread", 100},
    .tmrClose = {"tmrClose", 1000},
};

constexpr int kWidth = 420;
constexpr int kHeight = 92;

// The progress scale's parts.
constexpr int64_t kDecodeEnd = 330;
// Lies 290 above kDecodeEnd; pacingPeriod divides by the same 290, so the two must change
// together.
constexpr int64_t kStretchEnd = 620;
// Stops short of kComplete, so the bar is full only once doNext has reached its last step.
constexpr int64_t kEncodeEnd = 990;
constexpr int64_t kComplete = 1000;

// What soundstretch may print that is kept (it prints a few lines).
constexpr qint64 kMaximumOutput = 64 * 1024;

}  // namespace frmExporterDesign

namespace {

namespace d = frmExporterDesign;

}  // namespace

frmExporter::frmExporter() {
  const auto& s = d::kDesign;
  setFrame(Frame::MovableModal);
  setTitle(QStringLiteral("Exporting Audio..."));
  setBounds(Left(), Top(), d::kWidth, d::kHeight);
  setResizeable(false);
  fw::design::apply(labProgress, s.labProgress);
  fw::design::apply(labHelp, s.labHelp);
  fw::design::apply(progExport, s.progExport);
  fw::design::apply(butCancel, s.butCancel);
  fw::design::apply(List, s.List);
  fw::design::apply(txtShell, s.txtShell);
  fw::design::apply(PushButton1, s.PushButton1);
  fw::design::apply(tmrExport, s.tmrExport);
  fw::design::apply(tmrThread, s.tmrThread);
  fw::design::apply(tmrClose, s.tmrClose);
  butCancel.Action = [this] { butCancel_Action(); };
  PushButton1.Action = [this] { PushButton1_Action(); };
  labHelp.MouseDown = [this](int x, int y) { return labHelp_MouseDown(x, y); };
  labHelp.MouseUp = [this](int x, int y) { labHelp_MouseUp(x, y); };
  tmrExport.Action = [this] { tmrExport_Action(); };
  tmrThread.Action = [this] { tmrThread_Action(); };
  tmrClose.Action = [this] { tmrClose_Action(); };
  thrExport.RunFn = [this] { thrExport_Run(); };
  thrDoExport.RunFn = [this] { thrDoExport_Run(); };
  thrDoFinalExport.RunFn = [this] { thrDoFinalExport_Run(); };
  // A program that quits while the export runs (its modal loop ends with the
  // main loop) ends the export as a close does: nothing half-written stays,
  // and soundstretch does not outlive the program.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                   [this] { fw::invoke([this] { Close(); }); });
}

frmExporter::~frmExporter() = default;

int frmExporter::pacingPeriod(int64_t seconds) {
  // An estimate of 29 seconds gives 29 / 290 * 1000 = 100 ms a tick, and an estimate of 0 is
  // raised to 1 ms. The upper limit keeps the cast within int.
  const double period = std::trunc(static_cast<double>(seconds) / 290.0 * 1000.0);
  return static_cast<int>(std::clamp(period, 1.0, 1.0e9));
}

int64_t frmExporter::passProgress(int64_t bytes, int64_t fileLength, int64_t keepBytes) {
  // keepBytes stays 0 until doNext records the decoded size, which is what tells the two passes
  // apart.
  if (keepBytes == 0) {
    if (fileLength <= 0) return 0;
    // fileLength is a hundred times the file's size, so the decode share is full once ten times
    // that size has been written. A file of 4,000,000 bytes with 20,000,000 decoded gives 33 * 5 =
    // 165.
    const double value =
        std::trunc(33.0 * (static_cast<double>(bytes) / static_cast<double>(fileLength) * 100.0));
    return std::min<int64_t>(static_cast<int64_t>(std::min(value, 1.0e9)), d::kDecodeEnd);
  }
  // The encode pass is measured against the decoded size: half of it gives 170 + 620 = 790.
  const double value =
      std::trunc(static_cast<double>(bytes) / static_cast<double>(keepBytes) * 340.0) + 620.0;
  return std::min<int64_t>(static_cast<int64_t>(std::min(value, 1.0e9)), d::kEncodeEnd);
}

QString frmExporter::numberText(double value) {
  if (value == 0.0) return QStringLiteral("0");  // also -0
  return QString::number(value, 'g', 15);
}

// fileOutputFile is not set here: whoever opens the window must supply it, and a null one is
// noticed only when the encode step begins.
void frmExporter::Event_Open() {
  Hide();
  if (!playerModule::playerReady || !playerModule::player) {
    Close();
    return;
  }
  // What the player plays is what is written: with Bypass All, or a switched
  // off section, the player gets no tempo or pitch change, and neither does
  // the export.
  doPitch = static_cast<double>(playerModule::intPitch) / 100.0;
  // Tempo is a change in percent: a speed of 1.25 gives 125 - 100 = 25, and 0.8 gives -20.
  // Rounding to a whole percent removes floating-point residue.
  doTempo = std::round(playerModule::intSpeed * 100.0) - 100.0;
  fileInputFile = fw::FolderItem(playerModule::player->File());
  List.AddRow(QStringLiteral("Pitch: ") + numberText(doPitch));
  List.AddRow(QStringLiteral("Tempo: ") + numberText(doTempo));
  List.AddRow(fileInputFile.NativePath());
  windowPlacement::centreOnMainWindow(*this, 30);
  windowPlacement::dimMainWindow();
  try {
    runExport();
  } catch (const fw::RuntimeException& e) {
    modReusableMethods::debug(QStringLiteral("Export could not start: ") + e.Message());
  }
}

void frmExporter::runExport() {
  // finalCleanup sets this flag at every close and nothing in this class clears it, so a caller
  // must do so before another export can start.
  if (general::boolCancelling) return;
  general::checkCreateFolders();
  if (fileInputFile.IsNull()) {
    Close();
    return;
  }
  const fw::FolderItem temp = general::tempFolder();
  filePitchInput = modReusableMethods::getUniqueFile(temp, QStringLiteral("wav"));
  filePitchOutput = modReusableMethods::getUniqueFile(temp, QStringLiteral("wav"));
  // convertPitch takes a file found at the output path as soundstretch's work, so nothing older
  // may lie there.
  removeFile(filePitchInput);
  removeFile(filePitchOutput);
  boolError = false;
  // A new export starts its bar at 0, not at the last one's value.
  general::intExportProgress = 0;
  tmrThread.setRunMode(fw::Timer::RunModes::Multiple);
  doNext();
}

void frmExporter::Event_Close() { finalCleanup(); }

void frmExporter::finalCleanup() {
  // Set before anything is stopped, so that a doNext arriving late closes instead of starting
  // another step.
  general::boolCancelling = true;
  tmrExport.setRunMode(fw::Timer::RunModes::Off);
  tmrThread.setRunMode(fw::Timer::RunModes::Off);
  tmrClose.setRunMode(fw::Timer::RunModes::Off);
  // The threads first: a stopped thrExport unwinds its runner, which ends
  // soundstretch and its process group.
  for (fw::Thread* thread : {&thrDoExport, &thrDoFinalExport, &thrExport}) {
    // A close can come from one of these threads itself, as when convertPitch calls doNext and the
    // cancel flag is set, and that thread must not stop itself in the middle of the cleanup.
    if (thread->State() != fw::Thread::NotRunning && fw::Thread::Current() != thread) {
      thread->Stop();
    }
  }
  // A running pass stops here, before its files go.
  mPass.reset();
  mEndedPass.reset();
  removeFile(filePitchInput);
  removeFile(filePitchOutput);
  mPartial.discard();
}

void frmExporter::removeFile(fw::FolderItem& file) {
  // A close before runExport has picked the work files comes here with null items.
  if (file.IsNull()) return;
  const QFileInfo info(file.NativePath());
  // exists() follows links and is false for a broken one, so links are asked for separately;
  // remove() deletes the link, not its target.
  if (info.exists() || info.isSymLink()) {
    if (!QFile::remove(file.NativePath())) {
      modReusableMethods::debug(QStringLiteral("Could not delete ") + file.NativePath());
    }
  }
}

void frmExporter::doNext() {
  if (general::boolCancelling) {
    Close();
    return;
  }
  // The position is the step the next call will start, so it runs one ahead of the work: it is 3
  // while the encode pass runs, which Cleanup relies on to know when to replace the target.
  switch (intCurrentPosition) {
    case 0: {
      butCancel.setCaption(QStringLiteral("Cancel"));
      labProgress.setText(QStringLiteral("Extracting audio data..."));
      intStartTime = fw::Ticks();
      const int64_t length = std::max<int64_t>(0, fileInputFile.Length());
      List.AddRow(QStringLiteral("Filesize: ") + QString::number(length));
      intFileLength = length * 100;
      thrDoExport.Start();
      intCurrentPosition = 1;
      break;
    }
    case 1:
      // Both ways out of the conversion have to enable the button again: step 2 and
      // failConversion.
      butCancel.setEnabled(false);
      butCancel.Refresh();
      labProgress.setText(QStringLiteral("Applying pitch and tempo changes..."));
      // Guesses the conversion at six times the extraction, with 60 ticks to the second: 300 ticks
      // give 5 s and an estimate of 30 s, hence a timer period of 103 ms.
      intTimer = static_cast<int64_t>(
          std::trunc(static_cast<double>(fw::Ticks() - intStartTime) / 60.0 * 6.0));
      progExport.setValue(static_cast<int>(d::kDecodeEnd));
      general::intExportProgress = d::kDecodeEnd;
      intKeepBytes = intTotalBytes;
      List.AddRow(QStringLiteral("Finished in ") + QString::number(intKeepBytes) +
                  QStringLiteral(" bytes"));
      List.AddRow(QStringLiteral("Starting Pitch/Tempo"));
      tmrExport.setPeriod(pacingPeriod(intTimer));
      tmrExport.setRunMode(fw::Timer::RunModes::Multiple);
      intCurrentPosition = 2;
      thrExport.Start();
      break;
    case 2:
      butCancel.setEnabled(true);
      butCancel.Refresh();
      labProgress.setText(QStringLiteral("Writing audio file..."));
      // The estimate may run early or late, so the bar is set to this step's start whatever the
      // timer had reached.
      tmrExport.setRunMode(fw::Timer::RunModes::Off);
      progExport.setValue(static_cast<int>(d::kStretchEnd));
      general::intExportProgress = d::kStretchEnd;
      thrDoFinalExport.Start();
      intCurrentPosition = 3;
      break;
    case 3:
      // Stopped before the bar is filled, or its next tick would put back the last pass's figure,
      // at most 990.
      tmrThread.setRunMode(fw::Timer::RunModes::Off);
      labProgress.setText(QStringLiteral("Export complete."));
      progExport.setValue(static_cast<int>(d::kComplete));
      butCancel.setCaption(QStringLiteral("Close"));
      intCurrentPosition = 4;
      tmrClose.setRunMode(fw::Timer::RunModes::Single);
      break;
    default:
      break;
  }
}

void frmExporter::thrDoExport_Run() {
  Run(fileInputFile, filePitchInput, 2, QStringLiteral(".wav"), QStringLiteral("WAVE"), true);
}

void frmExporter::thrDoFinalExport_Run() {
  if (fileOutputFile.IsNull()) {
    failPass(QStringLiteral("ERROR: No file to export to."));
    return;
  }
  // What a killed export left (where it had to name its file) goes before
  // this one writes.
  partialExport::removeStale();
  // The target is replaced only when the whole file has been written.
  if (!mPartial.create(fileOutputFile)) {
    failPass(QStringLiteral("ERROR: The exported file could not be created beside its target."));
    return;
  }
  Run(filePitchOutput, fw::FolderItem(mPartial.writePath()), 2, QStringLiteral(".m4a"),
      QStringLiteral("MPEG4"), false);
}

void frmExporter::thrExport_Run() { convertPitch(); }

void frmExporter::Run(const fw::FolderItem& source, const fw::FolderItem& destination, int channels,
                      const QString& /*extension*/, const QString& /*fileType*/, bool pcm) {
  auto pass = std::make_unique<media::ExportPass>();
  media::ExportPass::Settings settings;
  settings.format = pcm ? media::ExportPass::Format::Wave16 : media::ExportPass::Format::AacMpeg4;
  settings.channels = channels;
  settings.sampleRate = 44100;
  settings.bitRate = playerModule::intExportRate;
  pass->Progress = [this](int64_t bytes) {
    fw::invoke([&] {
      intTotalBytes = bytes;
      general::intExportProgress = passProgress(bytes, intFileLength, intKeepBytes);
    });
  };
  pass->Finished = [this](const QString& error) {
    fw::invoke([&] {
      List.AddRow(QStringLiteral("Finished"));
      Cleanup(error);
    });
  };
  QString error;
  // The window takes ownership only of a pass that started; a failed one is destroyed on return
  // and mPass stays as it was.
  if (!pass->start(source.NativePath(), destination.NativePath(), settings, error)) {
    failPass(QStringLiteral("ERROR: ") + error);
    return;
  }
  mPass = std::move(pass);
}

void frmExporter::Cleanup(const QString& error) {
  List.AddRow(QStringLiteral("Cleanup"));
  // The pass has ended: its thread is gone and its file closed. It is kept
  // until the next one ends or the window goes, since this runs inside its
  // own event.
  if (mPass) mEndedPass = std::move(mPass);
  if (!error.isEmpty()) {
    failPass(QStringLiteral("ERROR: ") + error);
    return;
  }
  // Only the encode pass has a target to replace; after the decode pass, at position 1, control
  // goes straight to the next step.
  if (intCurrentPosition == 3) {
    // The encode pass: the finished file takes the target's place in one step.
    try {
      mPartial.commit(fileOutputFile);
    } catch (const fw::RuntimeException& e) {
      failPass(QStringLiteral("ERROR: The exported file could not be saved (") + e.Message() +
               QStringLiteral(")."));
      return;
    }
  }
  doNext();
}

// The text reaches the label by way of the next tmrThread tick, which sees boolError. Not calling
// doNext is what ends the chain; the window and the work files stay until a close.
void frmExporter::failPass(const QString& text) {
  strError = text;
  boolError = true;
  labHelp.setVisible(true);
  modReusableMethods::debug(QStringLiteral("Export failed: ") + text);
}

// Runs on thrExport, so waiting for the program holds up this thread and not the event loop. A
// failure, thrown or detected, ends up in one string that is judged after the try block.
void frmExporter::convertPitch() {
  List.AddRow(QStringLiteral("Converting pitch and tempo"));
  QString failure;
  try {
    // The runner lives on this thread's stack: a close stops the thread, and
    // the unwinding ends the program with its whole process group.
    sys::ChildProcess runner;
    runner.setMaximumOutput(d::kMaximumOutput);
    const QString program = soundstretchProgram::path();
    if (program.isEmpty()) {
      throw fw::RuntimeException(QStringLiteral("soundstretch is not installed"));
    }
    runner.setLaunchPath(program);
    runner.setArguments(soundstretchProgram::arguments(
        filePitchInput.NativePath(), filePitchOutput.NativePath(), doTempo, doPitch));
    runner.launch();
    runner.waitUntilExit();
    const QByteArray out = runner.standardOutput();
    strTaskResult = QString::fromUtf8(out.isEmpty() ? runner.standardError() : out);
    txtShell.setText(strTaskResult);
    const QFileInfo written(filePitchOutput.NativePath());
    // Checked from crude to fine, the first failure winning: a signal leaves no exit status of its
    // own, and a status of 0 does not prove that audio was written.
    if (runner.endedBySignal()) {
      failure = QStringLiteral("soundstretch was ended by a signal");
    } else if (runner.exitStatus() != 0) {
      failure = QStringLiteral("soundstretch ended with status %1").arg(runner.exitStatus());
    } else if (!written.isFile() || written.size() <= 44) {
      // A file of 44 bytes or fewer holds no more than a plain WAV header.
      failure = QStringLiteral("soundstretch wrote no audio");
    } else {
      // Audio of the wrong length (silence, a cut-off file) never reaches the
      // target: its length must be the source's at the new tempo.
      failure =
          stretchCheck::problem(filePitchInput.NativePath(), filePitchOutput.NativePath(), doTempo);
    }
  } catch (const fw::RuntimeException& e) {
    failure = e.Message();
  }
  if (!failure.isEmpty()) {
    failConversion(failure);
    return;
  }
  List.AddRow(QStringLiteral("Pitch/Tempo conversion complete"));
  doNext();
}

// Writes the label itself and leaves boolError alone, unlike failPass, so tmrThread does not
// overwrite the text or change the button's caption. The reason goes only to the debug output.
void frmExporter::failConversion(const QString& reason) {
  labProgress.setText(QStringLiteral("Error converting pitch"));
  modReusableMethods::debug(QStringLiteral("Error running NSTask: ") + reason);
  butCancel.setEnabled(true);
  labHelp.setVisible(true);
}

void frmExporter::tmrExport_Action() {
  // Holds the estimate at 620 however long soundstretch takes, so that it cannot enter the encode
  // pass's share.
  if (general::intExportProgress < d::kStretchEnd) {
    general::intExportProgress += 1;
  } else {
    tmrExport.setRunMode(fw::Timer::RunModes::Off);
  }
}

void frmExporter::tmrThread_Action() {
  // Turning the timer off makes this happen once; the bar is still brought up to date below on
  // that last tick.
  if (boolError) {
    butCancel.setCaption(QStringLiteral("Close"));
    labProgress.setText(strError);
    tmrThread.setRunMode(fw::Timer::RunModes::Off);
  }
  progExport.setValue(static_cast<int>(std::clamp<int64_t>(general::intExportProgress, 0, 1000)));
}

void frmExporter::tmrClose_Action() {
  tmrClose.setRunMode(fw::Timer::RunModes::Off);
  general::boolCancelling = true;
  Close();
}

void frmExporter::butCancel_Action() {
  general::boolCancelling = true;
  Close();
}

bool frmExporter::labHelp_MouseDown(int /*x*/, int /*y*/) { return true; }

void frmExporter::labHelp_MouseUp(int /*x*/, int /*y*/) {
  sys::ShowURL(makersWebServer::pageURL(makersWebServer::Page::soundstretchHelp));
}

void frmExporter::PushButton1_Action() {
  // The developer's test run over any file: the work files stay those in Temp.
  const fw::FolderItem source = fw::showOpenFileDialog();
  if (source.IsNull()) return;
  fileInputFile = source;
  const fw::FolderItem target =
      fw::showSaveFileDialog(QStringLiteral("*.m4a"), QStringLiteral("export.m4a"));
  // With no target chosen nothing starts, though fileInputFile already holds the new source.
  if (target.IsNull()) return;
  fileOutputFile = target;
  doNext();
}
