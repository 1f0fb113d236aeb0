#include "platform/media/metadata/AVAssetMBS.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// A tenth of a second of silence in the container the file name's extension
// selects, with the given tags.
bool makeAudio(const QString& path, const QStringList& tags) {
  QStringList options;
  for (const QString& tag : tags) {
    options << "-metadata" << tag;
  }
  return fixtures::makeSilence(path, 0.1, options).isEmpty();
}

QString valueOf(const media::AVAssetMBS& asset, const QString& key) {
  QString value;
  for (const media::AVMetadataItemMBS& item : asset.commonMetadata()) {
    if (item.commonKey() == key) {
      value = item.stringValue();
    }
  }
  return value;
}

TEST(AVAssetMBSTest, CommonMetadataOfEachContainer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList tags = {"title=Tïtle", "artist=The Artist", "album=An Album", "genre=Jazz"};
  // The colon in one name must not be taken for a protocol prefix.
  for (const char* name : {"a.mp3", "a.m4a", "a.flac", "a.ogg", "odd:name.mp3"}) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(name);
    ASSERT_TRUE(makeAudio(path, tags));
    const auto asset = media::AVAssetMBS::assetWithFile(path);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(valueOf(*asset, "title"), QString("Tïtle"));
    EXPECT_EQ(valueOf(*asset, "artist"), QString("The Artist"));
    EXPECT_EQ(valueOf(*asset, "albumName"), QString("An Album"));
    EXPECT_EQ(valueOf(*asset, "genre"), QString());
  }
}

TEST(AVAssetMBSTest, NoAssetForWhatIsNotMedia) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath("notes.txt");
  fixtures::writeFile(text, "plain words, no media here\n");
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(text), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(dir.filePath("missing.mp3")), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(dir.path()), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(QString()), nullptr);
}

// Everything written to the standard error while it lives.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    mSaved = ::dup(STDERR_FILENO);
    mFile = std::tmpfile();
    ::dup2(::fileno(mFile), STDERR_FILENO);
  }
  ~CapturedStderr() { restore(); }
  QByteArray text() {
    restore();
    std::rewind(mFile);
    QByteArray out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, mFile)) > 0) out.append(buffer, qsizetype(n));
    return out;
  }

 private:
  void restore() {
    if (mSaved >= 0) {
      std::fflush(stderr);
      ::dup2(mSaved, STDERR_FILENO);
      ::close(mSaved);
      mSaved = -1;
    }
  }
  int mSaved = -1;
  FILE* mFile = nullptr;
};

// Damaged files make FFmpeg log errors while it probes them; reading their
// tags prints none of them, and leaves FFmpeg's log as it was for everything
// else: its level, this thread after the read, and other threads.
TEST(AVAssetMBSTest, ReadingDamagedFilesPrintsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    fixtures::writeFile(dir.filePath(name), bytes);
    return dir.filePath(name);
  };
  // An MPEG-4 file type atom and then no movie atom.
  const QString noMovie = write("broken.m4a", QByteArray("\0\0\0\x14"
                                                         "ftypM4A \0\0\0\0M4A ",
                                                         20) +
                                                  QByteArray("\0\0\0\x10"
                                                             "free",
                                                             8) +
                                                  QByteArray(200, 'x'));
  // A whole file cut to its first part.
  const QString whole = dir.filePath("whole.flac");
  ASSERT_TRUE(makeAudio(whole, {"title=T"}));
  QFile full(whole);
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QString cut = write("cut.flac", full.read(60));

  const int level = av_log_get_level();
  av_log_set_level(AV_LOG_INFO);
  CapturedStderr captured;
  for (const QString& path : {noMovie, cut}) {
    media::AVAssetMBS::assetWithFile(path);
  }
  av_log(nullptr, AV_LOG_ERROR, "after the read\n");
  std::thread([] { av_log(nullptr, AV_LOG_ERROR, "another thread\n"); }).join();
  const QByteArray text = captured.text();
  EXPECT_EQ(av_log_get_level(), AV_LOG_INFO);
  av_log_set_level(level);
  EXPECT_EQ(text.toStdString(), "after the read\nanother thread\n");
}

}  // namespace
