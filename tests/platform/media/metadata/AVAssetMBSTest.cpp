#include "platform/media/metadata/AVAssetMBS.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A tenth of a second of silence in the container the file name's extension
// selects, with the given tags.
bool makeAudio(const QString& path, const QStringList& tags) {
  QStringList args = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "anullsrc=r=44100:cl=mono", "-t", "0.1"};
  for (const QString& tag : tags) {
    args << "-metadata" << tag;
  }
  args << "-y" << path;
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", args);
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
         ffmpeg.exitCode() == 0;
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
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain words, no media here\n");
  file.close();
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(text), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(dir.filePath("missing.mp3")), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(dir.path()), nullptr);
  EXPECT_EQ(media::AVAssetMBS::assetWithFile(QString()), nullptr);
}

}  // namespace
