// The stream on a PulseAudio server on its own, with a client that stands in for the shared
// stream, on a private server (tests/support/SoundServer.h).
#include "AudioMeasure.h"
#include "SoundServer.h"
#include "WaitFor.h"

#include "platform/media/PulseStream.h"

#include <gtest/gtest.h>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Renders silence, counting the slices asked for; rests once told to, after holding the
// stream's thread for `lateMs` in that last render (a machine too busy to keep up).
class Client final : public media::PulseStream::Client {
 public:
  bool render(float* out, int frames, int64_t, double, bool, bool again) override {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    if (again) return false;
    ++slices;
    if (!restNow.exchange(false)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
    resting = true;
    return true;
  }
  void held(int64_t) override { ++holds; }
  int64_t rewind(int64_t from) override { return from; }
  bool resume() override {
    bool expected = true;
    return resting.compare_exchange_strong(expected, false);
  }
  void ended() override { endedByItself = true; }

  int lateMs = 0;
  std::atomic<int> slices{0};
  std::atomic<int> holds{0};
  std::atomic<bool> restNow{false};
  std::atomic<bool> resting{false};
  std::atomic<bool> endedByItself{false};
};

// True when the server has one stream of programs, and it is corked.
bool corkedOnTheServer(const desktop::SoundServer& server) {
  QProcess pactl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : server.environment())
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  pactl.setProcessEnvironment(env);
  pactl.start("pactl", {"list", "sink-inputs"});
  pactl.waitForFinished(30000);
  const QString text = QString::fromUtf8(pactl.readAllStandardOutput());
  return text.count("Sink Input #") == 1 && text.contains("Corked: yes");
}

// Plays a 440 Hz tone; a rewrite renders it upside down from where it rewinds to (a change
// that has to be crossfaded in), its render number `slowAt` (from 0) taking 45 ms: far past
// the margin a rewrite leaves, and well within the stream's queue.
class ToneClient final : public media::PulseStream::Client {
 public:
  static constexpr double kAmplitude = 0.25;
  bool render(float* out, int frames, int64_t frame, double, bool, bool again) override {
    if (again && againCount++ == slowAt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(45));
    }
    const double sign = turned ? -1.0 : 1.0;
    for (int i = 0; i < frames; ++i) {
      const double t = static_cast<double>(frame + i) / desktop::SoundServer::kRate;
      out[2 * i] = out[2 * i + 1] =
          static_cast<float>(sign * kAmplitude * std::sin(2.0 * M_PI * 440.0 * t));
    }
    if (!again) ++slices;
    return false;
  }
  void held(int64_t) override {}
  int64_t rewind(int64_t from) override {
    turned = !turned;
    againCount = 0;
    ++rewinds;
    return from;
  }
  bool resume() override { return false; }
  void ended() override {}

  int slowAt = -1;
  std::atomic<int> againCount{0};
  std::atomic<bool> turned{false};
  std::atomic<int> rewinds{0};
  std::atomic<int> slices{0};
};

}  // namespace

// A change written over the queue joins what was queued with a crossfade, wherever the sink
// has got to: a rewrite whose first piece, or a later one, renders late (a loaded machine)
// has the join move past what the sink took meanwhile, rather than have the sink rewind over
// it or cut it off. The first piece renders in one slice and its fade-out in the next; the
// second piece starts with the third.
TEST(PulseStream, ARewriteJoinsWithoutAStepWhenAPieceRendersLate) {
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  desktop::SoundServer server;
  server.exportEnvironment();
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  ASSERT_TRUE(server.record());
  constexpr double rate = desktop::SoundServer::kRate;
  const double clean = 2.0 * M_PI * 440.0 / rate * ToneClient::kAmplitude;
  for (const int slowAt : {-1, 0, 2}) {
    SCOPED_TRACE(slowAt);
    ToneClient client;
    client.slowAt = slowAt;
    media::PulseStream stream;
    ASSERT_EQ(stream.connect(), media::PulseStream::Connection::Ready);
    ASSERT_TRUE(stream.open(desktop::SoundServer::kRate, 1024, client));
    ASSERT_TRUE(waitFor([&] { return client.slices >= 60; }, 60000));
    const size_t before = server.frames();
    for (int turn = 1; turn <= 4; ++turn) {
      stream.wake();
      ASSERT_TRUE(waitFor([&] { return client.rewinds >= turn; }, 30000));
      const size_t at = server.frames();
      ASSERT_TRUE(waitFor([&] { return server.frames() >= at + rate / 4; }, 30000));
    }
    const std::vector<float>& heard = server.recording();
    const double step = measure::largestStep(heard, static_cast<double>(before) / rate,
                                             static_cast<double>(heard.size() / 2) / rate,
                                             desktop::SoundServer::kRate);
    std::printf("largest step %.4f, the tone's own %.4f\n", step, clean);
    EXPECT_LT(step, 2.0 * clean);
  }
}

// A stream corked as its server's queue ran dry (its last render came late): the server asks
// for what it lacks before the cork reaches it, and asks for no byte twice. Woken, the stream
// gives what was asked and plays on; on time, it rests and plays again the same way.
TEST(PulseStream, ACorkAsTheQueueRanDryPlaysAgainOnceWoken) {
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  for (const int lateMs : {0, 400}) {
    SCOPED_TRACE(lateMs);
    desktop::SoundServer server;
    server.exportEnvironment();
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    Client client;
    client.lateMs = lateMs;
    media::PulseStream stream;
    ASSERT_EQ(stream.connect(), media::PulseStream::Connection::Ready);
    ASSERT_TRUE(stream.open(48000, 1024, client));
    ASSERT_TRUE(waitFor([&] { return client.slices >= 20; }, 60000));

    client.restNow = true;
    ASSERT_TRUE(waitFor([&] { return client.holds == 1 && corkedOnTheServer(server); }, 60000));
    const int before = client.slices;
    stream.wake();
    EXPECT_TRUE(waitFor([&] { return client.slices >= before + 20; }, 30000))
        << "the stream played no further after the wake";
    EXPECT_FALSE(client.resting);
    EXPECT_FALSE(client.endedByItself);
  }
}
