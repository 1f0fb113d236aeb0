// The whole program's memory with a track loaded and shown:
//   process_memory  the main window open, a five-minute track loaded through the player
//                   module (decoded, both waveform pictures made) and both waveform views
//                   painted: the process's resident memory ÷ the decoded samples' size
// Printed beside it: the process's peak (its high-water mark, transient buffers of the
// load included), and its resident memory before the load (the window alone).
// Measured first thing in a fresh process, on a fresh data folder (the pictures rendered,
// not read from the cache). Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute
// MP3) and CANTAVO_BENCH_DIR (a scratch folder). The sound goes to the null output.
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "process_memory: %s\n", what);
  std::exit(1);
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) fail("cannot read /proc/self/status");
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) {
      return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  fail("no such status field");
  return 0;
}

// Lets the window handle what is pending: the views' repaints among it.
void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray mp3 = qgetenv("CANTAVO_BENCH_MP3");
  const QByteArray scratch = qgetenv("CANTAVO_BENCH_DIR");
  if (mp3.isEmpty() || scratch.isEmpty()) fail("run through scripts/bench.sh");
  const QString root = QString::fromLocal8Bit(scratch) + "/programmemory";
  QDir(root).removeRecursively();
  QDir().mkpath(root + "/data");
  QDir().mkpath(root + "/list.cvpp/Media");
  qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
  qputenv("CANTAVO_AUDIO", "null");
  if (!QFile::copy(QString::fromLocal8Bit(mp3), root + "/list.cvpp/Media/track.mp3"))
    fail("cannot copy the track");

  QApplication app(argc, argv);
  // A first start's notices (default library, unset shortcut keys) and the library
  // upgrade's modal window are answered quietly: they are not part of what is measured.
  fw::Window::setModalResponder([](fw::Window&) {});
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
  frmNewMain& window = frmNewMain::instance();
  if (!window.Visible()) window.Show();
  settle();
  const double windowMb = statusMb("VmRSS");
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    std::fprintf(stderr, "process_memory: message: %s\n", qPrintable(r.text));
    std::exit(1);
    return fw::DialogAnswer{};
  });
  general::currentPlaylistFile = fw::FolderItem(root + "/list.cvpp/index.xml");
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  fw::Dictionary& dic = *general::currentPlaylistDic;
  dic.setValue("t", "Track");
  dic.setValue("t.bookmark", "");
  dic.setValue("t.path", "track.mp3");
  dic.setValue("t.artist", "");
  dic.setValue("t.album", "");
  if (!playerModule::loadTrack("t") || !playerModule::player) fail("load failed");
  settle();
  if (!general::picCurrentDetails || window.waveViews.detailPicture().renders() == 0) {
    fail("the detail view was not painted");
  }
  const double decodedMb =
      static_cast<double>(playerModule::player->Data().Size()) / (1024.0 * 1024.0);
  const double residentMb = statusMb("VmRSS");
  const double peakMb = statusMb("VmHWM");
  std::printf(
      "process_memory ratio=%.3f resident_mb=%.1f decoded_mb=%.1f peak_mb=%.1f peak_ratio=%.3f "
      "window_alone_mb=%.1f\n",
      residentMb / decodedMb, residentMb, decodedMb, peakMb, peakMb / decodedMb, windowMb);
  std::fflush(stdout);
  playerModule::unloadTrack();
  QDir(root).removeRecursively();
  return 0;
}
