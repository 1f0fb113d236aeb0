// A private PulseAudio server for the benchmarks that listen to the program's real output
// path: one null sink and nothing else, on a socket in a folder of its own (never the
// system's or the user's server), ALSA's default device routed to it through a
// configuration file of its own, and the sink's monitor recorded as 32-bit float stereo.
// The server's own folders (home, runtime, state) lie in a folder under it, which the server
// makes private; the socket and the clients' configuration can be opened to other users
// (openToAllUsers).
// The environment is set in this process (exportEnvironment), so PortAudio, opened later in
// it, plays through ALSA's pulse plugin to this server.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace bench {

class PulseServer {
 public:
  // The sink's rate unless told otherwise: the recording's too.
  static constexpr int kRate = 48000;

  // `secondSink`: a second null sink beside the default one, named "beside", for another
  // player to play to while the program plays to the first (its monitor: recordSink).
  explicit PulseServer(int rate = kRate, bool secondSink = false) : mrate(rate) {
    const QString d = mdir.path();
    write(d + "/server.pa",
          QStringLiteral("load-module module-null-sink sink_name=bench rate=%1 channels=2 "
                         "format=float32le\n"
                         "%3"
                         "set-default-sink bench\n"
                         "load-module module-native-protocol-unix socket=%2/native "
                         "auth-anonymous=1\n")
              .arg(mrate)
              .arg(d)
              .arg(secondSink ? QStringLiteral("load-module module-null-sink sink_name=beside "
                                               "rate=%1 channels=2 format=float32le\n")
                                    .arg(mrate)
                              : QString()));
    write(d + "/client.conf",
          QStringLiteral("autospawn = no\ndefault-server = unix:%1/native\n").arg(d));
    write(d + "/asound.conf", QStringLiteral("</usr/share/alsa/alsa.conf>\n"
                                             "pcm.!default { type pulse }\n"
                                             "ctl.!default { type pulse }\n"));
  }
  ~PulseServer() {
    for (QProcess* p : {mrecorder.get(), &mserver}) {
      if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // True when pulseaudio, parec and pactl are installed.
  static bool available() {
    for (const char* program : {"pulseaudio", "parec", "pactl"})
      if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    return true;
  }
  QStringList environment() const {
    const QString d = mdir.path();
    return {"PULSE_SERVER=unix:" + d + "/native", "PULSE_CLIENTCONFIG=" + d + "/client.conf",
            "ALSA_CONFIG_PATH=" + d + "/asound.conf"};
  }
  // This process's environment with the entries, for a client started from it.
  QProcessEnvironment processEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment())
      env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    return env;
  }
  // Sets the entries in this process: PortAudio opened from now on plays to this server.
  void exportEnvironment() const {
    for (const QString& entry : environment())
      qputenv(entry.section('=', 0, 0).toUtf8(), entry.section('=', 1).toUtf8());
  }
  int rate() const { return mrate; }
  // Starts the server and waits until it answers a client.
  bool start() {
    if (running()) return true;
    const QString d = mdir.path();
    const QString own = d + "/server";
    QDir().mkpath(own);
    QProcessEnvironment env = processEnvironment();
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_CONFIG_HOME"})
      env.insert(name, own);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    mserver.setProcessEnvironment(env);
    mserver.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    mserver.setProcessChannelMode(QProcess::MergedChannels);
    mserver.setStandardOutputFile(d + "/server.log", QIODevice::Append);
    mserver.start("pulseaudio",
                  {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F", d + "/server.pa",
                   "--system=no", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"});
    if (!mserver.waitForStarted(30000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (running() && waited.elapsed() < 60000) {
      QProcess info;
      info.setProcessEnvironment(env);
      info.start("pactl", {"info"});
      if (info.waitForFinished(30000) && info.exitCode() == 0) return true;
      QThread::msleep(20);
    }
    return false;
  }
  // Ends the server with `signal` and waits for it (and the recorder) to go.
  bool stop(int signal) {
    if (!running()) return true;
    ::kill(static_cast<pid_t>(mserver.processId()), signal);
    const bool gone = mserver.waitForFinished(60000);
    if (mrecorder) {
      mrecorder->waitForFinished(60000);
      recording();
    }
    return gone;
  }
  bool running() const { return mserver.state() != QProcess::NotRunning; }
  // The server's process id (0 when it is not running).
  qint64 pid() const { return mserver.processId(); }
  // Lets every user's programs reach the running server: its folder and socket.
  bool openToAllUsers() const {
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther;
    return QFile::setPermissions(mdir.path(), all | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ExeOther) &&
           QFile::setPermissions(mdir.path() + "/native", all);
  }
  // Starts recording the sink's monitor (again after a restart); the samples are added to
  // `recording()`, or written to `file` when one is given (until stopRecording).
  bool record(const QString& file = QString()) {
    if (mrecorder) {
      recording();
      mrecorder->kill();
      mrecorder->waitForFinished(5000);
    }
    mpending.clear();
    mrecorder = std::make_unique<QProcess>();
    mrecorder->setProcessEnvironment(processEnvironment());
    mrecorder->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    if (!file.isEmpty()) mrecorder->setStandardOutputFile(file);
    mrecorder->start("parec", {"--device=bench.monitor", "--format=float32le",
                               QStringLiteral("--rate=%1").arg(mrate), "--channels=2", "--raw",
                               "--latency-msec=20"});
    return mrecorder->waitForStarted(30000);
  }
  // A recorder of `sink`'s monitor into `file`, started (as record does), for the caller to
  // end.
  std::unique_ptr<QProcess> recordSink(const QString& sink, const QString& file) const {
    auto recorder = std::make_unique<QProcess>();
    recorder->setProcessEnvironment(processEnvironment());
    recorder->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    recorder->setStandardOutputFile(file);
    recorder->start("parec", {"--device=" + sink + ".monitor", "--format=float32le",
                              QStringLiteral("--rate=%1").arg(mrate), "--channels=2", "--raw",
                              "--latency-msec=20"});
    if (!recorder->waitForStarted(30000)) return nullptr;
    return recorder;
  }
  // Ends the recording.
  void stopRecording() {
    if (!mrecorder) return;
    recording();
    mrecorder->kill();
    mrecorder->waitForFinished(10000);
    mrecorder.reset();
  }
  // Interleaved stereo float samples recorded so far, at rate().
  const std::vector<float>& recording() {
    if (mrecorder) {
      mpending += mrecorder->readAllStandardOutput();
      const qsizetype whole = mpending.size() / 8 * 8;
      if (whole > 0) {
        const size_t at = msamples.size();
        msamples.resize(at + static_cast<size_t>(whole) / sizeof(float));
        std::memcpy(msamples.data() + at, mpending.constData(), static_cast<size_t>(whole));
        mpending.remove(0, whole);
      }
    }
    return msamples;
  }
  size_t frames() { return recording().size() / 2; }

 private:
  static bool write(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
  }
  int mrate;
  QTemporaryDir mdir;
  QProcess mserver;
  std::unique_ptr<QProcess> mrecorder;
  QByteArray mpending;
  std::vector<float> msamples;
};

}  // namespace bench
