// The probe an import asks before it adds a file: every format FFmpeg reads
// here opens with its length and one decoded frame; cover art is no video, a
// real video is; what is no audio, empty, or no regular file is refused
// without blocking.
#include "platform/media/AudioProbe.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <cmath>

namespace {

// One format to try: `name` is the file made in the temporary directory, and its extension differs
// from case to case; `options` go on to `makeTone`, and an empty list names no codec.
struct Case {
  const char* name;
  QStringList options;
};

}  // namespace

TEST(AudioProbe, EveryAudioFormatOpensWithItsLengthAndAFrame) {
  QTemporaryDir dir;
  const std::vector<Case> cases = {
      {"a.mp3", {}},
      {"a.m4a", {"-c:a", "aac"}},
      {"a.flac", {}},
      {"a.ogg", {"-c:a", "libvorbis"}},
      {"a.opus", {"-c:a", "libopus"}},
      {"a.wav", {}},
      {"a.aiff", {}},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.name);
    // A file that can't be made ends the test here, while the expectations below let the loop go
    // on, so one run shows every format that fails.
    ASSERT_EQ(fixtures::makeTone(path, 2.0, 440, 2, c.options), "") << c.name;
    const media::AudioProbe probe = media::probeAudioFile(path);
    EXPECT_TRUE(probe.opened) << c.name << " " << qPrintable(probe.error);
    EXPECT_TRUE(probe.playable) << c.name;
    // Lossy formats work in whole frames and may add padding, so the length needn't be exact:
    // anything from 1.9 to 2.1 s passes.
    EXPECT_NEAR(probe.duration, 2.0, 0.1) << c.name;
    EXPECT_EQ(probe.videoWidth, 0) << c.name;
  }
}

TEST(AudioProbe, CoverArtIsSoundAloneAndVideoHasItsWidth) {
  QTemporaryDir dir;
  const QString tone = dir.filePath("tone.mp3");
  const QString cover = dir.filePath("cover.png");
  ASSERT_EQ(fixtures::makeTone(tone, 1.0), "");
  ASSERT_EQ(
      fixtures::ffmpeg({"-f", "lavfi", "-i", "color=red:size=32x32", "-frames:v", "1", cover}), "");
  // Both inputs are mapped and copied without encoding; `attached_pic` marks the PNG stream as a
  // cover.
  const QString withArt = dir.filePath("art.mp3");
  ASSERT_EQ(fixtures::ffmpeg({"-i", tone, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                              "-id3v2_version", "3", "-disposition:v", "attached_pic", withArt}),
            "");
  const QString m4aArt = dir.filePath("art.m4a");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", cover, "-map", "0",
                              "-map", "1", "-c:a", "aac", "-c:v", "png", "-disposition:v",
                              "attached_pic", m4aArt}),
            "");
  // The width differs from the height and from the cover's 32, so 64 below can only be this
  // picture's width.
  const QString video = dir.filePath("clip.mp4");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f",
                              "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac",
                              "-shortest", video}),
            "");
  for (const QString& art : {withArt, m4aArt}) {
    const media::AudioProbe probe = media::probeAudioFile(art);
    EXPECT_TRUE(probe.opened && probe.playable) << qPrintable(art + " " + probe.error);
    EXPECT_EQ(probe.videoWidth, 0) << qPrintable(art);
  }
  const media::AudioProbe clip = media::probeAudioFile(video);
  EXPECT_TRUE(clip.opened);
  EXPECT_EQ(clip.videoWidth, 64);
}

TEST(AudioProbe, RefusesWhatIsNoAudioWithoutBlocking) {
  QTemporaryDir dir;
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("notes.txt"), "These are not audio notes.\n"));
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.mp3"), ""));
  // Opening a FIFO to read normally waits for a writer, and none comes here: a probe that simply
  // opened it would hang the test, not fail it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.mp3")).constData(), 0600), 0);
  QDir().mkpath(dir.filePath("folder.mp3"));
  // A truncated header: the first bytes of a real file.
  ASSERT_EQ(fixtures::makeTone(dir.filePath("whole.m4a"), 1.0, 440, 2, {"-c:a", "aac"}), "");
  // Forty bytes can't hold the `moov` box that describes an MP4 file's tracks, as its `mvhd`
  // header alone takes more than that.
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("cut.m4a"),
                                  fixtures::readFile(dir.filePath("whole.m4a")).left(40)));
  // `missing.mp3` is never made, so it stands for a path with nothing there.
  for (const char* name :
       {"notes.txt", "empty.mp3", "pipe.mp3", "folder.mp3", "missing.mp3", "cut.m4a"}) {
    const media::AudioProbe probe = media::probeAudioFile(dir.filePath(name));
    // Either flag may be false: a file that opens but yields no frame counts as refused too, and
    // must still come with an error.
    EXPECT_FALSE(probe.opened && probe.playable) << name;
    EXPECT_FALSE(probe.error.isEmpty()) << name;
  }
}
