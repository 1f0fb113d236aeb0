// The whole program's CPU load while it plays: the real main window, shown on an X display
// (scripts/bench.sh runs this program on a private Xvfb server, so that every view paints
// as on a desktop: both waveform views following the playhead, the track list, the
// toolbar clock) plays a five-minute track in real time for 30 s on the null output, with
// tempo 75 %, +2 semitones, volume and balance away from their defaults (70 %, and 35 %:
// left of the centre) and every equaliser band away from 0 dB. Printed as the CPU time of
// the process (every thread: the render thread, the output thread and the GUI) and of the
// private X server that draws its window (its painting is the program's load too)
// together ÷ the wall time, each beside; the target is 0.02 or less.
// Then paused: the same share over 20 s from a second after the pause (paused_cpu), with
// the window shown as it was; the target is 0.002 or less (a paused player rests).
// Then the same through a PulseAudio server of its own (pulseServer.h), when one is
// installed: the track loaded again on the sound device (ALSA's pulse plugin) and played
// 30 s from a second in (playback_cpu_pulse: the program, the sound server and the X
// server together ÷ the wall time, each beside; target 0.02), then paused, its share over
// 20 s from a second after the pause (paused_cpu_pulse, target 0.002), with the callbacks
// the device's stream made meanwhile (its stream rests 3 s into a pause: no callback after
// that), the sound server's time counted too. Then mpv, when installed, through the same
// server: the server's time while mpv plays the same file at normal tempo against its time
// while ours played (server_cpu_playing_vs_mpv, target 1.5), and mpv's and the server's
// while mpv is paused against ours and the server's (paused_cpu_pulse_vs_mpv, target 1.5).
// For context only, when the mpv program is installed: its share of a core over 30 s of
// playing the same track at tempo 0.75 (scaletempo2) on its null output, a second in as
// ours, with no window, no pitch change or equaliser (context_playback_cpu_mpv).
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3) and CANTAVO_BENCH_DIR
// (a scratch folder, where two screenshots of the playing window are left).
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "compare.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"
#include "pulseServer.h"
#include "trackScratch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Each thread's processor time so far (ms), by "name tid".
std::map<QString, double> threadTimes() {
  std::map<QString, double> times;
  for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly)) continue;
    times[QString::fromLatin1(comm.readAll().trimmed()) + ' ' + tid] =
        QString::fromLatin1(stat.readAll()).section(' ', 0, 0).toDouble() / 1e6;
  }
  return times;
}

// Outlives the program's sound stream, which closes as the program exits (after main).
std::unique_ptr<bench::PulseServer> pulse;

constexpr int kPlaySeconds = 30;
constexpr int kPausedSeconds = 20;

[[noreturn]] void fail(const char* what) { bench::failWith("playback_cpu", what); }

// A process's CPU time so far (every thread, user and system), in seconds, from /proc; -1
// when it cannot be read.
double processCpu(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return -1.0;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1.0;
  // utime and stime: the 14th and 15th fields of the line, counted from the state.
  return (fields[11].toDouble() + fields[12].toDouble()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server this program's window is on: the Xvfb process whose arguments name this
// display (scripts/bench.sh starts a private one); 0 when there is none.
qint64 xServerPid() {
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) return 0;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid.toLongLong() <= 0 || !cmdline.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (!args.isEmpty() && args.front().endsWith("Xvfb") && args.contains(display)) {
      return pid.toLongLong();
    }
  }
  return 0;
}

void runEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Sends mpv a command (a line of its JSON protocol) through its IPC socket at `path`.
bool mpvCommand(const QString& path, const QByteArray& command) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
  const QByteArray line = command + '\n';
  const bool sent =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size();
  ::close(fd);
  return sent;
}

// mpv playing the same file through the same sound server, at normal tempo, then paused by
// its own command: the server's processor time while it plays against the server's while
// ours played (server_cpu_playing_vs_mpv), and mpv's and the server's while it is paused
// against ours and the server's (paused_cpu_pulse_vs_mpv), each over as long as ours, from
// a second in.
void compareWithMpv(const bench::PulseServer& server, const QByteArray& file, double oursPlaying,
                    double oursServerCpu, double oursPlayingWall, double oursPaused,
                    double oursProgramCpu, double oursPausedServerCpu, double oursPausedWall) {
  const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  if (mpv.isEmpty() || oursPlaying < 0 || oursPaused < 0) {
    const char* why = mpv.isEmpty() ? "mpv is not installed" : "ours was not measured";
    std::printf("server_cpu_playing_vs_mpv skipped (%s)\npaused_cpu_pulse_vs_mpv skipped (%s)\n",
                why, why);
    std::fflush(stdout);
    return;
  }
  QTemporaryDir dir;
  const QString socket = dir.path() + "/mpv.socket";
  QProcess process;
  process.setProcessEnvironment(server.processEnvironment());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(mpv, {"--no-config", "--really-quiet", "--no-video", "--ao=pulse",
                      "--input-ipc-server=" + socket, QString::fromLocal8Bit(file)});
  bool ran = process.waitForStarted(30000);
  runEventLoop(1000);
  QElapsedTimer wall;
  const double serverStart = processCpu(server.pid());
  wall.start();
  runEventLoop(kPlaySeconds * 1000);
  const double serverCpu = processCpu(server.pid()) - serverStart;
  const double playingWall = wall.nsecsElapsed() / 1e9;
  ran = ran && process.state() == QProcess::Running;
  ran = ran && mpvCommand(socket, R"({"command": ["set_property", "pause", true]})");
  runEventLoop(1000);
  const double pausedMpvStart = processCpu(process.processId());
  const double pausedServerStart = processCpu(server.pid());
  wall.restart();
  runEventLoop(kPausedSeconds * 1000);
  const double pausedMpv = processCpu(process.processId()) - pausedMpvStart;
  const double pausedServer = processCpu(server.pid()) - pausedServerStart;
  const double pausedWall = wall.nsecsElapsed() / 1e9;
  ran = ran && process.state() == QProcess::Running && pausedMpvStart >= 0;
  process.kill();
  process.waitForFinished(10000);
  if (!ran) {
    std::printf("server_cpu_playing_vs_mpv failed\npaused_cpu_pulse_vs_mpv failed\n");
    std::fflush(stdout);
    return;
  }
  const double mpvPlaying = serverCpu / playingWall;
  const double mpvPaused = (pausedMpv + pausedServer) / pausedWall;
  std::printf(
      "server_cpu_playing_vs_mpv ratio=%.3f sound_server_cpu_s=%.3f wall_s=%.3f "
      "mpv_sound_server_cpu_s=%.3f mpv_wall_s=%.3f (ours with every adjustment on, mpv at "
      "normal tempo: the server is sent the same stream either way) target=1.5\n",
      oursPlaying / std::max(mpvPlaying, 1e-9), oursServerCpu, oursPlayingWall, serverCpu,
      playingWall);
  std::printf(
      "paused_cpu_pulse_vs_mpv ratio=%.3f program_cpu_s=%.3f sound_server_cpu_s=%.3f "
      "wall_s=%.3f mpv_cpu_s=%.3f mpv_sound_server_cpu_s=%.3f mpv_wall_s=%.3f target=1.5\n",
      oursPaused / std::max(mpvPaused, 1e-9), oursProgramCpu, oursPausedServerCpu, oursPausedWall,
      pausedMpv, pausedServer, pausedWall);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TrackScratch scratch = bench::trackScratch("playback_cpu", "playbackcpu");
  const QString& root = scratch.root;

  QApplication app(argc, argv);
  // A first start's notices (default library, unset shortcut keys) are answered quietly;
  // any message while the track plays fails the benchmark.
  bench::answerQuietly();
  frmNewMain& window = frmNewMain::instance();
  window.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  bench::failOnMessage("playback_cpu");

  fw::Dictionary& dic = bench::oneTrackPlaylist(scratch);
  dic.setValue("t.artist", "Artist");
  dic.setValue("t.album", "Album");
  dic.setValue("t.tempo", "75%");
  dic.setValue("t.semi", "+2");
  dic.setValue("t.cent", "0");
  dic.setValue("t.volume", "70%");
  dic.setValue("t.balance", "35%");
  dic.setValue("t.bass", "1500,900,1400,1000,1300");
  dic.setValue("t.treble", "1100,1350,950,1450,1600");
  window.lstNewPlaylist.DeleteAllRows();
  window.lstNewPlaylist.AddRow("Track");
  window.lstNewPlaylist.setCellTag(0, 0, "t");
  window.lstNewPlaylist.setListIndex(-1);

  // Play with nothing loaded: the first row loads and plays. The detail view is zoomed in
  // as far as it goes, so that following the playhead turns its pages.
  if (!window.Visible()) window.Show();
  if (!window.Visible()) fail("the window is not shown");
  window.clickedPlay();
  if (!general::boolPlaying || playerModule::intTempo != 75 || playerModule::intSemi != 2 ||
      playerModule::intVolume != 70 || playerModule::intPan != 35)
    fail("the track does not play with its settings");
  window.sliderZoom.setValue(window.sliderZoom.max());
  runEventLoop(1000);  // the first page turns and paints settle

  const qint64 xServer = xServerPid();
  if (xServer == 0) fail("no private X server (Xvfb) names this program's display");
  QElapsedTimer wall;
  const double cpuStart = bench::cpuSeconds();
  const double xStart = processCpu(xServer);
  wall.start();
  runEventLoop(kPlaySeconds * 1000);
  const double cpu = bench::cpuSeconds() - cpuStart;
  const double xCpu = processCpu(xServer) - xStart;
  const double elapsed = wall.nsecsElapsed() / 1e9;
  if (!general::boolPlaying) fail("playback stopped");
  std::printf(
      "playback_cpu ratio=%.4f program_cpu_s=%.3f x_server_cpu_s=%.3f wall_s=%.3f "
      "position_s=%.1f platform=%s window=shown output=null target=0.02\n",
      (cpu + xCpu) / elapsed, cpu, xCpu, elapsed, playerModule::player->CurrentTime(),
      qPrintable(QGuiApplication::platformName()));
  std::fflush(stdout);
  // What the display shows, twice a second and a half apart, for a person to look at: the
  // playheads and the clock move on (CANTAVO_BENCH_DIR/bench-playing-1.png and -2.png).
  for (const int shot : {1, 2}) {
    if (shot == 2) runEventLoop(1500);
    QWidget* shown = window.widget()->window();
    shown->screen()
        ->grabWindow(shown->winId())
        .save(QStringLiteral("%1/bench-playing-%2.png").arg(QFileInfo(root).path()).arg(shot));
  }
  // Paused, as the Play/Pause command pauses.
  window.clickedPlay();
  if (general::boolPlaying) fail("the pause did not pause");
  runEventLoop(1000);
  const double pausedStart = bench::cpuSeconds();
  wall.restart();
  runEventLoop(kPausedSeconds * 1000);
  const double pausedCpu = bench::cpuSeconds() - pausedStart;
  const double pausedWall = wall.nsecsElapsed() / 1e9;
  std::printf("paused_cpu ratio=%.5f cpu_s=%.3f wall_s=%.3f output=\"%s\" target=0.002\n",
              pausedCpu / pausedWall, pausedCpu, pausedWall,
              qPrintable(playerModule::player->OutputDescription()));
  std::fflush(stdout);
  playerModule::unloadTrack();

  // Ours through the sound server, for the comparison with mpv through it.
  double playingServerShare = -1, playingServerCpu = 0, playingWall = 0;
  double pausedShare = -1, pausedProgramCpu = 0, pausedServerCpu = 0, pausedPulseWall = 0;
  if (bench::PulseServer::available()) {
    pulse = std::make_unique<bench::PulseServer>();
    if (!pulse->start()) fail("the sound server does not answer");
    pulse->exportEnvironment();
    qunsetenv("CANTAVO_AUDIO");
    window.lstNewPlaylist.setListIndex(-1);
    window.clickedPlay();
    if (!general::boolPlaying || !playerModule::player || playerModule::player->HasNullOutput())
      fail("the track does not play on the sound server");
    runEventLoop(1000);
    {
      const double programStart = bench::cpuSeconds();
      const double serverStart = processCpu(pulse->pid());
      const double xPulseStart = processCpu(xServer);
      wall.restart();
      runEventLoop(kPlaySeconds * 1000);
      const double programCpu = bench::cpuSeconds() - programStart;
      const double serverCpu = processCpu(pulse->pid()) - serverStart;
      const double xPulseCpu = processCpu(xServer) - xPulseStart;
      const double pulseElapsed = wall.nsecsElapsed() / 1e9;
      playingServerShare = serverCpu / pulseElapsed;
      playingServerCpu = serverCpu;
      playingWall = pulseElapsed;
      if (!general::boolPlaying) fail("playback on the sound server stopped");
      std::printf(
          "playback_cpu_pulse ratio=%.4f program_cpu_s=%.3f sound_server_cpu_s=%.3f "
          "x_server_cpu_s=%.3f wall_s=%.3f output=\"%s\" target=0.02\n",
          (programCpu + serverCpu + xPulseCpu) / pulseElapsed, programCpu, serverCpu, xPulseCpu,
          pulseElapsed, qPrintable(playerModule::player->OutputDescription()));
      std::fflush(stdout);
    }
    window.clickedPlay();
    if (general::boolPlaying) fail("the pause did not pause");
    runEventLoop(1000);
    const uint64_t callbacksBefore = playerModule::player->OutputTimingNow().callbacks;
    const std::map<QString, double> threadsBefore = threadTimes();
    const double pulseStart = bench::cpuSeconds();
    const double pausedServerStart = processCpu(pulse->pid());
    wall.restart();
    runEventLoop(kPausedSeconds * 1000);
    const double pulseCpu = bench::cpuSeconds() - pulseStart;
    pausedServerCpu = processCpu(pulse->pid()) - pausedServerStart;
    // Where it went: the threads that took a millisecond or more.
    QStringList costs;
    for (const auto& [thread, ms] : threadTimes()) {
      const auto before = threadsBefore.find(thread);
      const double spent = ms - (before == threadsBefore.end() ? 0.0 : before->second);
      if (spent >= 1.0) costs << QStringLiteral("%1:%2ms").arg(thread).arg(spent, 0, 'f', 1);
    }
    const double pulseWall = wall.nsecsElapsed() / 1e9;
    const uint64_t callbacks = playerModule::player->OutputTimingNow().callbacks - callbacksBefore;
    pausedShare = (pulseCpu + pausedServerCpu) / pulseWall;
    pausedProgramCpu = pulseCpu;
    pausedPulseWall = pulseWall;
    std::printf(
        "paused_cpu_pulse ratio=%.5f program_cpu_s=%.3f sound_server_cpu_s=%.3f wall_s=%.3f "
        "callbacks_while_paused=%llu output=\"%s\" target=0.002 threads=%s\n",
        pausedShare, pulseCpu, pausedServerCpu, pulseWall,
        static_cast<unsigned long long>(callbacks),
        qPrintable(playerModule::player->OutputDescription()), qPrintable(costs.join(',')));
    std::fflush(stdout);
    playerModule::unloadTrack();
    qputenv("CANTAVO_AUDIO", "null");
    compareWithMpv(*pulse, scratch.mp3, playingServerShare, playingServerCpu, playingWall,
                   pausedShare, pausedProgramCpu, pausedServerCpu, pausedPulseWall);
  } else {
    std::printf("paused_cpu_pulse skipped (pulseaudio, parec or pactl is not installed)\n");
  }
  window.Close();

  // Context: a plain player's share of a core doing less (no window, no pitch, no
  // equaliser), when one is installed.
  const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  if (!mpv.isEmpty()) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(mpv, {"--no-config", "--really-quiet", "--no-video", "--ao=null", "--speed=0.75",
                        "--af=scaletempo2", QString::fromLocal8Bit(scratch.mp3)});
    // Measured as ours is: from a second into playing, for the same 30 s, its start-up
    // left out. Its CPU time (every thread) from /proc.
    const auto mpvCpu = [&process] { return processCpu(process.processId()); };
    bool ran = process.waitForStarted(30000);
    runEventLoop(1000);
    const double mpvStart = ran ? mpvCpu() : -1;
    QElapsedTimer mpvWall;
    mpvWall.start();
    runEventLoop(kPlaySeconds * 1000);
    const double mpvEnd = mpvCpu();
    const double mpvElapsed = mpvWall.nsecsElapsed() / 1e9;
    ran = ran && process.state() == QProcess::Running && mpvStart >= 0 && mpvEnd >= 0;
    process.kill();
    process.waitForFinished(10000);
    if (ran) {
      std::printf(
          "context_playback_cpu_mpv share=%.4f cpu_s=%.3f wall_s=%.3f (mpv, tempo 0.75 "
          "scaletempo2, null output, no window, no pitch or equaliser; context only)\n",
          (mpvEnd - mpvStart) / mpvElapsed, mpvEnd - mpvStart, mpvElapsed);
    } else {
      std::printf("context_playback_cpu_mpv failed\n");
    }
  } else {
    std::printf("context_playback_cpu_mpv skipped (mpv is not installed)\n");
  }
  QDir(root).removeRecursively();
  return 0;
}
