// One pass of the export on its own: what it writes, what it reports, and
// that a set-up failure, a failure while copying and a cancel each end it
// cleanly (runs under ThreadSanitizer too: the copy has a thread of its own).
#include "Fixtures.h"
#include "WaitFor.h"

#include "platform/media/ExportPass.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

struct Outcome {
  QList<int64_t> progress;
  bool finished = false;
  QString error;
};

void listen(media::ExportPass& pass, Outcome& o) {
  pass.Progress = [&o](int64_t bytes) { o.progress << bytes; };
  pass.Finished = [&o](const QString& error) {
    o.finished = true;
    o.error = error;
  };
}

media::ExportPass::Settings wave() { return {}; }

// A pass from `in` to `out` as WAVE, run to its end (`finished` stays false when it did
// not start or end in time).
Outcome exportWave(const QString& in, const QString& out) {
  media::ExportPass pass;
  Outcome o;
  listen(pass, o);
  QString error;
  if (!pass.start(in, out, wave(), error)) {
    ADD_FAILURE() << error.toStdString();
    return o;
  }
  EXPECT_TRUE(waitFor([&] { return o.finished; }, 60000));
  return o;
}
media::ExportPass::Settings aac() {
  media::ExportPass::Settings s;
  s.format = media::ExportPass::Format::AacMpeg4;
  return s;
}

// A 16-bit stereo WAV at 44.1 kHz comes out sample for sample, and the byte
// count ends at the size of its data.
TEST(ExportPass, CopiesPcmExactlyAndCountsItsBytes) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.wav");
  ASSERT_EQ(fixtures::makeToneAndNoise(in, 5, {"-c:a", "pcm_s16le"}), "");
  const QString out = dir.filePath("out.wav");
  const Outcome o = exportWave(in, out);
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.error, "");
  const int64_t dataBytes = int64_t{5} * 44100 * 4;
  ASSERT_FALSE(o.progress.isEmpty());
  EXPECT_EQ(o.progress.last(), dataBytes);
  EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
  const QByteArray a = fixtures::readFile(in);
  const QByteArray b = fixtures::readFile(out);
  EXPECT_EQ(b.size(), 44 + dataBytes) << "a plain WAVE header and the data";
  EXPECT_EQ(b.right(dataBytes), a.right(dataBytes));
}

// Every audio stream of a source is mixed: two streams of constant level, the second
// half as long, come out as their sum, then as the longer one alone.
TEST(ExportPass, MixesEveryAudioStream) {
  QTemporaryDir dir;
  const QString in = dir.filePath("two.mka");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25|0.25:s=44100:d=1", "-f", "lavfi",
                              "-i", "aevalsrc=0.125|-0.125:s=44100:d=0.5", "-map", "0", "-map", "1",
                              "-c:a", "pcm_s16le", in}),
            "");
  const QString out = dir.filePath("out.wav");
  const Outcome o = exportWave(in, out);
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.error, "");
  const QByteArray b = fixtures::readFile(out);
  ASSERT_EQ(b.size(), 44 + 44100 * 4) << "the length of the longer stream";
  const auto sample = [&](int frame, int channel) {
    const int at = 44 + frame * 4 + channel * 2;
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) |
                                (static_cast<uint8_t>(b[at + 1]) << 8));
  };
  for (const int frame : {0, 1000, 22049}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(sample(frame, 0), 8192 + 4096);
    EXPECT_EQ(sample(frame, 1), 8192 - 4096);
  }
  for (const int frame : {22050, 30000, 44099}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(sample(frame, 0), 8192);
    EXPECT_EQ(sample(frame, 1), 8192);
  }
}

// A mono source comes out on both channels at its own level, as the player plays it,
// from an integer and from a float format alike.
TEST(ExportPass, MonoGoesToBothChannelsAtItsOwnLevel) {
  QTemporaryDir dir;
  for (const char* codec : {"pcm_s16le", "pcm_f32le"}) {
    SCOPED_TRACE(codec);
    const QString in = dir.filePath(QString("mono-%1.wav").arg(codec));
    ASSERT_EQ(
        fixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25:s=44100:d=0.5", "-c:a", codec, in}),
        "");
    const QString out = dir.filePath(QString("out-%1.wav").arg(codec));
    const Outcome o = exportWave(in, out);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.error, "");
    const QByteArray b = fixtures::readFile(out);
    ASSERT_EQ(b.size(), 44 + 22050 * 4);
    for (const int frame : {0, 1000, 22049}) {
      for (const int channel : {0, 1}) {
        const int at = 44 + frame * 4 + channel * 2;
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(b[at]) |
                                       (static_cast<uint8_t>(b[at + 1]) << 8)),
                  8192)
            << frame << " " << channel;
      }
    }
  }
}

TEST(ExportPass, RefusesWhatItCannotReadOrWrite) {
  QTemporaryDir dir;
  const QString tone = dir.filePath("tone.wav");
  ASSERT_EQ(fixtures::makeTone(tone, 1), "");
  const QString text = dir.filePath("text.mp3");
  fixtures::writeFile(text, "not audio at all");
  const QString video = dir.filePath("video.mkv");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=32x32:rate=5", "-c:v",
                              "mpeg4", video}),
            "");
  const QString fifo = dir.filePath("fifo.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    QString source, destination, error;
  };
  for (const Case& c : {Case{text, dir.filePath("a.wav"), "The file is not in a format"},
                        Case{video, dir.filePath("b.wav"), "The file has no audio"},
                        Case{fifo, dir.filePath("c.wav"), "The file \""},
                        Case{dir.filePath("none.wav"), dir.filePath("d.wav"), "The file \""},
                        Case{tone, dir.filePath("missing/e.m4a"), "The output file cannot"}}) {
    SCOPED_TRACE(c.source.toStdString());
    media::ExportPass pass;
    Outcome o;
    listen(pass, o);
    QString error;
    EXPECT_FALSE(pass.start(c.source, c.destination, aac(), error));
    EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
  }
}

// A cancel stops the copy at once and nothing is reported afterwards.
TEST(ExportPass, CancelStopsTheCopyAndItsReports) {
  QTemporaryDir dir;
  const QString in = dir.filePath("long.wav");
  ASSERT_EQ(fixtures::makeToneAndNoise(in, 120), "");
  media::ExportPass pass;
  Outcome o;
  listen(pass, o);
  QString error;
  ASSERT_TRUE(pass.start(in, dir.filePath("out.m4a"), aac(), error)) << error.toStdString();
  ASSERT_TRUE(waitFor([&] { return !o.progress.isEmpty(); }, 60000));
  pass.cancel();
  const qsizetype seen = o.progress.size();
  waitFor([] { return false; }, 200);  // any report still queued would arrive now
  EXPECT_FALSE(o.finished);
  EXPECT_EQ(o.progress.size(), seen);
  EXPECT_FALSE(pass.running());
}

// The pass may be destroyed by its own Finished handler, or while the copy thread's
// wake is still unread: nothing calls back into it afterwards.
TEST(ExportPass, CanBeDestroyedFromItsHandlerOrWithAWakePending) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.wav");
  ASSERT_EQ(fixtures::makeTone(in, 1), "");
  auto owned = std::make_unique<media::ExportPass>();
  bool finished = false;
  owned->Finished = [&](const QString& error) {
    EXPECT_EQ(error, "");
    finished = true;
    owned.reset();
  };
  QString error;
  ASSERT_TRUE(owned->start(in, dir.filePath("a.wav"), wave(), error)) << error.toStdString();
  ASSERT_TRUE(waitFor([&] { return finished; }, 60000));
  EXPECT_EQ(owned, nullptr);

  auto pending = std::make_unique<media::ExportPass>();
  int reports = 0;
  pending->Progress = [&](int64_t) { ++reports; };
  pending->Finished = [&](const QString&) { ++reports; };
  ASSERT_TRUE(pending->start(in, dir.filePath("b.wav"), wave(), error)) << error.toStdString();
  // The wakes it leaves are not read: no events are handled until the pass is gone.
  const QString b = dir.filePath("b.wav");
  while (QFile(b).size() < 44 + 44100 * 4)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pending.reset();
  waitFor([] { return false; }, 200);  // a wake still pending would be handled now
  EXPECT_EQ(reports, 0);
}

}  // namespace
