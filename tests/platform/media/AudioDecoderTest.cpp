#include "platform/media/AudioDecoder.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

// Makes `name` in `dir` with `codec`: 30 s of a tone on one channel and noise on the other.
QString makeFile(const QTemporaryDir& dir, const QString& name, const QStringList& codec) {
  const QString path = dir.filePath(name);
  EXPECT_EQ(fixtures::makeToneAndNoise(path, 30, codec), QString());
  return path;
}

// Garbage over 3000 bytes a third of the way into a copy of `path`.
QString damage(const QTemporaryDir& dir, const QString& path) {
  QFile in(path);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  const qsizetype from = bytes.size() / 3;
  for (qsizetype i = from; i < from + 3000; ++i) {
    bytes[i] = static_cast<char>((i * 37) & 0xff);
  }
  const QString damaged = dir.filePath("damaged.mp3");
  fixtures::writeFile(damaged, bytes);
  return damaged;
}

// A copy of `path` under `name` with `change` made to its bytes.
template <typename Change>
QString changed(const QTemporaryDir& dir, const QString& path, const QString& name, Change change) {
  QByteArray bytes = fixtures::readFile(path);
  change(bytes);
  const QString copy = dir.filePath(name);
  EXPECT_TRUE(fixtures::writeFile(copy, bytes));
  return copy;
}

// Decoding side by side gives exactly what one decoder gives going through the file in
// order: the same frames, bit for bit, with the encoder delay of MP3 trimmed the same way. Damage
// leaves the file to the decode in order, which fills the gap.
TEST(AudioDecoderTest, DecodingInRunsMatchesOneDecoderToTheSample) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString mp3 = makeFile(dir, "a.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});
  struct Case {
    QString path;
    bool inRuns;
  };
  const QString flac = makeFile(dir, "a.flac", {"-c:a", "flac", "-frame_size", "1024"});
  const Case cases[] = {
      {mp3, true},
      // Shorter than its header says: the rest of the room is given back.
      {changed(dir, mp3, "cut.mp3", [](QByteArray& b) { b.truncate(b.size() * 3 / 5); }), true},
      // Twice as long as its header says: the runs give up, the decode in order reads it all.
      {changed(dir, mp3, "twice.mp3", [](QByteArray& b) { b += b; }), false},
      // No length in the header (STREAMINFO's total samples zero): the whole stream is read
      // before the runs begin.
      {changed(dir, flac, "unsized.flac",
               [](QByteArray& b) {
                 b[21] = static_cast<char>(b[21] & 0xF0);
                 for (int i = 22; i < 26; ++i) b[i] = 0;
               }),
       true},
      {makeFile(dir, "vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "6"}), true},
      // Small frames that reach far back into the bit reservoir: MPEG-2 and MPEG-2.5 at
      // low rates, one granule a frame.
      {makeFile(dir, "lsf.mp3", {"-c:a", "libmp3lame", "-ar", "22050", "-b:a", "32k"}), true},
      {makeFile(dir, "low.mp3", {"-c:a", "libmp3lame", "-ar", "8000", "-ac", "1", "-b:a", "8k"}),
       true},
      // AAC's decoder carries state through the whole file: it stays in order.
      {makeFile(dir, "a.m4a", {"-c:a", "aac", "-b:a", "128k"}), false},
      {makeFile(dir, "a.aac", {"-c:a", "aac", "-b:a", "96k"}), false},
      {flac, true},
      {damage(dir, mp3), false},
      {makeFile(dir, "a.ogg", {"-c:a", "libvorbis"}), false},
  };
  // Four threads, and sixteen: a file of 30 s is read in five runs, so that most threads
  // start by taking over half of a run another thread has begun.
  for (const int threads : {4, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.toStdString() + " on " + std::to_string(threads) + " threads");
      media::DecodedAudio inOrder, inRuns;
      QString error;
      ASSERT_TRUE(media::decodeAudioFile(c.path, inOrder, error, 1)) << error.toStdString();
      ASSERT_TRUE(media::decodeAudioFile(c.path, inRuns, error, threads)) << error.toStdString();
      EXPECT_EQ(inOrder.runs, 1);
      EXPECT_EQ(inRuns.runs > 1, c.inRuns) << inRuns.runs;
      EXPECT_EQ(inRuns.sampleRate, inOrder.sampleRate);
      ASSERT_EQ(inRuns.samples.frames(), inOrder.samples.frames());
      EXPECT_EQ(
          std::memcmp(inRuns.samples.data(), inOrder.samples.data(), inOrder.samples.sizeBytes()),
          0);
      // The peaks the runs took as they wrote: those of every whole block, joins included.
      const int64_t values = inRuns.samples.frames() * media::SampleBlock::kChannels;
      if (inRuns.runs > 1) {
        ASSERT_EQ(static_cast<int64_t>(inRuns.peaks.size()), values / media::kPeakBlock);
        for (size_t b = 0; b < inRuns.peaks.size(); ++b) {
          const media::BlockPeak want =
              media::peaksOf(inRuns.samples.data() + static_cast<int64_t>(b) * media::kPeakBlock,
                             media::kPeakBlock);
          ASSERT_EQ(inRuns.peaks[b].low, want.low) << b;
          ASSERT_EQ(inRuns.peaks[b].high, want.high) << b;
        }
      }
    }
  }
}

}  // namespace
