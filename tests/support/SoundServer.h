#pragma once
// A private user-mode sound server for the desktop tests that listen to the program:
// PulseAudio with one null sink and nothing else, on a socket in a folder of its own,
// never the system's or the user's server. ALSA's default device is routed to it through
// a configuration file of its own (ALSA_CONFIG_PATH), so a program started with
// `environment()` plays through the real path (PortAudio, ALSA, the pulse plugin, the
// server), and the sink's monitor is recorded as 32-bit float stereo.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace desktop {

class SoundServer {
 public:
  // The sink's rate: the recording's too.
  static constexpr int kRate = 48000;

  SoundServer();
  ~SoundServer();
  // True when the PulseAudio programs are installed (pulseaudio, parec, pactl).
  static bool available();
  // The entries a program needs to play through this server (and never another).
  QStringList environment() const;
  // Sets them in this process, so that programs started from now on inherit them.
  void exportEnvironment() const;
  // Starts the server and waits until it answers; false when it did not come.
  bool start();
  // Ends the server with `signal` (SIGTERM, SIGKILL) and waits for it to go.
  bool stop(int signal);
  // Sends `signal` to the server and returns at once: SIGSTOP holds it (it keeps its clients'
  // connections and answers none of them), SIGCONT lets it go on.
  void signal(int signal);
  bool running() const { return mServer.state() != QProcess::NotRunning; }
  // Starts recording the sink's monitor (again after a restart): the samples are added to
  // `recording()`, which keeps what earlier recorders took. Returns once the recorder hands
  // over samples (the monitor of the idle sink gives silence), so that a sound that starts
  // after it is recorded from its first frame; false when parec did not start or gave none.
  // `latencyMs` is what the recorder asks of the server: the sink then renders no further
  // ahead of the clock than that, and a recorder killed with the server loses no more.
  // 0 asks for nothing: the sink keeps its own latency, as on a desktop where nothing else
  // plays (up to two seconds rendered ahead on a null sink, handed over in large blocks).
  bool record(int latencyMs = 20);
  // Interleaved stereo float samples recorded so far, at kRate.
  const std::vector<float>& recording();
  // A second recorder of the same monitor, started now (record first): what only one of
  // the two recordings lacks was lost by its recorder, not by the sink.
  bool recordTwice(int latencyMs = 20);
  const std::vector<float>& secondRecording();
  // Frames recorded so far.
  size_t frames() { return recording().size() / 2; }
  // Writes the recording so far as a 32-bit float WAV file (for a person to listen to).
  bool save(const QString& path);
  // What the server printed, for failure messages.
  QString log() const;

 private:
  QTemporaryDir mDir;
  QProcess mServer;
  struct Recorder {
    std::unique_ptr<QProcess> process;
    QByteArray pending;
    std::vector<float> samples;
  };
  bool startRecorder(Recorder& r, int latencyMs);
  const std::vector<float>& take(Recorder& r);
  Recorder mFirst, mSecond;
};

}  // namespace desktop
