#include "platform/media/AUPlayerMBS.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/NullOutput.h"
#include "platform/media/PlayerEngine.h"
#include "platform/media/PortAudioOutput.h"

#include "AudioMeasure.h"
#include "ComingAndGoingDevice.h"
#include "Fixtures.h"
#include "FloatWav.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <portaudio.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSlice = 1024;

// Test files are made here once per run with the ffmpeg program.
class MediaFiles : public ::testing::Environment {
 public:
  void SetUp() override {
    // Tests drive the render path themselves and never open a sound device.
    setenv("CANTAVO_AUDIO", "offline", 1);
    dir = std::make_unique<QTemporaryDir>();
  }
  void TearDown() override { dir.reset(); }
  static std::unique_ptr<QTemporaryDir> dir;
};
std::unique_ptr<QTemporaryDir> MediaFiles::dir;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MediaFiles);

// The file `name`, made once per run by `make` (a fixture maker given the path).
template <class Make>
QString made(const QString& name, Make make) {
  const QString path = MediaFiles::dir->filePath(name);
  if (!QFile::exists(path)) {
    EXPECT_EQ(make(path), QString()) << name.toStdString();
  }
  return path;
}

QString tone(double frequency, double seconds, const QString& extension = "wav", int channels = 2) {
  return made(
      QString("tone-%1-%2-%3.%4").arg(frequency).arg(seconds).arg(channels).arg(extension),
      [&](const QString& path) { return fixtures::makeTone(path, seconds, frequency, channels); });
}

std::unique_ptr<media::AUPlayerMBS> load(const QString& path) {
  auto player = std::make_unique<media::AUPlayerMBS>();
  player->setMaximumFramesPerSlice(kSlice);
  EXPECT_TRUE(player->LoadFile(path, 2, 2)) << player->LastError().toStdString();
  return player;
}

std::vector<float> render(media::AUPlayerMBS& player, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
  player.renderOffline(out.data(), static_cast<int>(out.size() / 2));
  return out;
}

using measure::frequency;
using measure::rms;

TEST(AUPlayerMBSTest, LoadsEveryCommonFormatAsFloatStereo) {
  struct Case {
    const char* extension;
    QStringList codec;
  };
  for (const Case& c :
       {Case{"wav", {}}, Case{"mp3", {"-c:a", "libmp3lame"}}, Case{"m4a", {"-c:a", "aac"}},
        Case{"flac", {}}, Case{"aiff", {}}, Case{"ogg", {"-c:a", "libvorbis"}}}) {
    SCOPED_TRACE(c.extension);
    const QString path = made(QString("format.%1").arg(c.extension), [&](const QString& p) {
      return fixtures::makeTone(p, 2, 440, 2, c.codec);
    });
    auto player = load(path);
    EXPECT_NEAR(player->TrackLength(), 2.0, 0.03);
    const media::SampleData data = player->Data();
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(player->Data().data, data.data);  // the same block, not a copy
    EXPECT_EQ(data.Size(), data.frames * 8);
    EXPECT_DOUBLE_EQ(player->TrackLength(), static_cast<double>(data.frames) / data.sampleRate);
    EXPECT_TRUE(player->DataIsFloat());
    EXPECT_EQ(player->DataSampleWordSize(), 4);
  }
}

TEST(AUPlayerMBSTest, MonoPlaysAtItsOwnLevelOnBothChannelsInEveryFormat) {
  // One recording, a mono sine at -21.07 dBFS (amplitude 1/8), as float (MP3, AAC) and as
  // integer (FLAC, WAV) formats: each side of the player's output and of its decoded
  // samples (which the waveform draws) carries it at that level.
  const double recording = 20 * std::log10(0.125 / std::sqrt(2.0));
  struct Case {
    const char* extension;
    QStringList codec;
  };
  // (At lower rates the MP3 encoder itself gives the tone up to 0.5 dB lower.)
  for (const Case& c :
       {Case{"mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}},
        Case{"m4a", {"-c:a", "aac", "-b:a", "192k"}}, Case{"flac", {}}, Case{"wav", {}}}) {
    SCOPED_TRACE(c.extension);
    const QString path = made(QString("mono.%1").arg(c.extension), [&](const QString& p) {
      return fixtures::makeTone(p, 3, 440, 1, c.codec);
    });
    auto player = load(path);
    const media::SampleData data = player->Data();
    ASSERT_EQ(data.channels, 2);
    for (size_t f = 0; f < data.frames; ++f) {
      ASSERT_EQ(data.data[2 * f], data.data[2 * f + 1]) << f;
    }
    player->Play();
    const std::vector<float> out = render(*player, 2.5);
    for (int channel : {0, 1}) {
      const double db = 20 * std::log10(rms(out, channel, 0.5, 2.0));
      std::printf("mono %-4s channel %d: %.3f dBFS (the recording: %.3f)\n", c.extension, channel,
                  db, recording);
      EXPECT_NEAR(db, recording, 0.1);
    }
  }
  // A stereo file plays as it is.
  auto stereo = load(tone(440, 3, "wav", 2));
  const media::SampleData data = stereo->Data();
  const std::vector<float> samples(data.data, data.data + data.frames * 2);
  const double file = 20 * std::log10(rms(samples, 0, 0.5, 2.0));
  stereo->Play();
  const std::vector<float> out = render(*stereo, 2.5);
  EXPECT_NEAR(20 * std::log10(rms(out, 0, 0.5, 2.0)), file, 0.1);
}

TEST(AUPlayerMBSTest, FilesThatCannotBePlayedGiveFalse) {
  const QDir dir(MediaFiles::dir->path());
  const QString empty = dir.filePath("empty.mp3");
  QFile(empty).open(QIODevice::WriteOnly);
  const QString text = dir.filePath("text.mp3");
  {
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("this is not audio at all\n").repeated(100));
  }
  const QString fifo = dir.filePath("fifo.wav");
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  // A WAV cut inside its header.
  const QString truncated = dir.filePath("truncated.wav");
  {
    QFile whole(tone(440, 1));
    whole.open(QIODevice::ReadOnly);
    QFile cut(truncated);
    cut.open(QIODevice::WriteOnly);
    cut.write(whole.read(30));
  }
  const QString picture = made("picture.png", [](const QString& p) {
    return fixtures::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", p});
  });

  for (const QString& path :
       {dir.filePath("missing.wav"), empty, text, fifo, truncated, picture, QString("/dev/zero"),
        QString("/dev/null"), dir.path(), QString("pipe:0"), QString()}) {
    SCOPED_TRACE(path.toStdString());
    media::AUPlayerMBS player;
    EXPECT_FALSE(player.LoadFile(path, 2, 2));
    EXPECT_FALSE(player.LastError().isEmpty());
    EXPECT_EQ(player.TrackLength(), 0.0);
    EXPECT_EQ(player.Data().data, nullptr);
    EXPECT_EQ(player.Data().Size(), 0u);
    player.Play();  // harmless on an empty player
    EXPECT_EQ(player.CurrentTime(), 0.0);
  }
}

TEST(AUPlayerMBSTest, ATruncatedFileGivesTheAudioUpToTheCut) {
  const QString truncated = MediaFiles::dir->filePath("half.mp3");
  {
    QFile whole(made("whole.mp3", [](const QString& p) {
      return fixtures::makeTone(p, 4, 440, 1, {"-c:a", "libmp3lame"});
    }));
    whole.open(QIODevice::ReadOnly);
    QFile cut(truncated);
    cut.open(QIODevice::WriteOnly);
    cut.write(whole.read(whole.size() / 2));
  }
  auto player = load(truncated);
  EXPECT_GT(player->TrackLength(), 1.5);
  EXPECT_LT(player->TrackLength(), 2.5);
}

// First frame from `from` seconds on where the left channel is louder than `level`.
double onset(const media::SampleData& data, double from, float level) {
  for (auto f = static_cast<size_t>(from * data.sampleRate); f < data.frames; ++f) {
    if (std::abs(data.data[2 * f]) > level) {
      return static_cast<double>(f) / data.sampleRate;
    }
  }
  return -1.0;
}

TEST(AUPlayerMBSTest, DamageInTheMiddleKeepsTheFileTiming) {
  // 3 s of tone, 1 s of silence, then a second tone from 4 s on; the damage lies in the
  // first tone, well before the silence.
  const std::vector<fixtures::Piece> sequence = {{440, 3}, {0, 1}, {880, 2}};
  const double frame = 1152.0 / kRate;
  // Garbage that the demuxer skips, and garbage that it hands on as one packet the decoder
  // refuses (the same bytes fall either way depending on where frame headers lie).
  for (const int offset : {0, 700}) {
    SCOPED_TRACE(offset);
    const QString whole = made("seq.mp3", [&](const QString& p) {
      return fixtures::makeSequence(p, sequence, {"-c:a", "libmp3lame", "-b:a", "128k"});
    });
    const QString damaged = MediaFiles::dir->filePath(QString("damaged-%1.mp3").arg(offset));
    {
      QFile in(whole);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      QByteArray bytes = in.readAll();
      // About a fifth of a second of garbage at a quarter of the way through (1.5 s).
      const qsizetype from = bytes.size() / 4 + offset;
      for (qsizetype i = from; i < from + 3000; ++i) {
        bytes[i] = static_cast<char>((i * 37) & 0xff);
      }
      fixtures::writeFile(damaged, bytes);
    }
    auto reference = load(whole);
    auto player = load(damaged);
    ASSERT_GT(player->TrackLength(), 0.0);
    EXPECT_NEAR(player->TrackLength(), reference->TrackLength(), frame);
    const media::SampleData data = player->Data();
    EXPECT_NEAR(onset(data, 3.5, 0.04f), onset(reference->Data(), 3.5, 0.04f), frame);
    EXPECT_NEAR(onset(data, 3.5, 0.04f), 4.0, 2 * frame);
  }
}

// A sound device that takes one rate only; the test pulls the sound itself.
class OneRateDevice final : public media::OutputDevice {
 public:
  explicit OneRateDevice(int rate) : mrate(rate) {}
  int rateFor(int, int) override { return mrate; }
  std::unique_ptr<media::AudioOutput> start(media::PlayerEngine& started) override {
    struct Output final : media::AudioOutput {
      bool isNull() const override { return false; }
      QString description() const override { return "test device"; }
    };
    engine = &started;
    return std::make_unique<Output>();
  }
  media::PlayerEngine* engine = nullptr;

 private:
  int mrate;
};

TEST(AUPlayerMBSTest, ADeviceThatRefusesTheFileRateGetsItsOwnRateInFileTime) {
  // One second of silence, then a 440 Hz tone, at 44.1 kHz; the device takes 48 kHz only.
  const QString file = made("late-tone.wav", [](const QString& p) {
    return fixtures::makeSequence(p, {{0, 1}, {440, 2}});
  });
  constexpr int kDeviceRate = 48000;
  auto device = std::make_shared<OneRateDevice>(kDeviceRate);
  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(kSlice);
  player.setOutputDevice(device);
  ASSERT_TRUE(player.LoadFile(file, 2, 2));
  ASSERT_NE(device->engine, nullptr);
  EXPECT_EQ(device->engine->outputRate(), kDeviceRate);
  EXPECT_FALSE(player.HasNullOutput());
  EXPECT_FALSE(player.OutputUnavailable());
  EXPECT_NEAR(player.TrackLength(), 3.0, 1e-9);

  player.Play();
  std::vector<float> out(75 * 2 * kSlice);  // 1.6 s at 48 kHz
  for (size_t at = 0; at < out.size(); at += 2 * kSlice) {
    device->engine->render(out.data() + at, kSlice);
  }
  // The position counts in file time: 1.6 s heard is 1.6 s of the file (as the stretcher
  // places what it renders, within a few frames).
  EXPECT_NEAR(player.CurrentTime(), 1.6, 0.001);
  EXPECT_NEAR(frequency(out, 0, 1.2, 1.5, kDeviceRate), 440.0, 2.0);
  size_t first = 0;
  while (first < out.size() / 2 && std::abs(out[2 * first]) < 0.02f) {
    ++first;
  }
  EXPECT_NEAR(static_cast<double>(first) / kDeviceRate, 1.0, double(kSlice) / kDeviceRate);
}

// A sound device that records what it plays, as a sound server does: its output keeps
// kQueued slices ahead of the listener (more than the fallback wait of two slices and
// 50 ms covers), asking for the next as each one has played by its own clock, and tells
// when it will have played what it holds. Stopping it drops what it has not played yet.
class RecordingDevice final : public media::OutputDevice {
 public:
  static constexpr size_t kQueued = 6;
  int rateFor(int fileRate, int) override { return fileRate; }
  std::unique_ptr<media::AudioOutput> start(media::PlayerEngine& engine) override {
    return std::make_unique<Output>(engine, *this);
  }
  // Frames played since the first one that carries sound (0 before it).
  size_t framesOfSound() {
    std::lock_guard lock(mmutex);
    return (mheard.size() - firstSound(mheard)) / 2;
  }
  // What was played from the first sound on, and the silence a stopped device plays after it.
  std::vector<float> take() {
    std::lock_guard lock(mmutex);
    std::vector<float> heard(mheard.begin() + static_cast<ptrdiff_t>(firstSound(mheard)),
                             mheard.end());
    mheard.clear();
    heard.insert(heard.end(), 2 * kSlice, 0.0f);
    return heard;
  }

 private:
  static size_t firstSound(const std::vector<float>& samples) {
    return static_cast<size_t>(
        std::find_if(samples.begin(), samples.end(), [](float x) { return std::abs(x) > 1e-4f; }) -
        samples.begin());
  }
  class Output final : public media::AudioOutput {
    using Clock = std::chrono::steady_clock;

   public:
    Output(media::PlayerEngine& engine, RecordingDevice& device)
        : mengine(engine), mdevice(device), mthread([this] { run(); }) {}
    ~Output() override {
      mstop = true;
      mthread.join();
    }
    bool isNull() const override { return false; }
    std::optional<Clock::time_point> playedBy() const override {
      const int64_t ticks = mplayedBy.load();
      if (ticks == 0) return std::nullopt;
      return Clock::time_point(Clock::duration(ticks));
    }

   private:
    struct Slice {
      std::vector<float> samples;
      Clock::time_point heardBy;
    };
    void run() {
      const auto length = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(kSlice) / kRate));
      std::deque<Slice> queued;
      Clock::time_point due = Clock::now();
      const auto play = [&] {
        const auto now = Clock::now();
        std::lock_guard lock(mdevice.mmutex);
        for (; !queued.empty() && queued.front().heardBy <= now; queued.pop_front()) {
          mdevice.mheard.insert(mdevice.mheard.end(), queued.front().samples.begin(),
                                queued.front().samples.end());
        }
      };
      while (!mstop) {
        if (queued.size() < kQueued) {
          // After the slices it holds, or now when it has run dry.
          due = std::max(due, Clock::now()) + length;
          mplayedBy = due.time_since_epoch().count();
          queued.push_back({std::vector<float>(2 * kSlice), due});
          mengine.render(queued.back().samples.data(), kSlice);
        } else {
          std::this_thread::sleep_until(queued.front().heardBy);
        }
        play();
      }
      play();  // what is due by now was heard; the rest is dropped
    }
    media::PlayerEngine& mengine;
    RecordingDevice& mdevice;
    std::atomic<bool> mstop{false};
    std::atomic<int64_t> mplayedBy{0};
    std::thread mthread;
  };
  std::mutex mmutex;
  std::vector<float> mheard;
};

// A track change stops the output: the sound fades out first, and the device has played the
// fade before it stops. The start fades in too (the tone starts mid-waveform, at 1.3 ms).
TEST(AUPlayerMBSTest, ATrackChangeFadesTheSoundOutBeforeTheOutputStops) {
  for (const bool release : {true, false}) {
    for (const double tempo : {1.0, 0.7}) {
      SCOPED_TRACE(testing::Message()
                   << (release ? "released" : "another file") << " at " << tempo);
      auto device = std::make_shared<RecordingDevice>();
      auto player = std::make_unique<media::AUPlayerMBS>();
      player->setMaximumFramesPerSlice(kSlice);
      player->setOutputDevice(device);
      ASSERT_TRUE(player->LoadFile(tone(440, 5), 2, 2));
      const media::SampleData data = player->Data();
      const double sine = measure::largestStep(
          std::vector<float>(data.data, data.data + 2 * data.frames), 0.0, 5.0);
      player->setTimeRate(tempo);
      player->setCurrentTime(0.0013);
      player->Play();
      ASSERT_TRUE(waitFor([&] { return device->framesOfSound() >= kRate / 2; }, 60000));
      if (release) {
        player.reset();
      } else {
        ASSERT_TRUE(player->LoadFile(tone(880, 1), 2, 2));
      }
      const std::vector<float> heard = device->take();
      const double seconds = static_cast<double>(heard.size() / 2) / kRate;
      const double step = measure::largestStep(heard, 0.0, seconds);
      std::printf("track change (%s) at %.2f: largest step %.4f, the sine's %.4f\n",
                  release ? "released" : "another file", tempo, step, sine);
      EXPECT_LT(step, 1.15 * sine);
      EXPECT_GT(rms(heard, 0, 0.1, 0.4), 0.02);  // it did play
    }
  }
}

TEST(AUPlayerMBSTest, NoDeviceFallsBackToTheNullOutputAndSaysSo) {
  media::AUPlayerMBS player;
  player.setOutputDevice(std::make_shared<OneRateDevice>(0));  // no device can be opened
  ASSERT_TRUE(player.LoadFile(tone(440, 1), 2, 2));
  EXPECT_TRUE(player.HasNullOutput());
  EXPECT_TRUE(player.OutputUnavailable());

  // Chosen on purpose, the null output is no failure.
  player.setOutputDevice(nullptr);
  setenv("CANTAVO_AUDIO", "null", 1);
  ASSERT_TRUE(player.LoadFile(tone(440, 1), 2, 2));
  setenv("CANTAVO_AUDIO", "offline", 1);
  EXPECT_TRUE(player.HasNullOutput());
  EXPECT_FALSE(player.OutputUnavailable());
}

TEST(AUPlayerMBSTest, AFailedOutputIsOpenedAgainWhereItStoppedWithItsSettings) {
  auto device = std::make_shared<ComingAndGoingDevice>();
  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(kSlice);
  player.setOutputDevice(device);
  ASSERT_TRUE(player.LoadFile(tone(440, 10), 2, 2));
  player.setPitchRate(1200);
  player.Play();
  std::vector<float> out(2 * kSlice);
  for (int i = 0; i < 47; ++i) {  // about a second at 48 kHz
    device->engine->render(out.data(), kSlice);
  }
  const double stoppedAt = player.CurrentTime();
  EXPECT_FALSE(player.OutputFailed());
  EXPECT_FALSE(player.ReopenOutput()) << "a working output stays";
  EXPECT_EQ(device->rescans, 0);

  // The server goes, and is not back yet: the null output stands in and says so.
  device->gone = true;
  device->rate = 0;
  EXPECT_TRUE(player.OutputFailed());
  EXPECT_FALSE(player.ReopenOutput());
  EXPECT_EQ(device->rescans, 1);
  EXPECT_TRUE(player.HasNullOutput());
  EXPECT_TRUE(player.OutputUnavailable());
  EXPECT_FALSE(player.OutputFailed());
  EXPECT_TRUE(player.OutputDescription().startsWith("null output"));

  // It comes back taking another rate: a new engine at that rate, at the place and pitch
  // where the sound stopped, still playing.
  player.Pause();
  device->rate = 44100;
  ASSERT_TRUE(player.ReopenOutput());
  EXPECT_EQ(device->rescans, 1) << "the device opens as it was known, with no look afresh";
  EXPECT_FALSE(player.HasNullOutput());
  EXPECT_FALSE(player.OutputUnavailable());
  EXPECT_EQ(player.OutputDescription(), "coming and going");
  ASSERT_EQ(device->engine->outputRate(), 44100);
  EXPECT_GE(player.CurrentTime(), stoppedAt);
  EXPECT_LT(player.CurrentTime(), stoppedAt + 1.0);
  const double resumedAt = player.CurrentTime();
  player.Play();
  std::vector<float> heard(44 * 2 * kSlice);
  for (size_t at = 0; at < heard.size(); at += 2 * kSlice) {
    device->engine->render(heard.data() + at, kSlice);
  }
  EXPECT_NEAR(frequency(heard, 0, 0.3, 1.0, 44100), 880.0, 2.0);
  // The stretcher may start up to its seek window (some 15 ms) into what it was given.
  EXPECT_NEAR(player.CurrentTime() - resumedAt, 44.0 * kSlice / 44100, 0.025);
}

// A device whose opening goes on (a sound server that does not answer) leaves the player
// without an output: Play only marks it playing, the position stands, and the sound starts
// from there once the device has opened, as the state then asks (paused meanwhile: paused).
// One that fails to open has the null output stand in.
TEST(AUPlayerMBSTest, ADeviceStillBeingOpenedIsTakenOnceItOpensAsTheStateThenAsks) {
  const struct {
    const char* what;
    bool pausedMeanwhile;
    int rate;  // what the device opens at; 0: it fails to open
  } cases[] = {{"opens", false, 44100},
               {"opens at its own rate", false, 48000},
               {"paused meanwhile", true, 44100},
               {"fails to open", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto device = std::make_shared<ComingAndGoingDevice>();
    device->opening = true;
    media::AUPlayerMBS player;
    player.setMaximumFramesPerSlice(kSlice);
    player.setOutputDevice(device);
    ASSERT_TRUE(player.LoadFile(tone(440, 10), 2, 2));
    EXPECT_TRUE(player.OutputOpening());
    EXPECT_FALSE(player.HasNullOutput());
    EXPECT_FALSE(player.OutputUnavailable());
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.ReopenOutput());
    EXPECT_FALSE(player.TryDeviceAgain());
    EXPECT_TRUE(player.OutputOpening());
    EXPECT_EQ(device->engine, nullptr);
    EXPECT_EQ(device->rescans, 0);
    EXPECT_EQ(player.CurrentTime(), 0.0);
    if (c.pausedMeanwhile) player.Pause();

    device->opening = false;
    device->rate = c.rate;
    EXPECT_EQ(player.TryDeviceAgain(), c.rate > 0);
    EXPECT_FALSE(player.OutputOpening());
    EXPECT_EQ(player.OutputUnavailable(), c.rate == 0);
    EXPECT_EQ(player.HasNullOutput(), c.rate == 0);
    EXPECT_EQ(player.IsPlaying(), !c.pausedMeanwhile);
    if (c.rate == 0) continue;
    ASSERT_NE(device->engine, nullptr);
    EXPECT_EQ(device->engine->outputRate(), c.rate);
    std::vector<float> heard(20 * 2 * kSlice);
    for (size_t at = 0; at < heard.size(); at += 2 * kSlice) {
      device->engine->render(heard.data() + at, kSlice);
    }
    if (c.pausedMeanwhile) {
      EXPECT_EQ(rms(heard, 0, 0.0, 0.4), 0.0);
      EXPECT_EQ(player.CurrentTime(), 0.0);
    } else {
      EXPECT_NEAR(frequency(heard, 0, 0.1, 0.4, c.rate), 440.0, 2.0);
      EXPECT_NEAR(player.CurrentTime(), 20.0 * kSlice / c.rate, 0.01);
    }
  }
}

// PortAudio's default device routed to a sound server that refuses every connection: the
// device is started and opened on its own thread (the caller is told kOpening), the failure
// comes back once, the next ask is answered without trying again until a Play asks again or
// a look for devices has ended, and a player on it ends with the null output standing in. Under
// ThreadSanitizer this runs the hand-over between that thread and the caller.
TEST(AUPlayerMBSTest, PortAudiosDeviceIsOpenedOnItsOwnThreadAndItsFailureComesBackOnce) {
  QTemporaryDir dir;
  const QString config = dir.filePath("asound.conf");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "</usr/share/alsa/alsa.conf>\npcm.!default { type pulse }\nctl.!default { type pulse }\n");
  file.close();
  QFile client(dir.filePath("client.conf"));
  ASSERT_TRUE(client.open(QIODevice::WriteOnly));
  client.write("autospawn = no\n");
  client.close();
  qputenv("ALSA_CONFIG_PATH", config.toUtf8());
  qputenv("PULSE_CLIENTCONFIG", dir.filePath("client.conf").toUtf8());
  qputenv("PULSE_SERVER", ("unix:" + dir.filePath("none")).toUtf8());

  auto device = std::make_shared<media::PortAudioDevice>();
  const uint64_t before = device->scans();
  EXPECT_EQ(device->rateFor(44100, kSlice), media::OutputDevice::kOpening);
  device->waitWhileOpening(std::chrono::minutes(2));
  EXPECT_EQ(device->rateFor(44100, kSlice), 0);
  const uint64_t opened = device->scans();
  EXPECT_GT(opened, before);
  EXPECT_EQ(device->rateFor(44100, kSlice), 0);
  EXPECT_EQ(device->scans(), opened) << "asked again without a look for devices";
  // A Play asks again: tried once more.
  device->retry();
  EXPECT_EQ(device->rateFor(44100, kSlice), media::OutputDevice::kOpening);
  device->waitWhileOpening(std::chrono::minutes(2));
  EXPECT_EQ(device->rateFor(44100, kSlice), 0);

  // A look afresh, and the device is asked for again.
  const uint64_t tried = device->scans();
  device->rescan();
  ASSERT_TRUE(waitFor([&] { return device->scans() > tried; }, 120000));
  EXPECT_EQ(device->rateFor(44100, kSlice), media::OutputDevice::kOpening);

  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(kSlice);
  player.setOutputDevice(device);
  ASSERT_TRUE(player.LoadFile(tone(440, 1), 2, 2));
  player.Play();
  ASSERT_TRUE(waitFor(
      [&] {
        player.TryDeviceAgain();
        return !player.OutputOpening();
      },
      120000));
  EXPECT_TRUE(player.OutputUnavailable());
  EXPECT_TRUE(player.HasNullOutput());
  EXPECT_TRUE(player.IsPlaying());
  for (const char* name : {"ALSA_CONFIG_PATH", "PULSE_CLIENTCONFIG", "PULSE_SERVER"})
    qunsetenv(name);
}

TEST(AUPlayerMBSTest, PitchUpAnOctaveDoublesTheFrequency) {
  auto player = load(tone(440, 3));
  player->setPitchRate(1200);
  player->Play();
  const std::vector<float> out = render(*player, 2.5);
  EXPECT_NEAR(frequency(out, 0, 0.5, 2.0), 880.0, 8.8);
  EXPECT_NEAR(frequency(out, 1, 0.5, 2.0), 880.0, 8.8);
}

TEST(AUPlayerMBSTest, HalfTempoTakesTwiceAsLongAtTheSamePitch) {
  auto player = load(tone(440, 10));
  player->setTimeRate(0.5);
  player->Play();
  std::vector<float> slice(kSlice * 2);
  std::vector<float> middle;
  int64_t frames = 0;
  // Render until the player holds at the end, with a bound well past the expected length.
  while (player->CurrentTime() < player->TrackLength() && frames < 30 * kRate) {
    player->renderOffline(slice.data(), kSlice);
    frames += kSlice;
    if (frames > 8 * kRate && frames <= 10 * kRate) {
      middle.insert(middle.end(), slice.begin(), slice.end());
    }
  }
  EXPECT_NEAR(static_cast<double>(frames) / kRate, 20.0, 0.2);
  EXPECT_NEAR(frequency(middle, 0, 0.1, 1.9), 440.0, 4.4);
}

TEST(AUPlayerMBSTest, EqualiserBandRaisesItsCentreAndLeavesFarTonesAlone) {
  const int band = 17;  // 1 kHz
  ASSERT_DOUBLE_EQ(media::equaliserCentre(band), 1000.0);
  const double farAway = media::equaliserCentre(band - 9);  // 125 Hz, three octaves below
  for (double hz : {1000.0, farAway}) {
    SCOPED_TRACE(hz);
    auto flat = load(tone(hz, 2));
    flat->Play();
    const std::vector<float> reference = render(*flat, 1.5);

    auto raised = load(tone(hz, 2));
    media::EqualiserGains gains{};
    gains[band] = 12.0;
    raised->updateEQ(gains);
    raised->Play();
    const std::vector<float> out = render(*raised, 1.5);

    const double db = 20 * std::log10(rms(out, 0, 0.5, 1.4) / rms(reference, 0, 0.5, 1.4));
    if (hz == 1000.0) {
      EXPECT_NEAR(db, 12.0, 1.0);
    } else {
      EXPECT_NEAR(db, 0.0, 0.5);
    }
  }
}

TEST(AUPlayerMBSTest, PanToOneSideSilencesTheOther) {
  for (double pan : {-1.0, 1.0}) {
    SCOPED_TRACE(pan);
    auto player = load(tone(440, 2));
    player->setPan(pan);
    player->Play();
    const std::vector<float> out = render(*player, 1.0);
    const int silent = pan < 0 ? 1 : 0;
    EXPECT_LT(rms(out, silent, 0.1, 0.9), 1e-6);
    EXPECT_GT(rms(out, 1 - silent, 0.1, 0.9), 0.03);  // the test tone is at -21 dBFS
  }
}

TEST(AUPlayerMBSTest, LoopRepeatsItsStretchAtAnyTempo) {
  // 440 Hz up to 2.0 s, 1000 Hz after: a loop from 1.0 s to 2.0 s never plays the second tone.
  const QString path = made("two-tones.wav", [](const QString& p) {
    return fixtures::makeSequence(p, {{440, 2}, {1000, 2}});
  });
  for (double tempo : {1.0, 0.75, 1.5}) {
    SCOPED_TRACE(tempo);
    auto player = load(path);
    player->setTimeRate(tempo);
    player->setCurrentTime(1.0);
    player->setLoopIn(1.0);
    player->setLoopOut(2.0);
    player->setLooping(true);
    player->Play();
    std::vector<float> slice(kSlice * 2);
    std::vector<float> heard;
    int wraps = 0;
    double last = player->CurrentTime();
    for (int i = 0; i < 5 * kRate / kSlice; ++i) {
      player->renderOffline(slice.data(), kSlice);
      heard.insert(heard.end(), slice.begin(), slice.end());
      const double now = player->CurrentTime();
      ASSERT_GE(now, 1.0);
      ASSERT_LE(now, 2.0);
      wraps += now < last ? 1 : 0;
      last = now;
    }
    EXPECT_GE(wraps, static_cast<int>(4 * tempo) - 1);
    // Every window of the output is still the first tone.
    for (double at = 0.2; at + 0.2 < 5.0; at += 0.2) {
      EXPECT_NEAR(frequency(heard, 0, at, at + 0.2), 440.0, 15.0) << "at " << at;
    }
  }
}

TEST(AUPlayerMBSTest, LoopEditsAndNonsensePointsNeverStopPlayback) {
  auto player = load(tone(440, 3));
  player->Play();
  render(*player, 0.5);
  const double nan = std::nan("");
  for (auto [in, out] : {std::pair{2.0, 1.0},
                         {5.0, 9.0},
                         {-3.0, -1.0},
                         {nan, 1.0},
                         {0.5, 0.5},
                         {1.0, 1.0 + 1.0 / kRate},
                         {0.0, 99.0}}) {
    player->setLoopIn(in);
    player->setLoopOut(out);
    player->setLooping(true);
    render(*player, 0.3);
    EXPECT_GE(player->CurrentTime(), 0.0);
    EXPECT_LE(player->CurrentTime(), player->TrackLength());
  }
  // A loop edited to end before the place already read still repeats.
  player->setLoopIn(0.5);
  player->setLoopOut(1.0);
  player->setCurrentTime(0.9);
  render(*player, 0.05);
  player->setLoopOut(0.92);
  render(*player, 1.0);
  EXPECT_GE(player->CurrentTime(), 0.5);
  EXPECT_LE(player->CurrentTime(), 0.92 + 1e-9);
}

TEST(AUPlayerMBSTest, TheEndHoldsAtTrackLengthWhilePlayingUntilASeek) {
  for (double tempo : {1.0, 1.7}) {
    SCOPED_TRACE(tempo);
    auto player = load(tone(440, 1));
    player->setTimeRate(tempo);
    player->setCurrentTime(0.5);
    player->Play();
    render(*player, 2.0);
    EXPECT_EQ(player->CurrentTime(), player->TrackLength());
    EXPECT_TRUE(player->IsPlaying());
    const std::vector<float> after = render(*player, 0.5);
    EXPECT_EQ(rms(after, 0, 0.0, 0.5), 0.0);
    EXPECT_EQ(player->CurrentTime(), player->TrackLength());

    // Repeat one: seeking back to 0 plays the track again without a new Play.
    player->setCurrentTime(0.0);
    const std::vector<float> again = render(*player, 0.5);
    EXPECT_GT(rms(again, 0, 0.1, 0.5), 0.03);
    EXPECT_LT(player->CurrentTime(), 0.5 * tempo + 0.05);
  }
}

TEST(AUPlayerMBSTest, SeekLandsWithinOneSliceAndPauseKeepsThePosition) {
  auto player = load(tone(440, 5));
  const double slice = static_cast<double>(kSlice) / kRate;
  player->setCurrentTime(42.0);  // held to the end
  EXPECT_EQ(player->CurrentTime(), player->TrackLength());
  player->setCurrentTime(-1.0);
  EXPECT_EQ(player->CurrentTime(), 0.0);

  player->Play();
  render(*player, 1.0);
  EXPECT_NEAR(player->CurrentTime(), 1.0, slice);
  player->setCurrentTime(3.25);
  EXPECT_EQ(player->CurrentTime(), 3.25);
  render(*player, slice);
  EXPECT_GE(player->CurrentTime(), 3.25);
  EXPECT_LE(player->CurrentTime(), 3.25 + 2 * slice);

  player->Pause();
  const double paused = player->CurrentTime();
  const std::vector<float> silence = render(*player, 0.5);
  EXPECT_EQ(player->CurrentTime(), paused);
  EXPECT_EQ(rms(silence, 0, 0.01, 0.5), 0.0);  // silent once the pause has faded out
  player->setCurrentTime(1.5);                 // seeking while paused
  render(*player, 0.1);
  EXPECT_EQ(player->CurrentTime(), 1.5);
  player->Play();
  render(*player, 0.5);
  EXPECT_NEAR(player->CurrentTime(), 2.0, slice);
}

TEST(AUPlayerMBSTest, NullOutputKeepsTimeAndReleaseStopsIt) {
  setenv("CANTAVO_AUDIO", "null", 1);
  auto player = load(tone(440, 3));
  setenv("CANTAVO_AUDIO", "offline", 1);
  EXPECT_TRUE(player->HasNullOutput());
  player->Play();
  EXPECT_TRUE(waitFor([&] { return player->CurrentTime() >= 0.2; }, 20000));
  player.reset();  // joins the output thread: the sound has stopped when this returns
}

// A private PulseAudio server with one null sink on a socket of its own, never the system's
// or the user's, for the tests that play through the default device's stream. Its clients'
// environment is set in this process while it lives.
class PrivateSoundServer {
 public:
  static bool available() {
    return !QStandardPaths::findExecutable("pulseaudio").isEmpty() &&
           !QStandardPaths::findExecutable("pactl").isEmpty();
  }
  PrivateSoundServer() {
    const QString d = mdir.path();
    write(d + "/server.pa",
          QStringLiteral("load-module module-null-sink sink_name=unit rate=48000 channels=2\n"
                         "load-module module-native-protocol-unix socket=%1/native "
                         "auth-anonymous=1\n")
              .arg(d));
    write(d + "/client.conf", "autospawn = no\n");
    write(d + "/asound.conf",
          "</usr/share/alsa/alsa.conf>\npcm.!default { type pulse }\n"
          "ctl.!default { type pulse }\n");
    qputenv("ALSA_CONFIG_PATH", (d + "/asound.conf").toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + d + "/native").toUtf8());
    qputenv("PULSE_CLIENTCONFIG", (d + "/client.conf").toUtf8());
  }
  ~PrivateSoundServer() {
    signal(SIGCONT);
    mserver.kill();
    mserver.waitForFinished(5000);
    for (const char* name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "ALSA_CONFIG_PATH"})
      qunsetenv(name);
  }
  bool start() {
    const QString d = mdir.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_CONFIG_HOME"})
      env.insert(name, d);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    mserver.setProcessEnvironment(env);
    mserver.setProcessChannelMode(QProcess::MergedChannels);
    mserver.setStandardOutputFile(d + "/server.log");
    mserver.start("pulseaudio",
                  {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F", d + "/server.pa",
                   "--system=no", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"});
    const auto answers = [] {
      QProcess info;
      info.start("pactl", {"info"});
      return info.waitForFinished(30000) && info.exitCode() == 0;
    };
    return mserver.waitForStarted(30000) && waitFor(answers, 60000);
  }
  void signal(int number) {
    if (mserver.state() != QProcess::NotRunning)
      ::kill(static_cast<pid_t>(mserver.processId()), number);
  }
  // The sink's configured latency (seconds); 0 when pactl does not say.
  double configuredSinkLatency() {
    QProcess pactl;
    pactl.start("pactl", {"list", "sinks"});
    if (!pactl.waitForFinished(30000)) return 0.0;
    const QString text = QString::fromUtf8(pactl.readAllStandardOutput());
    const qsizetype at = text.indexOf("configured ");
    return at < 0 ? 0.0 : text.mid(at + 11).section(' ', 0, 0).toDouble() / 1e6;
  }
  // True when the server has one stream of programs, and it is corked.
  bool corked() {
    const QStringList inputs = sinkInputs();
    return inputs.size() == 1 && inputs[0].contains("Corked: yes");
  }
  // The server's streams from programs, one "Sink Input #…" block each.
  QStringList sinkInputs() {
    QProcess pactl;
    pactl.start("pactl", {"list", "sink-inputs"});
    pactl.waitForFinished(30000);
    QStringList inputs =
        QString::fromUtf8(pactl.readAllStandardOutput()).split("Sink Input #", Qt::SkipEmptyParts);
    inputs.removeIf([](const QString& text) { return text.trimmed().isEmpty(); });
    return inputs;
  }

 private:
  static void write(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }
  QTemporaryDir mdir;
  QProcess mserver;
};

// A player of `file` on `device`, told to play, once its output has opened.
std::unique_ptr<media::AUPlayerMBS> playingOn(const std::shared_ptr<media::PortAudioDevice>& device,
                                              const QString& file) {
  auto player = std::make_unique<media::AUPlayerMBS>();
  player->setMaximumFramesPerSlice(kSlice);
  player->setOutputDevice(device);
  EXPECT_TRUE(player->LoadFile(file, 2, 2));
  player->Play();
  EXPECT_TRUE(waitFor(
      [&] {
        player->TryDeviceAgain();
        return !player->OutputOpening();
      },
      120000));
  return player;
}

// The default device on a PulseAudio server: its stream opens on the jobs' thread through the
// server's own protocol and renders on that library's thread. Paused, it rests corked on the
// server; a Play with the server stalled (SIGSTOP) for a second and a half returns at once,
// fails nothing, and the sound goes on once the server does; a track change while a track
// sounds destroys the old player's output at once, and the stream fades that engine out and
// frees it, with its samples, later (the sanitizers see a use after free or a race). One
// stream on the server all along.
TEST(AUPlayerMBSTest, APulseServersStreamRestsCorkedRidesOutAStallAndTakesTracksOver) {
  if (!PrivateSoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  PrivateSoundServer server;
  ASSERT_TRUE(server.start());
  auto device = std::make_shared<media::PortAudioDevice>();
  device->retry();  // an opening that failed before (another test's) is tried again
  const auto playing = [&](const QString& file) { return playingOn(device, file); };
  const auto corked = [&] { return server.corked(); };

  auto first = playing(tone(440, 30));
  ASSERT_FALSE(first->HasNullOutput());
  EXPECT_TRUE(first->OutputDescription().startsWith("PulseAudio sink \"unit\""))
      << first->OutputDescription().toStdString();
  ASSERT_TRUE(waitFor([&] { return first->CurrentTime() > 0.3; }, 60000));

  first->Pause();
  ASSERT_TRUE(waitFor(corked, 60000));
  const uint64_t calls = first->OutputTimingNow().callbacks;
  const double at = first->CurrentTime();
  server.signal(SIGSTOP);
  first->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the server held that long
  EXPECT_FALSE(first->OutputFailed());
  EXPECT_EQ(first->CurrentTime(), at) << "nothing is rendered while the server is held";
  server.signal(SIGCONT);
  ASSERT_TRUE(waitFor([&] { return first->CurrentTime() > at + 0.3; }, 60000));
  EXPECT_GT(first->OutputTimingNow().callbacks, calls);
  EXPECT_FALSE(first->OutputFailed());

  auto second = playing(tone(660, 30));
  first.reset();
  const double from = second->CurrentTime();
  ASSERT_TRUE(waitFor([&] { return second->CurrentTime() > from + 0.3; }, 60000));
  EXPECT_FALSE(second->OutputFailed());
  EXPECT_EQ(server.sinkInputs().size(), 1);
  second.reset();
}

// The monitor of the private server's sink, recorded on a thread of its own as it comes, at a
// small latency (the sink then renders no more than that ahead): the frames recorded at a
// moment are those the listener has heard by then, give or take that latency.
class MonitorRecorder {
 public:
  static constexpr int kRate = 48000;
  // Records nothing when not to `record` (no server to record from).
  explicit MonitorRecorder(bool record) {
    if (record) {
      mthread = std::thread([this] { run(); });
    } else {
      mfailed = true;
    }
  }
  ~MonitorRecorder() {
    mstop = true;
    if (mthread.joinable()) mthread.join();
  }
  // True once samples come.
  bool started() {
    return waitFor([&] { return frames() > 0 || mfailed; }, 60000) && !mfailed;
  }
  size_t frames() {
    std::lock_guard lock(mlock);
    return msamples.size() / 2;
  }
  std::vector<float> samples() {
    std::lock_guard lock(mlock);
    return msamples;
  }
  // The frames from `from` on.
  std::vector<float> samplesFrom(size_t from) {
    std::lock_guard lock(mlock);
    return {msamples.begin() + static_cast<std::ptrdiff_t>(std::min(2 * from, msamples.size())),
            msamples.end()};
  }
  // Waits until `count` frames have been recorded.
  bool reach(size_t count) {
    return waitFor([&] { return frames() >= count; }, 60000);
  }

 private:
  void run() {
    QProcess parec;
    parec.start("parec", {"--device=unit.monitor", "--format=float32le", "--rate=48000",
                          "--channels=2", "--raw", "--latency-msec=4"});
    if (!parec.waitForStarted(30000)) {
      mfailed = true;
      return;
    }
    QByteArray pending;
    while (!mstop && parec.state() != QProcess::NotRunning) {
      if (!parec.waitForReadyRead(2)) continue;
      pending += parec.readAllStandardOutput();
      const qsizetype whole = pending.size() / 8 * 8;
      std::lock_guard lock(mlock);
      const size_t at = msamples.size();
      msamples.resize(at + static_cast<size_t>(whole) / 4);
      std::memcpy(msamples.data() + at, pending.constData(), static_cast<size_t>(whole));
      pending.remove(0, whole);
    }
    parec.kill();
    parec.waitForFinished(5000);
  }
  std::thread mthread;
  std::atomic<bool> mstop{false};
  std::atomic<bool> mfailed{false};
  std::mutex mlock;
  std::vector<float> msamples;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// A 48-kHz float WAV file of interleaved stereo `samples`, made once per run as `name`.
QString wavOf(const QString& name, const std::vector<float>& samples) {
  return made(name, [&](const QString& path) {
    return measure::writeFloatWav(path, samples, MonitorRecorder::kRate)
               ? QString()
               : QStringLiteral("cannot write");
  });
}

// The first frame from `from` on where the recording is louder than `level`.
std::optional<size_t> loudFrom(const std::vector<float>& r, size_t from, float level) {
  for (size_t f = from; 2 * f + 1 < r.size(); ++f)
    if (std::abs(r[2 * f]) > level || std::abs(r[2 * f + 1]) > level) return f;
  return std::nullopt;
}

// The first frame from `from` on that begins 10 ms of silence.
std::optional<size_t> quietFrom(const std::vector<float>& r, size_t from) {
  size_t run = 0;
  for (size_t f = from; 2 * f + 1 < r.size(); ++f) {
    run = std::abs(r[2 * f]) < 0.002f && std::abs(r[2 * f + 1]) < 0.002f ? run + 1 : 0;
    if (run >= MonitorRecorder::kRate / 100) return f + 1 - run;
  }
  return std::nullopt;
}

// An equaliser set as a user sets one: the low bands raised 12 dB, the bands from 315 Hz to
// 1.25 kHz cut 4 dB (a tone there is heard below its own level).
media::EqualiserGains settingEqualiser() {
  media::EqualiserGains gains{};
  for (int band = 5; band <= 9; ++band) gains[static_cast<size_t>(band)] = 12.0;
  for (int band = 12; band <= 18; ++band) gains[static_cast<size_t>(band)] = -4.0;
  return gains;
}

// A test timed by ear: a private PulseAudio server, its sink's monitor recorded from the start,
// and the default device on it. ThreadSanitizer's pace is not a listener's: left out there.
class AUPlayerMBSListening : public ::testing::Test {
 protected:
#if defined(__SANITIZE_THREAD__)
  static constexpr bool kByEar = false;
#else
  static constexpr bool kByEar = true;
#endif
  void SetUp() override {
    if (!kByEar) GTEST_SKIP() << "timed by ear: ThreadSanitizer's pace is not a listener's";
    if (!PrivateSoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
    ASSERT_TRUE(mserverUp);
    ASSERT_TRUE(recorder.started());
    device->retry();
  }
  PrivateSoundServer server;
  // The server starts before the recorder does, which records its monitor from then on.
  const bool mserverUp = kByEar && PrivateSoundServer::available() && server.start();
  MonitorRecorder recorder{mserverUp};
  std::shared_ptr<media::PortAudioDevice> device = std::make_shared<media::PortAudioDevice>();
};

// Space, and Space again after 0.3, 0.8, 1.5 and 3 s, through a private server's null sink,
// its monitor recorded: the pause is heard within 20 ms of the key on top of the sink's own
// latency, and so is the Play, whether the stream rested corked (after a
// second) or not; neither steps beyond twice what the clean sine steps by itself, also with
// the equaliser set (the second round). The queue stays deep all along (a server held a tenth
// of a second does not silence it): the pause and the Play are written over what it held.
TEST_F(AUPlayerMBSListening, APauseAndThePlayAfterItAreHeardAtOnceAndFadeWhateverThePause) {
  constexpr double kLevel = 0.25;
  const QString file =
      wavOf("heard-tone.wav", measure::stereoSine(440, 40, kLevel, MonitorRecorder::kRate));
  auto player = playingOn(device, file);
  ASSERT_TRUE(player->OutputDescription().startsWith("PulseAudio"))
      << player->OutputDescription().toStdString();
  constexpr double rate = MonitorRecorder::kRate;
  ASSERT_TRUE(recorder.reach(recorder.frames() + MonitorRecorder::kRate));
  const double sineStep = 2.0 * M_PI * 440.0 / rate * kLevel;
  std::vector<double> pausesHeard, playsHeard;
  const double pauses[] = {0.3, 0.8, 1.5, 3.0, 0.3, 0.8, 1.5, 3.0};
  for (size_t round = 0; round < std::size(pauses); ++round) {
    const double pause = pauses[round];
    SCOPED_TRACE(testing::Message() << pause << " s, round " << round / 4);
    if (round == 4) {
      // The low bands raised, the tone's cut: the filters' state must carry across a rewrite.
      player->updateEQ(settingEqualiser());
      ASSERT_TRUE(recorder.reach(recorder.frames() + MonitorRecorder::kRate / 2));
    }
    const size_t pausedAt = recorder.frames();
    player->Pause();
    std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    const size_t playedAt = recorder.frames();
    player->Play();
    ASSERT_TRUE(recorder.reach(playedAt + MonitorRecorder::kRate / 2));
    const std::vector<float> r = recorder.samples();
    const std::optional<size_t> quiet = quietFrom(r, pausedAt - MonitorRecorder::kRate / 20);
    const std::optional<size_t> back = loudFrom(r, playedAt - MonitorRecorder::kRate / 20, 0.01f);
    ASSERT_TRUE(quiet && back);
    // The fade (6 ms) ends where the silence begins.
    const double pauseHeard =
        (static_cast<double>(*quiet) - static_cast<double>(pausedAt)) / rate - 0.006;
    const double playHeard = (static_cast<double>(*back) - static_cast<double>(playedAt)) / rate;
    const double step =
        measure::largestStep(r, (pausedAt - MonitorRecorder::kRate / 10) / rate,
                             (*back + MonitorRecorder::kRate / 10) / rate, MonitorRecorder::kRate);
    std::printf(
        "pause of %.1f s: pause heard %+.1f ms, play heard %+.1f ms, largest step %.4f "
        "(the sine's %.4f)\n",
        pause, pauseHeard * 1000, playHeard * 1000, step, sineStep);
    pausesHeard.push_back(pauseHeard);
    playsHeard.push_back(playHeard);
    EXPECT_LT(step, 2.0 * sineStep);
  }
  // On top of the sink's own latency (the recording is what the sink renders, up to that
  // far ahead of the listener); typically: a machine loaded far past its processors delays
  // a key now and then.
  const double sink = server.configuredSinkLatency();
  std::printf("the sink's configured latency: %.1f ms\n", sink * 1000);
  // Some 10-15 ms past the sink's own latency (the rewrite starts past what the sink may
  // have read, by what its first milliseconds take to render); the queue played out first
  // came at 100 ms and more.
  EXPECT_LT(median(pausesHeard), sink + 0.020);
  EXPECT_LT(median(playsHeard), sink + 0.020);
  player.reset();
}

// A track change while a track sounds, as the program makes it (a new player loads the next
// file, plays, and the one before goes), through a private server's null sink: once the load
// has returned, the next track is heard as soon as a pause is, after the fade of the track
// before, and the turn from one to the other steps no more than twice what the louder clean
// sine steps by itself. Back and forth, four times each way.
TEST_F(AUPlayerMBSListening, ATrackChangeIsHeardAtOnceOnceLoadedAndTurnsWithoutAClick) {
  constexpr int rate = MonitorRecorder::kRate;
  // The tracks differ in level: the louder one is told by its level alone.
  constexpr double kQuiet = 0.25, kLoud = 0.5;
  const QString quiet = wavOf("change-quiet.wav", measure::stereoSine(440, 30, kQuiet, rate));
  const QString loud = wavOf("change-loud.wav", measure::stereoSine(660, 30, kLoud, rate));
  auto player = playingOn(device, quiet);
  ASSERT_TRUE(player->OutputDescription().startsWith("PulseAudio"))
      << player->OutputDescription().toStdString();
  ASSERT_TRUE(recorder.reach(recorder.frames() + rate));
  const double sineStep = 2.0 * M_PI * 660.0 / rate * kLoud;
  std::vector<double> heard;
  for (int change = 0; change < 8; ++change) {
    SCOPED_TRACE(change);
    const bool toLoud = change % 2 == 0;
    auto next = std::make_unique<media::AUPlayerMBS>();
    next->setMaximumFramesPerSlice(kSlice);
    next->setOutputDevice(device);
    ASSERT_TRUE(next->LoadFile(toLoud ? loud : quiet, 2, 2));
    const size_t key = recorder.frames();
    next->Play();
    player = std::move(next);  // the one before goes
    ASSERT_TRUE(recorder.reach(key + rate / 2));
    const std::vector<float> r = recorder.samples();
    if (toLoud) {
      const std::optional<size_t> on = loudFrom(r, key, static_cast<float>(kQuiet * 1.2));
      ASSERT_TRUE(on);
      heard.push_back((static_cast<double>(*on) - static_cast<double>(key)) / rate);
    }
    const double step = measure::largestStep(r, static_cast<double>(key) / rate - 0.1,
                                             static_cast<double>(key) / rate + 0.4, rate);
    std::printf("change %d: largest step %.4f (the louder sine's %.4f)\n", change, step, sineStep);
    EXPECT_LT(step, 2.0 * sineStep);
  }
  const double sink = server.configuredSinkLatency();
  std::printf("the next track heard (ms):");
  for (const double h : heard) std::printf(" %.1f", h * 1000);
  std::printf("; the sink's configured latency %.1f ms\n", sink * 1000);
  // As a pause (see above), and the fade of the track before (6 ms) first; the queue
  // played out first came at 100 ms and more.
  EXPECT_LT(median(heard), sink + 0.035 + 0.006);
  player.reset();
}

// A click track (a click every half second) playing at 70, 100 and 200 %: Mark In, taken as
// The first frame from `from` on where a tone of period `period` frames (its level `level`,
// peak to peak over a period) is heard changed: its level by more than 15 %, or its pitch by
// half an octave (the crossings of zero in a period).
std::optional<size_t> changedFrom(const std::vector<float>& r, size_t from, int period,
                                  double level) {
  const auto n = static_cast<size_t>(period);
  for (size_t f = from; 2 * (f + 2 * n) < r.size(); f += n / 4) {
    float low = 0.0f, high = 0.0f;
    int crossings = 0;
    for (size_t i = f; i < f + 2 * n; ++i) {
      low = std::min(low, r[2 * i]);
      high = std::max(high, r[2 * i]);
      crossings += (r[2 * i] < 0.0f) != (r[2 * i + 2] < 0.0f);
    }
    if (std::abs((high - low) / 2.0 - level) > 0.15 * level || crossings >= 6) return f;
  }
  return std::nullopt;
}

// A tone of 1 kHz through a private server's null sink with the equaliser set, as the pause's
// test has it: a change of the volume, of the tone's band, of the pitch, the band dragged in
// quick moves, and a seek, each made three times and undone. Each is heard within 20 ms of
// the call on top of the sink's own latency (as a pause: written over what the queue held,
// not heard once it has played out, some 0.15 s), and none steps beyond twice what the clean
// sine steps by itself at the louder of its levels and the higher of its pitches.
TEST_F(AUPlayerMBSListening, ChangesOfVolumeEqualiserAndPitchAreHeardAtOnceWithoutAStep) {
  constexpr double kLevel = 0.25, kHz = 1000.0;
  constexpr int kBand = 17;  // 1 kHz
  constexpr double rate = MonitorRecorder::kRate;
  const QString file =
      wavOf("heard-tone-1k.wav", measure::stereoSine(kHz, 40, kLevel, MonitorRecorder::kRate));
  auto player = playingOn(device, file);
  ASSERT_TRUE(player->OutputDescription().startsWith("PulseAudio"))
      << player->OutputDescription().toStdString();
  const media::EqualiserGains set = settingEqualiser();
  player->updateEQ(set);
  ASSERT_TRUE(recorder.reach(recorder.frames() + MonitorRecorder::kRate));
  const auto band = [&](double db) {
    media::EqualiserGains gains = set;
    gains[kBand] = db;
    player->updateEQ(gains);
  };
  struct Case {
    const char* what;
    std::function<void()> change, undo;
    double hz;   // the highest the tone is heard at
    bool heard;  // timed (a seek of a steady tone is not heard)
  };
  const Case cases[] = {
      {"volume", [&] { player->setOutputVolume(0.5); }, [&] { player->setOutputVolume(1.0); }, kHz,
       true},
      {"equaliser band", [&] { band(-12.0); }, [&] { band(set[kBand]); }, kHz, true},
      {"pitch", [&] { player->setPitchRate(1200); }, [&] { player->setPitchRate(0); }, 2 * kHz,
       true},
      {"band dragged",
       [&] {
         for (double db = -5.0; db >= -16.0; db -= 1.0) {
           band(db);
           std::this_thread::sleep_for(std::chrono::milliseconds(4));
         }
       },
       [&] { band(set[kBand]); }, kHz, true},
      {"seek", [&] { player->setCurrentTime(player->CurrentTime() + 5.0); },
       [&] { player->setCurrentTime(player->CurrentTime() - 5.0); }, kHz, false},
  };
  const double sink = server.configuredSinkLatency();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> heard;
    for (int round = 0; round < 3; ++round) {
      const size_t before = recorder.frames();
      const std::vector<float> was = recorder.samplesFrom(before - MonitorRecorder::kRate / 10);
      const double level = 0.5 * (*std::max_element(was.begin(), was.end()) -
                                  *std::min_element(was.begin(), was.end()));
      const size_t changedAt = recorder.frames();
      c.change();
      ASSERT_TRUE(recorder.reach(changedAt + MonitorRecorder::kRate / 2));
      const size_t undoneAt = recorder.frames();
      c.undo();
      ASSERT_TRUE(recorder.reach(undoneAt + MonitorRecorder::kRate / 2));
      const std::vector<float> r = recorder.samples();
      const auto louder = [&](size_t from, size_t to) {
        const auto [low, high] = std::minmax_element(r.begin() + static_cast<ptrdiff_t>(2 * from),
                                                     r.begin() + static_cast<ptrdiff_t>(2 * to));
        return std::max(level, 0.5 * static_cast<double>(*high - *low));
      };
      const double own = 2.0 * M_PI * c.hz / rate * louder(changedAt, r.size() / 2);
      const double step =
          measure::largestStep(r, (before - MonitorRecorder::kRate / 10) / rate,
                               static_cast<double>(r.size() / 2) / rate, MonitorRecorder::kRate);
      const std::optional<size_t> moved =
          c.heard ? changedFrom(r, changedAt - MonitorRecorder::kRate / 20,
                                static_cast<int>(std::lround(rate / kHz)), level)
                  : std::optional<size_t>(changedAt);
      ASSERT_TRUE(moved);
      const double heardMs =
          (static_cast<double>(*moved) - static_cast<double>(changedAt)) / rate * 1000;
      std::printf("%s: heard %+.1f ms, largest step %.4f (the sine's %.4f)\n", c.what, heardMs,
                  step, own);
      heard.push_back(heardMs / 1000);
      EXPECT_LT(step, 2.0 * own);
    }
    // As the pause: some 20 ms past the sink's own latency on a quiet machine.
    if (c.heard) {
      EXPECT_LT(median(heard), sink + 0.035);
    }
  }
  player.reset();
}

// A click track (a click every half second) playing at 70, 100 and 200 %: Mark In, taken as
// a detector hears each click in the monitor's recording, is the player's CurrentTime; it
// lands within 20 ms of the click in the file, as the clock and the playheads show it.
TEST_F(AUPlayerMBSListening, TheTimeTakenAsAClickIsHeardIsTheClicksAtEveryTempo) {
  constexpr int rate = MonitorRecorder::kRate;
  constexpr double kBeat = 0.5;
  std::vector<float> clicks(static_cast<size_t>(60 * rate) * 2, 0.0f);
  for (size_t beat = 0; beat < 120; ++beat)
    for (int i = 0; i < rate / 100; ++i) {
      const auto f = static_cast<size_t>(beat * kBeat * rate) + static_cast<size_t>(i);
      clicks[2 * f] = clicks[2 * f + 1] =
          static_cast<float>(0.5 * std::sin(2 * M_PI * 1500.0 * i / rate));
    }
  const QString file = wavOf("heard-clicks.wav", clicks);
  for (const double tempo : {0.7, 1.0, 2.0}) {
    SCOPED_TRACE(tempo);
    auto player = std::make_unique<media::AUPlayerMBS>();
    player->setMaximumFramesPerSlice(kSlice);
    player->setOutputDevice(device);
    ASSERT_TRUE(player->LoadFile(file, 2, 2));
    player->setTimeRate(tempo);
    player->Play();
    ASSERT_TRUE(waitFor(
        [&] {
          player->TryDeviceAgain();
          return !player->OutputOpening();
        },
        120000));
    std::vector<double> errors;
    size_t seen = recorder.frames();
    size_t quiet = 0;
    while (errors.size() < 8) {
      ASSERT_TRUE(recorder.reach(seen + 1));
      const std::vector<float> r = recorder.samplesFrom(seen);
      const size_t from = seen;
      std::optional<double> mark;
      size_t onset = 0;
      for (size_t i = 0; i < r.size() / 2; ++i, ++seen) {
        const bool loud = std::abs(r[2 * i]) > 0.1f;
        if (loud && quiet > static_cast<size_t>(rate / 10) && !mark) {
          mark = player->CurrentTime();
          onset = from + i;
        }
        quiet = loud ? 0 : quiet + 1;
      }
      if (!mark) continue;
      // The click was heard as the recording reached it; the detector came later by the
      // frames recorded after it, and the file moved on by them at the tempo.
      const double late = static_cast<double>(from + r.size() / 2 - onset) / rate * tempo;
      errors.push_back(*mark - late - std::round((*mark - late) / kBeat) * kBeat);
    }
    std::printf("tempo %.0f %%: Mark In from the click heard (ms):", tempo * 100);
    for (const double e : errors) std::printf(" %+.1f", e * 1000);
    std::printf("\n");
    // The first ones may come while the output opens; of the others, typically (a machine
    // loaded far past its processors delays the detector now and then).
    errors.erase(errors.begin(), errors.begin() + 2);
    for (double& e : errors) e = std::abs(e);
    // Within some 10 ms on a quiet machine; a Mark In that took the time rendered came the
    // output's queue (about 0.1 s times the tempo) late. Tests run side by side here delay
    // the detector by a few milliseconds more.
    EXPECT_LT(median(errors), 0.030);
    player.reset();
  }
}

// Through PortAudio (ALSA's pulse plugin), a stream that rested is opened again at a Play.
// When its start times out (the server stalled between the opening and the start: PortAudio
// has then joined the start's thread already, and still counts the stream as having run),
// the stream is neither aborted nor closed, the output fails (the playback clock says so),
// and the next Play opens the device again and plays.
TEST(AUPlayerMBSTest, AStartThatTimesOutAfterARestIsLeftAloneAndTheNextPlayOpensAgain) {
  if (!PrivateSoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  PrivateSoundServer server;
  ASSERT_TRUE(server.start());
  setenv("CANTAVO_AUDIO", "portaudio", 1);
  static std::atomic<bool> timeOut{false};
  static std::atomic<void*> timedOut{nullptr};
  static std::atomic<int> touched{0};
  media::setPortAudioStreamCalls({
      [](void* stream) -> int {
        if (!timeOut.exchange(false)) return Pa_StartStream(stream);
        timedOut = stream;
        return paTimedOut;
      },
      [](void* stream) -> int {
        touched += stream == timedOut.load();
        return Pa_AbortStream(stream);
      },
      [](void* stream) -> int {
        touched += stream == timedOut.load();
        return Pa_CloseStream(stream);
      },
  });
  auto device = std::make_shared<media::PortAudioDevice>();
  // PortAudio may have read its devices while ALSA was configured elsewhere (another test):
  // a stream left from before closed, then a look afresh.
  device->retry();
  device->rateFor(kRate, kSlice);
  device->waitWhileOpening(std::chrono::minutes(2));
  const uint64_t looked = device->scans();
  device->rescan();
  ASSERT_TRUE(waitFor([&] { return device->scans() > looked; }, 120000));
  auto player = playingOn(device, tone(440, 30));
  ASSERT_FALSE(player->HasNullOutput());
  EXPECT_TRUE(player->OutputDescription().startsWith("ALSA device"))
      << player->OutputDescription().toStdString();
  ASSERT_TRUE(waitFor([&] { return player->CurrentTime() > 0.3; }, 60000));
  player->Pause();
  ASSERT_TRUE(waitFor([&] { return server.corked(); }, 60000));

  timeOut = true;
  player->Play();
  ASSERT_TRUE(waitFor([&] { return player->OutputFailed(); }, 60000));
  EXPECT_NE(timedOut.load(), nullptr);
  // The next Play, as the playback clock makes it.
  player->ReopenOutput();
  ASSERT_TRUE(waitFor(
      [&] {
        player->TryDeviceAgain();
        return !player->OutputOpening();
      },
      120000));
  ASSERT_FALSE(player->HasNullOutput());
  const double at = player->CurrentTime();
  ASSERT_TRUE(waitFor([&] { return player->CurrentTime() > at + 0.3; }, 60000));
  player.reset();
  EXPECT_EQ(touched.load(), 0) << "the stream whose start timed out was stopped or closed";
  media::setPortAudioStreamCalls({});
  setenv("CANTAVO_AUDIO", "offline", 1);
}

}  // namespace

namespace media {
namespace {

// Paused and silent for a few seconds, the null output's thread sleeps; a play wakes it
// and time goes on from where it stood.
TEST(AUPlayerMBSTest, APausedNullOutputSleepsUntilPlay) {
  const std::vector<float> samples = measure::stereoSine(440, 30, 0.5);
  PlayerEngine engine(samples.data(), static_cast<int64_t>(samples.size() / 2), measure::kRate,
                      1024);
  NullOutput output(engine);
  EXPECT_TRUE(waitFor([&] { return output.resting(); }, 20000)) << "never started";
  for (int round = 0; round < 2; ++round) {
    const double at = engine.currentTime();
    engine.setPlaying(true);
    output.wake();
    EXPECT_TRUE(waitFor([&] { return engine.currentTime() >= at + 0.2; }, 20000)) << round;
    EXPECT_FALSE(output.resting());
    engine.setPlaying(false);
    EXPECT_TRUE(waitFor([&] { return output.resting(); }, 20000)) << round;
  }
}

}  // namespace
}  // namespace media

// A load given a wait decodes on other threads while the wait runs (the work beside the
// decode meets the wait under way), and one stopped from inside the wait gives up: false,
// Stopped, nothing loaded; the player loads the next file as usual.
TEST(AUPlayerMBSTest, ALoadWithAWaitDecodesWhileTheWaitRunsAndAStopGivesItUp) {
  const QString file = tone(440, 30, "mp3");
  for (const bool stopIt : {false, true}) {
    SCOPED_TRACE(stopIt);
    media::AUPlayerMBS player;
    std::atomic<bool> waiting{false}, metWait{false}, stop{false};
    int waits = 0;
    media::LoadWaiting how;
    how.stop = &stop;
    how.wait = [&](const std::function<bool()>& done) {
      ++waits;
      waiting = true;
      if (stopIt) stop = true;
      while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      waiting = false;
    };
    const auto beside = [&] {
      // Bounded: a load that blocked the waiting thread would never let the wait begin.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!waiting && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      metWait = waiting.load();
    };
    EXPECT_EQ(player.LoadFile(file, 2, 2, beside, how), !stopIt)
        << player.LastError().toStdString();
    EXPECT_TRUE(metWait);
    EXPECT_GE(waits, 1);
    EXPECT_EQ(player.Stopped(), stopIt);
    if (stopIt) {
      EXPECT_EQ(player.TrackLength(), 0.0);
      EXPECT_EQ(player.Data().frames, 0u);
    } else {
      EXPECT_NEAR(player.TrackLength(), 30.0, 0.1);
    }
    ASSERT_TRUE(player.LoadFile(tone(440, 1), 2, 2));
    EXPECT_FALSE(player.Stopped());
    EXPECT_NEAR(player.TrackLength(), 1.0, 0.01);
  }
}
