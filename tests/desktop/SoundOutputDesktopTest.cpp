// What a user hears, through the real output path: the built program started without
// CANTAVO_AUDIO on a private PulseAudio server with a null sink (ALSA's default routed to
// it), the sink's monitor recorded and measured. The pitch, channels and level of a known
// track, the tempo and pitch settings, no gap or step beyond a clean sine's at pause,
// resume, seek, setting change, loop wrap and track change; the server killed (SIGTERM,
// SIGKILL) and started again during playback; a server started only after the program.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"
#include "SoundServer.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/FolderItem.h"
#include "sidebar/settingsPaneDesign.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

constexpr int kRate = desktop::SoundServer::kRate;
constexpr double kLevel = 0.5;    // the files' amplitude
constexpr double kVolume = 0.5;   // the tracks' volume setting, 50 %
constexpr float kQuiet = 0.001f;  // below this a sample is silence
constexpr size_t kFrame = 2;      // floats a frame

// Measurements on the recording: interleaved stereo at kRate, spans in frames.
struct Span {
  size_t from, to;
};

double seconds(size_t frames) { return static_cast<double>(frames) / kRate; }
size_t framesOf(double s) { return static_cast<size_t>(s * kRate); }

bool loud(const std::vector<float>& r, size_t f) {
  return std::abs(r[kFrame * f]) > kQuiet || std::abs(r[kFrame * f + 1]) > kQuiet;
}

// The first frame at or after `from` that carries sound; r.size() / 2 when none.
size_t firstSound(const std::vector<float>& r, size_t from) {
  const size_t n = r.size() / kFrame;
  while (from < n && !loud(r, from)) ++from;
  return from;
}

// Frames of silence at the end of the recording.
size_t quietTail(const std::vector<float>& r) {
  size_t n = r.size() / kFrame, quiet = 0;
  while (n > 0 && !loud(r, n - 1)) --n, ++quiet;
  return quiet;
}

// Frames of sound since the first sound at or after `from`, and whether that sound has
// gone on without a gap.
size_t soundSince(const std::vector<float>& r, size_t from) {
  const size_t start = firstSound(r, from);
  return r.size() / kFrame > start ? r.size() / kFrame - start : 0;
}

// The largest step between neighbouring samples of `channel` in the span.
double maxStep(const std::vector<float>& r, int channel, Span s) {
  double most = 0;
  for (size_t f = std::max<size_t>(s.from, 1); f < s.to; ++f)
    most = std::max(most, static_cast<double>(
                              std::abs(r[kFrame * f + channel] - r[kFrame * (f - 1) + channel])));
  return most;
}

// The longest run of silent frames in the span.
size_t longestGap(const std::vector<float>& r, Span s) {
  size_t longest = 0, run = 0;
  for (size_t f = s.from; f < s.to; ++f) {
    run = loud(r, f) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// The gaps in the span: runs of three silent frames or more, which both sines crossing zero
// together never make.
std::vector<Span> gapsIn(const std::vector<float>& r, Span s) {
  std::vector<Span> found;
  size_t run = 0;
  for (size_t f = s.from; f <= s.to && f <= r.size() / kFrame; ++f) {
    if (f < s.to && f < r.size() / kFrame && !loud(r, f)) {
      ++run;
      continue;
    }
    if (run >= 3) found.push_back({f - run, f});
    run = 0;
  }
  return found;
}

// The largest step between neighbouring samples of `channel` in the span, leaving out the
// edges of its gaps: a dropout is counted where gaps are, not as a step of what plays.
double maxStepOutsideGaps(const std::vector<float>& r, int channel, Span s) {
  double most = 0;
  size_t from = s.from;
  for (const Span& gap : gapsIn(r, s)) {
    if (gap.from > from + 1) most = std::max(most, maxStep(r, channel, {from, gap.from - 1}));
    from = gap.to + 1;
  }
  if (s.to > from + 1) most = std::max(most, maxStep(r, channel, {from, s.to}));
  return most;
}

// The first stretch of `length` frames at or after `from` with no gap in it (no run of three
// silent frames, which both sines crossing zero together never make), begun 0.1 s after the
// last gap before it; none while the recording has none yet.
std::optional<Span> clearStretch(const std::vector<float>& r, size_t from, size_t length) {
  const size_t n = r.size() / kFrame;
  size_t run = 0, start = from;
  for (size_t f = from; f < n; ++f) {
    run = loud(r, f) ? 0 : run + 1;
    if (run >= 3) {
      start = f + 1 + framesOf(0.1);
    } else if (f + 1 >= start + length) {
      return Span{start, start + length};
    }
  }
  return std::nullopt;
}

// The frequency of `channel` in the span from its upward zero crossings.
double frequency(const std::vector<float>& r, int channel, Span s) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t f = s.from + 1; f < s.to; ++f) {
    const float a = r[kFrame * (f - 1) + channel], b = r[kFrame * f + channel];
    if (a < 0 && b >= 0) {
      const double x = static_cast<double>(f - 1) + a / (a - b);
      if (first < 0) first = x;
      last = x;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

// The amplitude of `channel` at `hz` in the span (a single-bin DFT).
double amplitudeAt(const std::vector<float>& r, int channel, Span s, double hz) {
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
  std::complex<double> phase = 1.0, sum = 0.0;
  for (size_t f = s.from; f < s.to; ++f) {
    sum += static_cast<double>(r[kFrame * f + channel]) * phase;
    phase *= turn;
  }
  return 2 * std::abs(sum) / static_cast<double>(s.to - s.from);
}

// The frequency of the strongest partial of `channel` between `low` and `high` Hz: where a
// stretched sine's zero crossings jump at the stretcher's splices, its spectrum's peak stays.
double peakFrequency(const std::vector<float>& r, int channel, Span s, double low, double high) {
  double best = low, most = 0;
  for (double step : {0.5, 0.01}) {
    const double from = std::max(low, best - 1.0), to = step < 0.5 ? best + 1.0 : high;
    for (double hz = from; hz <= to; hz += step) {
      const double a = amplitudeAt(r, channel, s, hz);
      if (a > most) most = a, best = hz;
    }
  }
  return best;
}

double peak(const std::vector<float>& r, int channel, Span s) {
  double most = 0;
  for (size_t f = s.from; f < s.to; ++f)
    most = std::max(most, static_cast<double>(std::abs(r[kFrame * f + channel])));
  return most;
}

// The largest step of a clean sine of `amplitude` at `hz`, sampled at kRate.
double sineStep(double amplitude, double hz) {
  return 2 * amplitude * std::sin(std::numbers::pi * hz / kRate);
}

// The frames where the sound starts after at least 50 ms of silence (beats).
std::vector<size_t> onsets(const std::vector<float>& r, Span s) {
  std::vector<size_t> found;
  size_t quiet = 0;
  for (size_t f = s.from; f < s.to; ++f) {
    if (std::abs(r[kFrame * f]) > 0.02f) {
      if (quiet >= framesOf(0.05)) found.push_back(f);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return found;
}

// 44.1 kHz stereo of `seconds`, the channels given as ffmpeg expressions of t.
QString makeStereo(const QString& path, double seconds, const QString& left, const QString& right) {
  return fixtures::ffmpeg(
      {"-f", "lavfi", "-i",
       QStringLiteral("aevalsrc=%1|%2:s=44100:d=%3").arg(left, right).arg(seconds), path});
}

QString track(const QString& id, const QString& name, const QString& extra = {}) {
  QString xml = fixtures::trackXml(id, name, "00:02:00.000");
  if (!extra.isEmpty()) {
    // Attributes given here replace the fixture's.
    for (const QString& attribute : extra.split(' ', Qt::SkipEmptyParts)) {
      const QString key = attribute.section('=', 0, 0);
      xml.replace(QRegularExpression(" " + key + "=\"[^\"]*\""), " " + attribute);
    }
  }
  return xml;
}

// The program's log at its most, and slices of 4096 frames (the Buffer preference; 1500 by
// default): ALSA's buffer holds two of them, and on a machine loaded far beyond its cores
// (ctest runs the desktop tests side by side, every one under the sanitizers) a smaller one
// runs dry now and then - a gap no program could help, which would hide the ones these
// scenarios look for.
bool writeListeningPrefs(const QString& data) {
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  const bool written = modPrefs::prefsWrite("debug", "1", prefs, QString()) &&
                       modPrefs::prefsWrite("buffer", "4096", prefs, QString());
  modPrefs::closePrefsDB();
  return written;
}

// The library every scenario plays: "Sine" (440 Hz left, 660 Hz right, a loop from 1 s to
// 2.0123 s that ends at another phase than it starts), "Sine again" (the same), "Beats"
// (440 Hz beats at 120 BPM left, 660 Hz right; stored at +2 semitones and 70 % tempo).
QString makeLibrary(const QString& data) {
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Listening",
      {track("t1", "Sine", "loop1in=\"1\" loop1out=\"2.0123\""), track("t2", "Sine again"),
       track("t3", "Beats", "semi=\"2\" tempo=\"70%\"")});
  if (package.isEmpty()) return {};
  const QString sine440 = "0.5*sin(2*PI*440*t)", sine660 = "0.5*sin(2*PI*660*t)";
  if (!makeStereo(package + "/Media/t1.wav", 120, sine440, sine660).isEmpty() ||
      !makeStereo(package + "/Media/t2.wav", 120, sine440, sine660).isEmpty() ||
      !makeStereo(package + "/Media/t3.wav", 120, "0.5*sin(2*PI*440*t)*lt(mod(t\\,0.5)\\,0.1)",
                  sine660)
           .isEmpty())
    return {};
  if (!writeListeningPrefs(data)) return {};
  return package;
}

// A click at `p`, the pointer first stepping aside (a move to where it already is waits).
void clickAt(QPoint p) {
  desktop::moveTo(p + QPoint(4, 0));
  desktop::click(p);
}

// The program under test, its window and its sound server, with the waits every scenario
// needs.
struct Listening {
  desktop::SoundServer& server;
  desktop::Program& program;
  desktop::ProgramWindow& w;

  int count(const QString& text) const { return program.output().count(text); }
  bool logged(const QString& text, int times) {
    return desktop::waitUntil([&] { return count(text) >= times; }, 60000);
  }
  const std::vector<float>& rec() { return server.recording(); }
  // Waits until `seconds` of sound have come since the first sound at or after `from`.
  bool heard(size_t from, double seconds) {
    return desktop::waitUntil([&] { return soundSince(rec(), from) >= framesOf(seconds); }, 120000);
  }
  // Waits until the recording ends in `seconds` of silence.
  bool silent(double seconds) {
    return desktop::waitUntil([&] { return quietTail(rec()) >= framesOf(seconds); }, 120000);
  }
  // Waits until the last `seconds` of the recording have the right channel at `hz`.
  bool rightAt(double hz, double seconds) {
    return desktop::waitUntil(
        [&] {
          const size_t n = rec().size() / kFrame;
          return n > framesOf(seconds) &&
                 std::abs(frequency(rec(), 1, {n - framesOf(seconds), n}) - hz) < 1.0;
        },
        120000);
  }
  // The program's message box once one shows; closed with Return after a screenshot.
  bool answerMessage(const QString& screen) {
    QString box;
    if (!desktop::waitUntil([&] { return !(box = program.messageBox(w.id())).isEmpty(); }, 60000))
      return false;
    desktop::waitForHandled(box.toULongLong());
    desktop::screenshotOf(box.toULongLong(), screen);
    if (!desktop::focus(box.toULongLong())) return false;
    desktop::key("Return");
    return desktop::waitUntil([&] { return program.messageBox(w.id()).isEmpty(); }, 60000);
  }
};

// Keeps the recording in the build folder when the scenario ends, however it ends.
struct KeepRecording {
  desktop::SoundServer& server;
  QString name;
  ~KeepRecording() {
    QDir().mkpath(CANTAVO_TEST_OUTPUT_DIR "/sound");
    server.save(CANTAVO_TEST_OUTPUT_DIR "/sound/" + name + ".wav");
  }
};

// Starts the program on `data`'s library with its log on standard error and the default
// output (the private server's), and waits for its window with `rows` tracks.
bool startOnTheServer(desktop::Program& program, desktop::ProgramWindow& w, int rows,
                      const char* audio = nullptr) {
  qputenv("CANTAVO_LOG", "stderr");
  if (audio)
    qputenv("CANTAVO_AUDIO", audio);
  else
    qunsetenv("CANTAVO_AUDIO");
  return program.start() && w.waitForReady(program, rows);
}

// What every listening scenario is made of: the private server, its recording kept under
// `name` however the scenario ends, the program on `data`'s library, its window, and what
// the program logs and the server hears. A scenario names them as its own, one reference
// each (a structured binding could not be used in the lambdas that wait on them: clang 14
// does not capture one).
struct Scenario {
  struct Start {
    bool serverFirst = true;  // the server runs and records before the program starts
    int latencyMs = 20;       // the recording's (SoundServer::record)
    bool twice = false;       // a second recording beside the first
    // CANTAVO_AUDIO: "portaudio" plays through PortAudio (ALSA's pulse plugin) although
    // the server answers the program directly.
    const char* audio = nullptr;
  };
  Scenario(const QString& data, const QString& name) : keep{server, name}, program(data) {
    server.exportEnvironment();
  }
  // The server started and recorded as `how` says, then the program with its window showing
  // `rows` tracks.
  ::testing::AssertionResult start(int rows, Start how) {
    if (how.serverFirst) {
      if (!server.start()) return ::testing::AssertionFailure() << qPrintable(server.log());
      if (!server.record(how.latencyMs) || (how.twice && !server.recordTwice(how.latencyMs)))
        return ::testing::AssertionFailure() << "the server's monitor is not recorded";
    }
    if (!startOnTheServer(program, w, rows, how.audio))
      return ::testing::AssertionFailure() << qPrintable(program.output());
    return ::testing::AssertionSuccess();
  }

  desktop::SoundServer server;
  KeepRecording keep;
  desktop::Program program;
  desktop::ProgramWindow w;
  Listening l{server, program, w};
};

// A figure measured, shown in the test's output and its XML report.
double figure(const std::string& name, double value) {
  std::printf("measured %s: %.5f\n", name.c_str(), value);
  ::testing::Test::RecordProperty(name, std::to_string(value));
  return value;
}

struct Step {
  const char* what;
  double left, right;  // the largest steps measured
};

}  // namespace

TEST(SoundOutputDesktop, WhatIsHeardAndTheServerGoingAwayAndComingBack) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-heard");
  ASSERT_TRUE(scenario.start(3, {.twice = true}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;
  const auto& design = mainWindowLayout::kDesign;
  const QRect playButton = w.inWindow(w.placed(design.butPlay.place));
  const QRect clock =
      w.inWindow(QRect(w.placed(design.labTime.place).topLeft() + QPoint(2, 2), QSize(110, 16)));
  const QImage stopped = desktop::grabOf(w.xid()).copy(playButton);

  // The known track: 440 Hz left, 660 Hz right, no crosstalk, at the volume's level.
  size_t mark = l.rec().size() / kFrame;
  const size_t secondMark = server.secondRecording().size() / kFrame;
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  // The log names the device and the format it opened.
  EXPECT_TRUE(program.output().contains(
      QRegularExpression("Sound output: PulseAudio sink \"cantavo\" on \\S+, 44100 Hz, 2 channels, "
                         "32-bit float, \\d+ frames")))
      << qPrintable(program.output());
  ASSERT_TRUE(l.heard(mark, 2.0)) << qPrintable(program.output());
  const size_t start = firstSound(l.rec(), mark);
  // Measured over 1.5 s from 0.5 s in. A virtual machine whose host takes its processor
  // away for longer than the device's buffer (a CI machine: seen once, a gap of 78 ms) holds
  // every thread off, however high its priority, and leaves a gap no program could help:
  // the next 1.5 s without one is measured instead, but it must come within 8 s.
  std::optional<Span> clear;
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        clear = clearStretch(l.rec(), start + framesOf(0.5), framesOf(1.5));
        return clear || soundSince(l.rec(), mark) >= framesOf(8.0);
      },
      120000));
  ASSERT_TRUE(clear) << "no 1.5 s without a gap in the first 8 s of sound";
  const Span steady = *clear;
  figure("steady_from_s", seconds(steady.from - start));
  const std::vector<float> rec = l.rec();
  const double amplitude = kLevel * kVolume;
  EXPECT_NEAR(figure("left_hz", frequency(rec, 0, steady)), 440.0, 0.05);
  EXPECT_NEAR(figure("right_hz", frequency(rec, 1, steady)), 660.0, 0.05);
  EXPECT_NEAR(figure("left_peak", peak(rec, 0, steady)), amplitude, 0.005);
  EXPECT_NEAR(figure("right_peak", peak(rec, 1, steady)), amplitude, 0.005);
  EXPECT_LT(figure("660_hz_in_left", amplitudeAt(rec, 0, steady, 660)), amplitude * 1e-3);
  EXPECT_LT(figure("440_hz_in_right", amplitudeAt(rec, 1, steady, 440)), amplitude * 1e-3);
  const double cleanLeft = sineStep(amplitude, 440), cleanRight = sineStep(amplitude, 660);
  EXPECT_NEAR(figure("left_step_playing", maxStep(rec, 0, steady)), cleanLeft, cleanLeft * 0.05);
  EXPECT_NEAR(figure("right_step_playing", maxStep(rec, 1, steady)), cleanRight, cleanRight * 0.05);
  desktop::screenshotOf(w.xid(), "sound-playing");

  // No gap over the first 8 s that the program made: a gap is excused where the second
  // recorder of the same sink heard sound (the first recorder lost it), or where the
  // program's callbacks all found the device's queue holding sound while the sink ran dry
  // (the server, or a machine that held the server off: the program logs every callback that
  // found the queue all but empty, "Sound output ran dry").
  ASSERT_TRUE(l.heard(mark, 8.0));
  {
    // The clock's look at the output after the 8 s: one tick on.
    const int ticks = l.count("Sound output ran dry");
    const QStringList dry = program.output().split('\n').filter("Sound output ran dry");
    for (const QString& line : dry) std::printf("%s\n", qPrintable(line));
    const bool programFedTheDevice = ticks == 0;
    const std::vector<float>& second = server.secondRecording();
    const size_t secondStart = firstSound(second, secondMark);
    const std::vector<Span> first = gapsIn(l.rec(), {start, start + framesOf(8.0)});
    const std::vector<Span> other = gapsIn(
        second, {secondStart, std::min(second.size() / kFrame, secondStart + framesOf(8.5))});
    int unexcused = 0;
    for (const Span& g : first) {
      const double at = seconds(g.from - start);
      const bool secondHeard = std::none_of(other.begin(), other.end(), [&](const Span& o) {
        return std::abs(seconds(o.from - secondStart) - at) < 0.3;
      });
      std::printf("gap at %.3f s, %.1f ms%s\n", at, seconds(g.to - g.from) * 1000.0,
                  secondHeard           ? " (the recorder's: the second recorder heard sound)"
                  : programFedTheDevice ? " (the server's: the program kept the device fed)"
                                        : "");
      if (!secondHeard && !programFedTheDevice) ++unexcused;
    }
    EXPECT_EQ(figure("gaps_first_8_s", unexcused), 0);
  }

  // Every change of what plays, measured over the stretch from just before it to a while
  // after it: a gap (silence within sound) or a step beyond a clean sine's is a click.
  std::vector<Step> steps;
  const auto measure = [&](const char* what, size_t from, bool continuous) {
    const std::vector<float>& r = l.rec();
    const Span s{from, r.size() / kFrame};
    steps.push_back({what, maxStep(r, 0, s), maxStep(r, 1, s)});
    if (continuous) {
      EXPECT_LT(longestGap(r, s), framesOf(0.002)) << what;
    }
  };

  // Pause and resume.
  mark = l.rec().size() / kFrame;
  ASSERT_TRUE(desktop::focus(w.xid()));
  desktop::key("space");
  ASSERT_TRUE(l.logged("Stopping Track", 1));
  ASSERT_TRUE(l.silent(0.3));
  measure("pause", mark, false);
  mark = l.rec().size() / kFrame;
  desktop::key("space");
  ASSERT_TRUE(l.logged("Playing Track", 1));
  ASSERT_TRUE(l.heard(mark, 0.5));
  measure("resume", mark, false);

  // A seek (the jump-forward key) and setting changes (a semitone up and back down, the
  // tempo up) while playing.
  mark = l.rec().size() / kFrame;
  desktop::key("period");
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  ASSERT_TRUE(l.heard(l.rec().size() / kFrame, 0.3));
  measure("seek", mark, true);
  mark = l.rec().size() / kFrame;
  desktop::key("equal");
  ASSERT_TRUE(l.rightAt(660 * std::pow(2.0, 1 / 12.0), 0.2));
  desktop::key("minus");
  ASSERT_TRUE(l.rightAt(660, 0.2));
  desktop::key("bracketright");
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  ASSERT_TRUE(l.heard(l.rec().size() / kFrame, 0.3));
  measure("pitch and tempo changes", mark, true);

  // Loop 1, 1.0 s to 2.0123 s: three wraps.
  mark = l.rec().size() / kFrame;
  desktop::key("1");
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  ASSERT_TRUE(l.heard(mark, 3.5));
  measure("loop start and wraps", mark, true);

  // Track change: Next, to "Sine again" from its start.
  mark = l.rec().size() / kFrame;
  clickAt(w.centreOf(design.butFF.place));
  ASSERT_TRUE(l.logged("t2.wav", 1));
  ASSERT_TRUE(l.logged("Track loaded successfully", 2));
  ASSERT_TRUE(l.heard(l.rec().size() / kFrame, 0.5));
  measure("track change", mark, false);

  // The tempo and pitch settings of "Beats": +2 semitones, 70 % tempo.
  mark = l.rec().size() / kFrame;
  desktop::doubleClick(w.trackRow(2));
  ASSERT_TRUE(l.logged("t3.wav", 1));
  ASSERT_TRUE(l.logged("Track loaded successfully", 3));
  ASSERT_TRUE(l.rightAt(660 * std::pow(2.0, 2 / 12.0), 0.5));
  ASSERT_TRUE(l.heard(l.rec().size() / kFrame, 5.0));
  {
    const std::vector<float>& r = l.rec();
    const size_t n = r.size() / kFrame;
    const Span beats{n - framesOf(5.0), n};
    EXPECT_NEAR(figure("right_hz_plus_2_semitones", peakFrequency(r, 1, beats, 700, 780)), 740.82,
                0.1);
    const std::vector<size_t> at = onsets(r, beats);
    ASSERT_GE(at.size(), 5u);
    const double beat = seconds(at.back() - at.front()) / static_cast<double>(at.size() - 1);
    EXPECT_NEAR(figure("beat_seconds_at_70_percent", beat), 0.5 / 0.7, 0.005);
  }

  // The server killed and started again while "Sine" plays: playback pauses where the sound
  // stopped, the user is told, and the next Play plays again.
  for (const int signal : {SIGTERM, SIGKILL}) {
    const QString name = signal == SIGTERM ? "sigterm" : "sigkill";
    SCOPED_TRACE(qPrintable(name));
    mark = l.rec().size() / kFrame;
    const int outputs = l.count("Sound output: ");
    const int loads = l.count("Track loaded successfully");
    desktop::doubleClick(w.trackRow(0));
    ASSERT_TRUE(l.logged("Track loaded successfully", loads + 1));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));  // and started playing
    ASSERT_TRUE(l.rightAt(660, 0.5));               // "Sine", no longer "Beats"
    const int stoppedBefore = l.count("Sound output stopped");
    ASSERT_TRUE(server.stop(signal));
    ASSERT_TRUE(l.logged("Sound output stopped", stoppedBefore + 1))
        << qPrintable(program.output());
    ASSERT_TRUE(l.answerMessage("sound-server-gone-" + name));
    // Paused: the play look again, the clock standing still.
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    EXPECT_EQ(desktop::grabOf(w.xid()).copy(playButton), stopped);
    const QImage clockShown = desktop::grabOf(w.xid()).copy(clock);
    desktop::screenshotOf(w.xid(), "sound-server-gone-paused-" + name);

    ASSERT_TRUE(server.start()) << qPrintable(server.log());
    ASSERT_TRUE(server.record());
    EXPECT_EQ(desktop::grabOf(w.xid()).copy(clock), clockShown);
    mark = l.rec().size() / kFrame;
    ASSERT_TRUE(desktop::focus(w.xid()));
    desktop::key("space");
    ASSERT_TRUE(l.logged("Sound output: ", outputs + 1)) << qPrintable(program.output());
    ASSERT_TRUE(l.heard(mark, 1.0)) << qPrintable(program.output());
    const size_t back = firstSound(l.rec(), mark);
    const Span again{back + framesOf(0.2), back + framesOf(1.0)};
    EXPECT_NEAR(figure("left_hz_after_" + name.toStdString(), frequency(l.rec(), 0, again)), 440.0,
                0.05);
    EXPECT_NEAR(figure("right_hz_after_" + name.toStdString(), frequency(l.rec(), 1, again)), 660.0,
                0.05);
    EXPECT_TRUE(program.messageBox(w.id()).isEmpty());
    desktop::screenshotOf(w.xid(), "sound-server-back-" + name);
  }

  for (const Step& s : steps) {
    RecordProperty(std::string("step ") + s.what,
                   std::to_string(s.left) + " " + std::to_string(s.right));
    std::printf("largest step at %s: left %.4f, right %.4f (clean sine %.4f, %.4f)\n", s.what,
                s.left, s.right, cleanLeft, cleanRight);
  }
  // A fade keeps every step within a clean sine's (a little more for its own slope).
  for (const Step& s : steps) {
    EXPECT_LT(s.left, cleanLeft * 1.5) << s.what;
    EXPECT_LT(s.right, cleanRight * 1.5) << s.what;
  }

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

TEST(SoundOutputDesktop, AServerStartedAfterTheProgramIsUsedAtTheNextPlay) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-server-started-late");
  ASSERT_TRUE(scenario.start(3, {.serverFirst = false}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  // No server: the first Play says so and plays on silently.
  desktop::key("space");
  ASSERT_TRUE(l.logged("Playing Track", 1));
  ASSERT_TRUE(l.answerMessage("sound-no-device"));
  EXPECT_TRUE(program.output().contains("Sound output: null output (no device)"))
      << qPrintable(program.output());

  // The server comes: Pause, Play, and the sound reaches it.
  ASSERT_TRUE(server.start()) << qPrintable(server.log());
  ASSERT_TRUE(server.record());
  ASSERT_TRUE(desktop::focus(w.xid()));
  desktop::key("space");
  ASSERT_TRUE(l.logged("Stopping Track", 1));
  desktop::key("space");
  ASSERT_TRUE(l.logged("Playing Track", 2));
  ASSERT_TRUE(l.logged("Sound output: PulseAudio sink", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 1.0)) << qPrintable(program.output());
  const size_t start = firstSound(l.rec(), 0);
  const Span heard{start + framesOf(0.2), start + framesOf(1.0)};
  EXPECT_NEAR(figure("left_hz_server_late", frequency(l.rec(), 0, heard)), 440.0, 0.05);
  EXPECT_NEAR(figure("right_hz_server_late", frequency(l.rec(), 1, heard)), 660.0, 0.05);
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());
  desktop::screenshotOf(w.xid(), "sound-server-started-late");

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

// A sound server that holds every client without answering (stopped with SIGSTOP) as the
// first Play opens the device: the window goes on taking keys and showing what they do, and
// the sound comes once the server goes on. Stopped again, it does not hold the program's end.
TEST(SoundOutputDesktop, AStoppedServerNeverHoldsTheWindowAndItsSoundComesWhenItGoesOn) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-server-stopped");
  ASSERT_TRUE(scenario.start(3, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  server.signal(SIGSTOP);
  desktop::key("space");
  ASSERT_TRUE(l.logged("Playing Track", 1));
  // The track Play loads first (the window takes no key while it decodes).
  ASSERT_TRUE(l.logged("Track loaded successfully", 1)) << qPrintable(program.output());
  // Pause and Play again, each taken and logged while the device is still being opened.
  desktop::key("space");
  ASSERT_TRUE(l.logged("Stopping Track", 1)) << qPrintable(program.output());
  desktop::key("space");
  ASSERT_TRUE(l.logged("Playing Track", 2)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "sound-server-stopped-playing");
  EXPECT_EQ(l.count("Sound output: PulseAudio sink"), 0) << qPrintable(program.output());
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  server.signal(SIGCONT);
  ASSERT_TRUE(l.logged("Sound output: PulseAudio sink", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 1.0)) << qPrintable(program.output());
  const size_t start = firstSound(l.rec(), 0);
  const Span heard{start + framesOf(0.2), start + framesOf(1.0)};
  EXPECT_NEAR(frequency(l.rec(), 0, heard), 440.0, 0.05);
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  // Paused, the server stopped again, and the program closed: it ends, its stream left to
  // the server.
  desktop::key("space");
  ASSERT_TRUE(l.logged("Stopping Track", 2));
  server.signal(SIGSTOP);
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  server.signal(SIGCONT);
}

// A loop from 0 s, the loop made by setting only an out point, on a track at full level from
// its first sample (a cosine): every wrap joins without a step beyond the tone's own. With
// nothing before the file's start to crossfade into, the loop's end faded to silence and the
// in point came in at full level in one sample.
TEST(SoundOutputDesktop, ALoopFromTheStartOfATrackAtFullLevelWrapsWithoutAStep) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Listening", {track("t1", "Full from the start", "loop1in=\"0\" loop1out=\"0.7123\"")});
  ASSERT_FALSE(package.isEmpty());
  const QString cosine = "0.5*cos(2*PI*440*t)";
  ASSERT_TRUE(makeStereo(package + "/Media/t1.wav", 120, cosine, cosine).isEmpty());
  ASSERT_TRUE(writeListeningPrefs(data));
  Scenario scenario(data, "sound-loop-from-start");
  ASSERT_TRUE(scenario.start(1, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  // Playing, then loop 1 on: it plays from 0 s, and four wraps are heard.
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 0.5)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::focus(w.xid()));
  const size_t mark = l.rec().size() / kFrame;
  desktop::key("1");
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  ASSERT_TRUE(l.heard(mark, 4 * 0.7123 + 0.5));
  desktop::screenshotOf(w.xid(), "sound-loop-from-start");
  const std::vector<float>& r = l.rec();
  const Span looping{mark, r.size() / kFrame};
  const double clean = sineStep(kLevel * kVolume, 440);
  // No step at the wraps, and no gap: the fade out and in dips for well under a millisecond.
  EXPECT_LT(figure("loop_from_start_left_step", maxStep(r, 0, looping)), clean * 1.5);
  EXPECT_LT(figure("loop_from_start_right_step", maxStep(r, 1, looping)), clean * 1.5);
  EXPECT_LT(longestGap(r, looping), framesOf(0.002));

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

namespace {

// What the recorder of the resume scenario asks of the server, in milliseconds: the sink
// renders in pieces this long, and the piece rendered as the server is killed may never
// reach the recorder (4 ms lost up to 4 ms of what was heard, 1 ms loses under 2).
constexpr int kResumeRecordLatencyMs = 1;

// A sweep whose pitch tells where in the track it is: f(t) = 200 + 40 t Hz on both channels.
constexpr double kSweepFrom = 200.0, kSweepRise = 40.0;

// The track time at the middle of the span of a recording of the sweep.
double sweepTime(const std::vector<float>& r, Span s) {
  return (frequency(r, 0, s) - kSweepFrom) / kSweepRise;
}

// The silence between two tracks in the span: the longest silent run after which the right
// channel is at `hz` (the new track); a run within the old track (a machine too loaded to
// keep the device fed while the new track loads) is not between them.
double silenceBefore(const std::vector<float>& r, Span s, double hz) {
  size_t longest = 0, run = 0;
  for (size_t f = s.from; f < s.to; ++f) {
    if (!loud(r, f)) {
      ++run;
      continue;
    }
    if (run > 0 && f + framesOf(0.02) <= s.to &&
        std::abs(frequency(r, 1, {f, f + framesOf(0.02)}) - hz) < 5.0)
      longest = std::max(longest, run);
    run = 0;
  }
  return seconds(longest);
}

// "Sine" (440 Hz left, 660 Hz right), "Low" (330 Hz on both) and "Sweep" (10 s).
QString makeChangeLibrary(const QString& data) {
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Changes", {track("c1", "Sine"), track("c2", "Low"), track("c3", "Sweep")});
  if (package.isEmpty()) return {};
  const QString sweep = "0.5*sin(2*PI*(200*t+20*t*t))";
  if (!makeStereo(package + "/Media/c1.wav", 120, "0.5*sin(2*PI*440*t)", "0.5*sin(2*PI*660*t)")
           .isEmpty() ||
      !makeStereo(package + "/Media/c2.wav", 120, "0.5*sin(2*PI*330*t)", "0.5*sin(2*PI*330*t)")
           .isEmpty() ||
      !makeStereo(package + "/Media/c3.wav", 10, sweep, sweep).isEmpty())
    return {};
  if (!writeListeningPrefs(data)) return {};
  return package;
}

}  // namespace

// A double-click on another track while one plays: the output stays open (it is opened
// once) and the new track follows the old one's fade at once.
TEST(SoundOutputDesktop, ATrackChangeWhilePlayingKeepsTheOutputAndLeavesNoSilence) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeChangeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-track-change");
  ASSERT_TRUE(scenario.start(3, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.rightAt(660, 0.5));
  // "Low" and back to "Sine", each while the other plays.
  for (const int row : {1, 0}) {
    SCOPED_TRACE(row);
    const size_t mark = l.rec().size() / kFrame;
    const int loads = l.count("Track loaded successfully");
    desktop::doubleClick(w.trackRow(row));
    ASSERT_TRUE(l.logged("Track loaded successfully", loads + 1));
    ASSERT_TRUE(l.rightAt(row == 1 ? 330 : 660, 0.5)) << qPrintable(program.output());
    const std::vector<float>& r = l.rec();
    const double gap = silenceBefore(r, {mark, r.size() / kFrame}, row == 1 ? 330 : 660);
    EXPECT_LT(figure("silence_between_tracks_s", gap), 0.1);
  }
  desktop::screenshotOf(w.xid(), "sound-track-changed");
  // One output all along, and no message.
  EXPECT_EQ(l.count("Sound output: "), 1) << qPrintable(program.output());
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

// A double-click, while a track plays, on a 5-minute MP3 never loaded before, stored at 80 %
// tempo and 3 semitones up: the window answers the window manager while the MP3 decodes (the
// answer comes before the load has ended, where a load that held the window would answer
// only after it), and the MP3 is heard at its pitch.
TEST(SoundOutputDesktop, ASwitchToALongMp3IsHeardAndTheWindowAnswersWhileItDecodes) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Switch",
      {track("s1", "Sine"), track("s2", "Long", "path=\"s2.mp3\" tempo=\"80%\" semi=\"3\"")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(
      makeStereo(package + "/Media/s1.wav", 120, "0.5*sin(2*PI*440*t)", "0.5*sin(2*PI*660*t)"),
      QString());
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=300", "-ac", "2",
                              "-b:a", "192k", package + "/Media/s2.mp3"}),
            QString());
  ASSERT_TRUE(writeListeningPrefs(data));
  Scenario scenario(data, "sound-long-mp3-switch");
  ASSERT_TRUE(scenario.start(2, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Track loaded successfully", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.rightAt(660, 0.5)) << qPrintable(program.output());

  desktop::doubleClick(w.trackRow(1));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  // What the program had logged when it answered, read to its end.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  EXPECT_TRUE(program.output().contains("Loading track: " + package + "/Media/s2.mp3"))
      << qPrintable(program.output());
  EXPECT_EQ(l.count("Track loaded successfully"), 1)
      << "the window answered only once the MP3 had loaded";
  desktop::screenshotOf(w.xid(), "sound-long-mp3-decoding");

  // 330 Hz three semitones up.
  const double hz = 330.0 * std::pow(2.0, 3.0 / 12.0);
  ASSERT_TRUE(l.logged("Track loaded successfully", 2)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const size_t n = l.rec().size() / kFrame;
        return n > framesOf(0.5) &&
               std::abs(frequency(l.rec(), 1, {n - framesOf(0.5), n}) - hz) < 1.5;
      },
      120000))
      << qPrintable(program.output());
  desktop::screenshotOf(w.xid(), "sound-long-mp3-playing");
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

// The server killed while the sweep plays, and started again: one Play, once the message
// is answered, goes on from where the sound stopped (not from where the engine had rendered
// to, ahead by what the device held queued), fading in from silence, with no burst of the
// sound that was cut.
TEST(SoundOutputDesktop, OnePlayAfterTheServerCameBackResumesWhereTheSoundStopped) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeChangeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-resume-after-server");
  // A short latency: what was heard when the server went is in the recording to within it.
  ASSERT_TRUE(scenario.start(3, {.latencyMs = kResumeRecordLatencyMs}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  size_t mark = l.rec().size() / kFrame;
  desktop::doubleClick(w.trackRow(2));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(mark, 2.0));
  ASSERT_TRUE(server.stop(SIGKILL));
  ASSERT_TRUE(l.logged("Sound output stopped", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.answerMessage("sound-resume-server-gone"));
  const size_t stopped = l.rec().size() / kFrame;

  ASSERT_TRUE(server.start()) << qPrintable(server.log());
  ASSERT_TRUE(server.record(kResumeRecordLatencyMs));
  mark = l.rec().size() / kFrame;
  ASSERT_TRUE(desktop::focus(w.xid()));
  desktop::key("space");
  ASSERT_TRUE(l.heard(mark, 1.0)) << qPrintable(program.output());
  desktop::screenshotOf(w.xid(), "sound-resumed-after-server");
  EXPECT_EQ(l.count("Playing Track"), 1);  // the one Space
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  const std::vector<float> r = l.rec();
  // The last sound before the kill, and the first after the Play.
  size_t end = stopped;
  while (end > 0 && !loud(r, end - 1)) --end;
  ASSERT_GT(end, framesOf(0.1));
  const size_t back = firstSound(r, mark);
  const double heardTo = sweepTime(r, {end - framesOf(0.04), end}) + 0.02;
  const double resumedAt = sweepTime(r, {back, back + framesOf(0.04)}) - 0.02;
  figure("stopped_at_s", heardTo);
  figure("resumed_at_s", resumedAt);
  // Within what a program can know through PortAudio: it tells of the server's end only
  // after its thread has woken and cleaned up (4-6 ms after the kill here, tens of
  // milliseconds and now and then hundreds on a machine loaded far beyond its cores), and
  // the delay the server reports through ALSA's pulse plugin, from which the program
  // reads when each slice is heard, strays from when it is by up to 20 ms, and by more
  // once the sink has run dry (the server then holds more queued than it says). A program
  // that goes on from what it had rendered skips the 180 ms and more the device held queued.
  EXPECT_NEAR(figure("resumed_after_stop_ms", (resumedAt - heardTo) * 1000.0), 0.0, 50.0);
  // From silence: the sound grows in its fade and goes on, with no burst and gap before it.
  EXPECT_LT(longestGap(r, {back, back + framesOf(0.5)}), framesOf(0.002));
  EXPECT_LT(figure("first_10ms_peak", peak(r, 0, {back, back + framesOf(0.01)})),
            kLevel * kVolume * 1.05);

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

namespace {

// A chirp over the last second of "Song" (179 s to its end at 180 s) from 300 to 700 Hz in
// the file, so that every round of a loop over it is heard as a fall in pitch.
constexpr double kChirpFrom = 300.0, kChirpTo = 700.0;

// The rounds of the chirp heard in the span at `factor` times its pitch: falls from its top
// to its bottom, read over windows of 20 ms.
int roundsHeard(const std::vector<float>& r, Span s, double factor) {
  const size_t window = framesOf(0.02);
  const double high = factor * (kChirpFrom + 0.6 * (kChirpTo - kChirpFrom));
  const double low = factor * (kChirpFrom + 0.25 * (kChirpTo - kChirpFrom));
  int rounds = 0;
  bool top = false;
  for (size_t f = s.from; f + window <= s.to; f += window) {
    const double hz = frequency(r, 0, {f, f + window});
    if (hz > high) {
      top = true;
    } else if (hz > 0 && hz < low && top) {
      ++rounds;
      top = false;
    }
  }
  return rounds;
}

}  // namespace

// A loop over the last second of a track stored at 150 % and -3 semitones, its tempo then
// taken down to 50 % one step at a time as fast as a held key goes: the loop goes round and
// round, at the end of the track once every round, and no other track starts.
TEST(SoundOutputDesktop, ALoopAtTheTracksEndHoldsThroughAFastTempoSweep) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Loop at the end",
      {track("s1", "Song", "tempo=\"150%\" semi=\"-3\" loop1in=\"179\" loop1out=\"180\""),
       track("s2", "After")});
  ASSERT_FALSE(package.isEmpty());
  const QString chirp = QStringLiteral("0.5*sin(2*PI*(%1*(t-179)+%2*(t-179)*(t-179)))")
                            .arg(kChirpFrom)
                            .arg((kChirpTo - kChirpFrom) / 2);
  ASSERT_TRUE(makeStereo(package + "/Media/s1.wav", 180, chirp, chirp).isEmpty());
  const QString tone = "0.5*sin(2*PI*1000*t)";
  ASSERT_TRUE(makeStereo(package + "/Media/s2.wav", 120, tone, tone).isEmpty());
  ASSERT_TRUE(writeListeningPrefs(data));
  Scenario scenario(data, "sound-loop-at-the-end");
  ASSERT_TRUE(scenario.start(2, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return desktop::settingsFilled(program.output(), 0); }));
  ASSERT_TRUE(desktop::focus(w.xid()));
  size_t mark = l.rec().size() / kFrame;
  desktop::key("1");
  const double shift = std::pow(2.0, -3 / 12.0);
  const auto rounds = [&](size_t from) {
    return roundsHeard(l.rec(), {from, l.rec().size() / kFrame}, shift);
  };
  const auto ended = [&] { return l.count("Track loaded successfully") > 1; };
  ASSERT_TRUE(desktop::waitUntil([&] { return rounds(mark) >= 4 || ended(); }, 120000));

  // "[" a hundred times, 12 ms apart: 150 % to 50 %.
  QStringList sweep = {"key", "--delay", "12"};
  for (int i = 0; i < 100; ++i) sweep << "bracketleft";
  ASSERT_EQ(desktop::xdo(sweep), 0);
  ASSERT_TRUE(l.logged("tempoChanged 50", 1)) << qPrintable(program.output());
  mark = l.rec().size() / kFrame;
  // At 50 % a round takes 2 s: five of them after the sweep.
  ASSERT_TRUE(desktop::waitUntil([&] { return rounds(mark) >= 5 || ended(); }, 120000));
  desktop::screenshotOf(w.xid(), "sound-loop-at-the-end");
  EXPECT_FALSE(ended()) << qPrintable(program.output());
  EXPECT_EQ(l.count("s2.wav"), 0);
  figure("rounds_after_sweep", rounds(mark));
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

namespace {

// The sound server's streams from programs ("Sink Input #…" blocks of pactl's list); empty
// when none, or when pactl does not answer.
QStringList sinkInputs() {
  QProcess pactl;
  pactl.start("pactl", {"list", "sink-inputs"});
  if (!pactl.waitForFinished(60000) || pactl.exitCode() != 0) return {"(pactl failed)"};
  QStringList inputs =
      QString::fromUtf8(pactl.readAllStandardOutput())
          .split(QRegularExpression("^Sink Input #", QRegularExpression::MultilineOption),
                 Qt::SkipEmptyParts);
  inputs.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
  return inputs;
}

// The latency the server runs its sink at ("configured N usec" of pactl's list), in
// microseconds; -1 when pactl does not say.
long configuredSinkLatencyUs() {
  QProcess pactl;
  pactl.start("pactl", {"list", "sinks"});
  if (!pactl.waitForFinished(60000) || pactl.exitCode() != 0) return -1;
  const QRegularExpressionMatch match =
      QRegularExpression("configured (\\d+) usec")
          .match(QString::fromUtf8(pactl.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// The last silence in the recording after `from` that sound has followed for `after`
// seconds: from the last loud frame before it to the first after it. A silence lasts 10 ms
// or more: the sines crossing zero together, also while they fade, make shorter ones. None
// until there is one.
std::optional<Span> lastSilence(const std::vector<float>& r, size_t from, double after) {
  const size_t n = r.size() / kFrame;
  // From the end back: the last gap, which the sound after it must outlast `after`.
  size_t f = n, run = 0;
  for (; f > from; --f) {
    run = loud(r, f - 1) ? 0 : run + 1;
    if (run >= framesOf(0.01)) break;
  }
  if (f <= from) return std::nullopt;
  size_t soundFrom = f - 1 + run;
  if (n - soundFrom < framesOf(after)) return std::nullopt;
  while (f > from && !loud(r, f - 1)) --f;
  if (f <= from) return std::nullopt;
  return Span{f, soundFrom};
}

// The silence heard across a pause that ended with a Play, once the sound after it has gone
// on for half a second: the last one in the recording after `from`.
std::optional<Span> silenceHeard(Listening& l, size_t from) {
  std::optional<Span> gap;
  desktop::waitUntil([&] { return (gap = lastSilence(l.rec(), from, 0.5)).has_value(); }, 120000);
  return gap;
}

}  // namespace

// Paused for a while, the program rests: its stream on the server is corked, and nothing of
// it runs. Play is heard as soon after the key as it would be had the stream never rested,
// also with a recorder at the server's default latency, which leaves the sink idle at its
// longest latency (on this null sink a new stream waited behind up to two seconds it had
// rendered ahead: a rested stream started again through ALSA was such a new stream, and a
// Play after a pause of 3 s or 10 s came 1.8 s late). The silence heard, from the pause's
// fade to the Play's, is held against the time between the two keys: the recorder's blocks
// come when the server renders them, not when they are heard, so only lengths in the
// recording count.
TEST(SoundOutputDesktop, APlayAfterAPauseIsHeardAtOnceWhetherOrNotThePlayerRested) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeLibrary(data).isEmpty());
  Scenario scenario(data, "sound-paused-rests");
  ASSERT_TRUE(scenario.start(3, {.latencyMs = 0}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 1.0)) << qPrintable(program.output());
  ASSERT_EQ(sinkInputs().size(), 1);
  // The stream asks for the latency it means, and the sink runs at it, not at its minimum
  // (half a millisecond, the server then waking 2,000 times a second, paused or not).
  EXPECT_GE(figure("sink_configured_latency_us", configuredSinkLatencyUs()), 10000);

  for (const double pause : {0.5, 3.0, 10.0}) {
    SCOPED_TRACE(pause);
    ASSERT_TRUE(desktop::focus(w.xid()));
    const size_t from = l.rec().size() / kFrame;  // sound, all of it before the pause
    QElapsedTimer between;
    between.start();
    desktop::key("space");
    if (pause > 1.0) {
      // Rested well before the Play: corked (the pause's length is the scenario's, whatever
      // this look takes).
      ASSERT_TRUE(desktop::waitUntil(
          [&] {
            const QStringList inputs = sinkInputs();
            return inputs.size() == 1 && inputs[0].contains("Corked: yes");
          },
          60000));
      if (pause == 3.0) desktop::screenshotOf(w.xid(), "sound-paused-resting");
    }
    ASSERT_TRUE(desktop::waitUntil([&] { return between.nsecsElapsed() >= pause * 1e9; }, 60000));
    const double keys = between.nsecsElapsed() / 1e9;
    desktop::key("space");
    const std::optional<Span> silence = silenceHeard(l, from);
    ASSERT_TRUE(silence) << qPrintable(program.output());
    const std::string name = "play_after_pause_" + std::to_string(static_cast<int>(pause * 10));
    figure(name + "_keys_s", keys);
    // Within 150 ms of the pause's own length, the fades included.
    EXPECT_LT(figure(name + "_silence_s", seconds(silence->to - silence->from)), keys + 0.150);
    const size_t back = silence->to;
    EXPECT_NEAR(frequency(l.rec(), 0, {back + framesOf(0.1), back + framesOf(0.4)}), 440.0, 0.5);
    EXPECT_EQ(sinkInputs().size(), 1);
  }
  EXPECT_EQ(l.count("Sound output: "), 1) << "one output all along";
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

namespace {

// One program on a server of its own through `audio` (CANTAVO_AUDIO; none: the default),
// its server stalled around a Play in each way.
void playThroughStalls(const char* audio) {
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeLibrary(data).isEmpty());
  Scenario scenario(data, audio ? QStringLiteral("sound-server-stalls-%1").arg(audio)
                                : QStringLiteral("sound-server-stalls"));
  ASSERT_TRUE(scenario.start(3, {.audio = audio}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 1.0)) << qPrintable(program.output());

  struct Case {
    double stall;
    bool resting;
  };
  int stops = 0, plays = l.count("Playing Track");
  for (const Case c : {Case{0.5, true}, Case{1.5, true}, Case{3.0, true}, Case{0.5, false},
                       Case{1.5, false}, Case{3.0, false}}) {
    SCOPED_TRACE(testing::Message() << c.stall << (c.resting ? " s, resting" : " s, running"));
    ASSERT_TRUE(desktop::focus(w.xid()));
    const size_t from = l.rec().size() / kFrame;
    desktop::key("space");
    ASSERT_TRUE(l.logged("Stopping Track", ++stops));
    if (c.resting) {
      ASSERT_TRUE(desktop::waitUntil(
          [&] {
            const QStringList inputs = sinkInputs();
            return inputs.size() == 1 && inputs[0].contains("Corked: yes");
          },
          60000));
    }
    server.signal(SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    desktop::key("space");
    ASSERT_TRUE(l.logged("Playing Track", ++plays));
    // The window answers meanwhile.
    EXPECT_TRUE(desktop::waitForHandled(w.xid()));
    ASSERT_TRUE(desktop::waitUntil([&] { return stopped.nsecsElapsed() >= c.stall * 1e9; }, 60000));
    server.signal(SIGCONT);
    ASSERT_TRUE(silenceHeard(l, from)) << qPrintable(program.output());
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_EQ(sinkInputs().size(), 1);
    EXPECT_TRUE(program.messageBox(w.id()).isEmpty());
  }
  if (!audio) desktop::screenshotOf(w.xid(), "sound-server-stalls");
  EXPECT_TRUE(program.messageBox(w.id()).isEmpty());
  // No stream was stopped or closed as if it had started (PortAudio then joins a thread it
  // has joined already, and says so).
  EXPECT_EQ(l.count("pthread_join"), 0) << qPrintable(program.output());
  EXPECT_EQ(l.count("Sound output: "), 1) << "one output all along";

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

}  // namespace

// The sound server stopped (SIGSTOP) around a Play for 0.5, 1.5 and 3 s, its stream resting
// (corked after a pause of a few seconds) or still running (a pause of a moment), through
// the server's own protocol and through PortAudio: the window goes on, the sound comes once
// the server goes on, no message says the device stopped, and the server holds one stream of
// the program. A start through PortAudio that the stall held past its second failed the Play
// with that message, and once crashed the program.
TEST(SoundOutputDesktop, AStallOfTheServerAtAPlayIsWaitedOut) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  for (const char* audio : {static_cast<const char*>(nullptr), "portaudio"}) {
    SCOPED_TRACE(audio ? audio : "the server's own protocol");
    playThroughStalls(audio);
  }
}

// ---- Changes of the equaliser while a tone plays ----

namespace {

constexpr double kToneHz = 375.0;

// "Tone" (375 Hz on both channels), its stored equaliser cutting the 250 Hz, 500 Hz and
// 1 kHz bands.
QString makeToneLibrary(const QString& data) {
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Tone",
      {track("e1", "Tone", "bass=\"1200,1200,1200,0,0\" treble=\"0,1200,1200,1200,1200\"")});
  if (package.isEmpty()) return {};
  const QString tone = "0.5*sin(2*PI*375*t)";
  if (!makeStereo(package + "/Media/e1.wav", 120, tone, tone).isEmpty()) return {};
  if (!writeListeningPrefs(data)) return {};
  return package;
}

// Opens the popup menu that a click at `at` (a point of the sidebar) opens and chooses its
// `item`-th choosable entry (1 the first; separators are skipped) with the keyboard, after a
// screenshot. True once the menu has gone.
bool chooseFromSidebarMenu(Listening& l, QPoint at, int item, const QString& screen) {
  const QStringList before = l.program.windows();
  desktop::click(l.w.sidebar(at.x(), at.y()));
  QString popup;
  if (!desktop::waitUntil(
          [&] {
            for (const QString& id : l.program.windows())
              if (!before.contains(id)) popup = id;
            return !popup.isEmpty();
          },
          60000))
    return false;
  if (!desktop::waitForHandled(popup.toULongLong())) return false;
  desktop::screenshotOf(popup.toULongLong(), screen);
  for (int k = 0; k < item; ++k) desktop::key("Down");
  desktop::key("Return");
  return desktop::waitUntil([&] { return !l.program.windows().contains(popup); }, 60000);
}

// What one change did to the tone: the level before and after, and the largest step of the
// left channel from the last 0.1 s before the change to the end.
struct Heard {
  double before, after, step;
  size_t gaps;  // dropouts across the change, left out of `step`
};

}  // namespace

// The equaliser changed as a user changes it while a tone plays: Reset All on a track whose
// stored equaliser cuts the bands around the tone, presets chosen from the sidebar's menu
// (Mid Boost, then Mid Cut, which turns the tone down by 12 dB), and the 250 Hz band
// dragged down in a few quick moves. Each is heard with no step beyond 1.3 times the clean
// tone's own at the louder of its two levels (the sound server's resampling adds a few
// percent). The filters' coefficients switched between two samples while their state
// belonged to the old ones: a step ten times the tone's own at Mid Cut, nine times at
// Reset All, and a row of steps half as large again as the tone's as the band was dragged.
TEST(SoundOutputDesktop, EqualiserChangesWhileATonePlaysAreHeardWithoutAStep) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  ASSERT_FALSE(makeToneLibrary(data).isEmpty());
  Scenario scenario(data, "sound-equaliser-changes");
  ASSERT_TRUE(scenario.start(1, {}));
  [[maybe_unused]] auto& server = scenario.server;
  [[maybe_unused]] auto& keep = scenario.keep;
  [[maybe_unused]] auto& program = scenario.program;
  [[maybe_unused]] auto& w = scenario.w;
  [[maybe_unused]] auto& l = scenario.l;

  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(l.logged("Sound output: ", 1)) << qPrintable(program.output());
  ASSERT_TRUE(l.heard(0, 1.0)) << qPrintable(program.output());
  desktop::screenshotOf(w.xid(), "sound-equaliser-stored-cut");

  // Runs `change`, waits for the sidebar's bands to read `bands`, then for the tone's level to
  // move by more than 15 % (what the device held queued plays first) and for 0.5 s of sound
  // after that, and measures.
  const auto heardAcross = [&](const std::function<bool()>& change, const QString& bands,
                               const QString& screen) -> std::optional<Heard> {
    const size_t mark = l.rec().size() / kFrame;
    const Span before{mark - framesOf(0.1), mark};
    const double level = peak(l.rec(), 0, before);
    const QString line = "Settings sidebar: eqChanged " + bands;
    const int seen = l.count(line);
    if (!change() || !l.logged(line, seen + 1)) return std::nullopt;
    size_t moved = 0;
    if (!desktop::waitUntil(
            [&] {
              const size_t n = l.rec().size() / kFrame;
              if (std::abs(peak(l.rec(), 0, {n - framesOf(0.05), n}) - level) <= 0.15 * level)
                return false;
              moved = n;
              return true;
            },
            60000) ||
        !l.heard(moved, 0.5))
      return std::nullopt;
    desktop::screenshotOf(w.xid(), screen);
    const std::vector<float>& r = l.rec();
    const size_t end = r.size() / kFrame;
    const Span across{before.from, end};
    return Heard{level, peak(r, 0, {end - framesOf(0.1), end}), maxStepOutsideGaps(r, 0, across),
                 gapsIn(r, across).size()};
  };
  const auto check = [&](const char* what, const std::optional<Heard>& h) {
    ASSERT_TRUE(h.has_value()) << what << "\n" << qPrintable(program.output());
    const double own = sineStep(std::max(h->before, h->after), kToneHz);
    std::printf("%s: level %.4f -> %.4f, largest step %.4f (the tone's own %.4f), %zu gaps\n", what,
                h->before, h->after, h->step, own, h->gaps);
    EXPECT_GT(h->after, 0.01) << what;  // the tone still sounds
    EXPECT_LT(figure(std::string("equaliser_step_ratio_") + what, h->step / own), 1.3) << what;
  };

  const QPoint gear = settingsPaneDesign::canSettings.place.bounds.toQRect().center();
  const fw::design::Rect& presets = settingsPaneDesign::presetDropdown.place.bounds;
  const QPoint menu(presets.left + 60, presets.top + 10);
  const QString flat = "1200,1200,1200,1200,1200,1200,1200,1200,1200,1200";
  // The equaliser's menu: "Reset EQ", "Reset Balance", "Reset All".
  check("reset_all",
        heardAcross([&] { return chooseFromSidebarMenu(l, gear, 3, "sound-equaliser-menu"); }, flat,
                    "sound-equaliser-reset-all"));
  // The built-in presets follow the three rows of the menu's own commands.
  check("mid_boost",
        heardAcross(
            [&] { return chooseFromSidebarMenu(l, menu, 3 + 9, "sound-equaliser-presets"); },
            "1200,1200,1200,1450,1700,1700,1450,1200,1200,1200", "sound-equaliser-mid-boost"));
  check("mid_cut",
        heardAcross(
            [&] { return chooseFromSidebarMenu(l, menu, 3 + 11, "sound-equaliser-presets-2"); },
            "1200,1200,1200,600,0,0,600,1200,1200,1200", "sound-equaliser-mid-cut"));
  ASSERT_TRUE(
      heardAcross(
          [&] { return chooseFromSidebarMenu(l, menu, 3 + 7, "sound-equaliser-presets-3"); }, flat,
          "sound-equaliser-flat")
          .has_value());
  // The 250 Hz band (the fourth) from its middle to below its bottom, a decibel or so a move.
  const fw::design::Rect band = settingsPaneDesign::bandSlider("eqSlider3", 3).place.bounds;
  const QPoint middle(band.left + band.width / 2, band.top + band.height / 2);
  check("band_dragged_down",
        heardAcross(
            [&] {
              desktop::drag(w.sidebar(middle.x(), middle.y()),
                            w.sidebar(middle.x(), band.top + band.height + 20), 16);
              return true;
            },
            "1200,1200,1200,0,1200,1200,1200,1200,1200,1200", "sound-equaliser-band-dragged"));

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}
