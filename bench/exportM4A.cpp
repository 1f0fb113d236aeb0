// The track export: a 5-minute MP3 at tempo 75 % and +2 semitones written
// as AAC at 256 kb/s, through the export window's whole machine (the decode
// pass, soundstretch, the encode pass, the progress timers), from the menu
// command until "Export complete."; against the same pipeline as separate
// programs: ffmpeg decoding to a 16-bit 44.1 kHz stereo WAV, soundstretch
// with the same arguments, ffmpeg encoding AAC at 256 kb/s. Run by turns,
// medians.
#include "compare.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "export/frmExporter.h"
#include "export/trackExport.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Waits without a time limit. The exit status is tested as well as the code because the code means
// nothing after a crash; a program that never starts makes waitForFinished return false.
bool runProgram(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
  // platform already chosen in the environment is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  // Points the user data location into a temporary folder, before any path is derived from it.
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  QApplication app(argc, argv);
  const QString source = qEnvironmentVariable("CANTAVO_BENCH_MP3");
  if (source.isEmpty() || !QFile::exists(source)) {
    std::fprintf(stderr, "export: CANTAVO_BENCH_MP3 names no file (run scripts/bench.sh)\n");
    return 1;
  }
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  const QString soundstretch = QStandardPaths::findExecutable("soundstretch");
  if (ffmpeg.isEmpty() || soundstretch.isEmpty()) {
    std::fprintf(stderr, "export: ffmpeg or soundstretch is not installed\n");
    return 1;
  }

  general::resetState();
  general::checkCreateFolders();
  playerModule::player = std::make_unique<media::AUPlayerMBS>();
  if (!playerModule::player->LoadFile(source)) {
    std::fprintf(stderr, "export: the track does not load\n");
    return 1;
  }
  playerModule::playerReady = true;
  // The same change as the reference's soundstretch arguments: 75 is 100 with -tempo=-25, and 200
  // cents are the 2 semitones of -pitch=2. Change them together, or the two sides do different
  // work.
  playerModule::intTempo = 75;
  playerModule::intSpeed = 0.75;
  playerModule::intPitch = 200;

  QTemporaryDir out;
  const QString target = out.filePath("ours.m4a");
  // Answers the save dialog with the target path, so the export runs unattended, and sends message
  // texts to stderr. It holds target by reference, so target must outlive every export.
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    fw::DialogAnswer a;
    if (r.kind == fw::DialogRequest::Kind::SaveFile) a.path = target;
    if (r.kind == fw::DialogRequest::Kind::Message) {
      std::fprintf(stderr, "export: %s\n", qPrintable(r.text));
    }
    return a;
  });
  fw::Window::setModalResponder([](fw::Window&) {});

  // Set by either side and never cleared, so one bad run among the ten rejects the whole result.
  bool failed = false;
  const auto ours = [&] {
    // Removed before the clock starts, so a file found after the last run was written by that run.
    QFile::remove(target);
    return bench::secondsOf([&] {
      playerModule::exportM4ATrack();
      frmExporter* window = frmExporter::existing();
      if (!window) {
        failed = true;
        return;
      }
      // Ends on position 4, an error, a closed window or after 600,000 ms, which is ten minutes.
      // Only position 4 counts as success.
      fw::waitUntil(
          [&] {
            return window->intCurrentPosition == 4 || window->boolError || window->IsClosed();
          },
          QDeadlineTimer(600000));
      if (window->intCurrentPosition != 4) failed = true;
      window->Close();
      // Carries out deletions posted with deleteLater now, so that they fall within this run's
      // time and not in a later one.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
  };
  const QString wav = out.filePath("decoded.wav");
  const QString stretched = out.filePath("stretched.wav");
  const QString reference = out.filePath("reference.m4a");
  // Each program reads the file the one before it wrote, so they run strictly in sequence. The |=
  // still runs the later steps after a failure, and -y lets ffmpeg overwrite the files of the
  // previous round.
  const auto separate = [&] {
    return bench::secondsOf([&] {
      failed |=
          !runProgram(ffmpeg, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", source,
                               "-vn", "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", wav});
      failed |= !runProgram(soundstretch, {wav, stretched, "-tempo=-25", "-pitch=2"});
      failed |= !runProgram(ffmpeg, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
                                     stretched, "-c:a", "aac", "-b:a", "256k", reference});
    });
  };
  const bench::Timing t = bench::interleavedRuns(5, ours, separate);
  if (failed || !QFile::exists(target) || !QFile::exists(reference)) {
    std::fprintf(stderr, "export: a run failed\n");
    return 1;
  }
  bench::print("export", t, "separate_programs");
  // The player is global, so it is released here while the application object still exists, with
  // the ready flag cleared first.
  playerModule::playerReady = false;
  playerModule::player.reset();
  return 0;
}
