/*
 * Runs a PulseAudio server as a child process in a temporary folder and collects what its null
 * sink plays through parec children. The constructor writes the configuration files; start()
 * launches the server and polls it, and record() or recordTwice() then attach recorders to the
 * sink's monitor. Samples move from a recorder's standard output through its pending bytes into
 * its samples vector only when take() runs, so recording() and secondRecording() drain the pipe
 * before they return. The server, pactl and the recorders all get their settings from
 * environment().
 */
#include "SoundServer.h"

#include "Desktop.h"
#include "FloatWav.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <signal.h>
#include <sys/prctl.h>

#include <cstring>

namespace desktop {

namespace {

bool write(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

SoundServer::SoundServer() {
  const QString d = mDir.path();
  write(d + "/server.pa",
        QStringLiteral("load-module module-null-sink sink_name=cantavo rate=%1 channels=2 "
                       "format=float32le\n"
                       "set-default-sink cantavo\n"
                       "load-module module-native-protocol-unix socket=%2/native "
                       "auth-anonymous=1\n")
            .arg(kRate)
            .arg(d));
  // No client ever starts a server of its own, and every one finds this one.
  write(d + "/client.conf",
        QStringLiteral("autospawn = no\ndefault-server = unix:%1/native\n").arg(d));
  // The system's configuration, then the default device through the pulse plugin.
  write(d + "/asound.conf", QStringLiteral("</usr/share/alsa/alsa.conf>\n"
                                           "pcm.!default { type pulse }\n"
                                           "ctl.!default { type pulse }\n"));
}

// Killed rather than terminated: SIGKILL also ends a server that signal(SIGSTOP) left held, which
// would not act on SIGTERM.
SoundServer::~SoundServer() {
  for (Recorder* r : {&mFirst, &mSecond}) {
    if (r->process && r->process->state() != QProcess::NotRunning) {
      r->process->kill();
      r->process->waitForFinished(5000);
    }
  }
  if (running()) {
    mServer.kill();
    mServer.waitForFinished(5000);
  }
}

bool SoundServer::available() {
  for (const char* program : {"pulseaudio", "parec", "pactl"})
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
  return true;
}

QStringList SoundServer::environment() const {
  const QString d = mDir.path();
  return {"PULSE_SERVER=unix:" + d + "/native", "PULSE_CLIENTCONFIG=" + d + "/client.conf",
          "ALSA_CONFIG_PATH=" + d + "/asound.conf"};
}

void SoundServer::exportEnvironment() const {
  // Splits at the first '=' only, so a value that holds another '=' stays whole.
  for (const QString& entry : environment())
    qputenv(entry.section('=', 0, 0).toUtf8(), entry.section('=', 1).toUtf8());
}

bool SoundServer::start() {
  if (running()) return true;
  const QString d = mDir.path();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Its state, runtime and configuration folders are all its own; root is allowed by
  // running it as a per-user server explicitly (--system=no).
  env.insert("HOME", d);
  env.insert("XDG_RUNTIME_DIR", d);
  env.insert("PULSE_RUNTIME_PATH", d);
  env.insert("PULSE_STATE_PATH", d);
  env.insert("XDG_CONFIG_HOME", d);
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  for (const QString& entry : environment())
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  mServer.setProcessEnvironment(env);
  // A test that dies leaves no server behind.
  mServer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  mServer.setProcessChannelMode(QProcess::MergedChannels);
  // Appending keeps the output of earlier runs when a test stops the server and starts it again in
  // the same folder.
  mServer.setStandardOutputFile(d + "/server.log", QIODevice::Append);
  mServer.start("pulseaudio",
                {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F", d + "/server.pa",
                 "--system=no", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"});
  if (!mServer.waitForStarted(30000)) return false;
  // Up once it answers a client.
  return waitUntil(
             [&] {
               // A server that has died ends the wait at once; the running() after the wait turns
               // that into false.
               if (!running()) return true;
               QProcess info;
               info.setProcessEnvironment(env);
               info.start("pactl", {"info"});
               return info.waitForFinished(30000) && info.exitCode() == 0;
             },
             60000) &&
         running();
}

bool SoundServer::stop(int signal) {
  if (!running()) return true;
  ::kill(static_cast<pid_t>(mServer.processId()), signal);
  const bool gone = waitUntil([&] { return !running(); }, 60000);
  // The recorders lose their server with it.
  for (Recorder* r : {&mFirst, &mSecond}) {
    if (r->process) {
      // The last read comes after the recorder has exited, so it gets everything still in the
      // pipe.
      waitUntil([&] { return r->process->state() == QProcess::NotRunning; }, 60000);
      take(*r);
    }
  }
  return gone;
}

void SoundServer::signal(int signal) {
  // processId() is 0 once the process is gone, and kill(0, …) would signal the test's own process
  // group.
  if (running()) ::kill(static_cast<pid_t>(mServer.processId()), signal);
}

bool SoundServer::record(int latencyMs) { return startRecorder(mFirst, latencyMs); }

bool SoundServer::recordTwice(int latencyMs) { return startRecorder(mSecond, latencyMs); }

const std::vector<float>& SoundServer::recording() { return take(mFirst); }

const std::vector<float>& SoundServer::secondRecording() { return take(mSecond); }

bool SoundServer::startRecorder(Recorder& r, int latencyMs) {
  if (r.process) {
    take(r);
    r.process->kill();
    r.process->waitForFinished(5000);
  }
  // Bytes of a frame the old recorder left unfinished would shift every sample of the new stream.
  // The samples stay, so the new recording continues them.
  r.pending.clear();
  r.process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : environment())
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  r.process->setProcessEnvironment(env);
  // The kernel sends this signal when the thread that started the child ends, so start recorders
  // from a thread that outlives the recording.
  r.process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // take() relies on this format: headerless stereo floats, 8 bytes a frame.
  QStringList args{"--device=cantavo.monitor", "--format=float32le",
                   QStringLiteral("--rate=%1").arg(kRate), "--channels=2", "--raw"};
  if (latencyMs > 0) args << QStringLiteral("--latency-msec=%1").arg(latencyMs);
  r.process->start("parec", args);
  if (!r.process->waitForStarted(30000)) return false;
  // Connecting to the server and setting up the stream takes a while after the process
  // starts; on a loaded machine tens of milliseconds.
  const size_t before = r.samples.size();
  // A recorder that exits ends the wait early; only samples beyond those of earlier recorders
  // count as success.
  return waitUntil(
             [&] { return take(r).size() > before || r.process->state() == QProcess::NotRunning; },
             60000) &&
         r.samples.size() > before;
}

// Returns the live vector: a later call may reallocate it, so pointers and iterators into it do
// not last.
const std::vector<float>& SoundServer::take(Recorder& r) {
  if (r.process) {
    r.pending += r.process->readAllStandardOutput();
    // With 20 bytes pending, 16 are taken as four floats and 4 wait for the next call.
    const qsizetype whole = r.pending.size() / 8 * 8;  // whole stereo frames
    if (whole == 0) return r.samples;
    const size_t at = r.samples.size();
    r.samples.resize(at + static_cast<size_t>(whole) / sizeof(float));
    std::memcpy(r.samples.data() + at, r.pending.constData(), static_cast<size_t>(whole));
    r.pending.remove(0, whole);
  }
  return r.samples;
}

bool SoundServer::save(const QString& path) {
  return measure::writeFloatWav(path, recording(), kRate);
}

QString SoundServer::log() const {
  QFile file(mDir.path() + "/server.log");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace desktop
