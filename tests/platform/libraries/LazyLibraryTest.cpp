#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/version.h>
}

#include "Fixtures.h"
#include "WaitFor.h"
#include "platform/libraries/mediaLibraries.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/metadata/AVAssetMBS.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <thread>

namespace {

#define SONAME_OF(name, major) #name ".so." STRINGIFY_OF(major)
#define STRINGIFY_OF(x) STRINGIFY_OF2(x)
#define STRINGIFY_OF2(x) #x

bool loaded(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// The tag reader, which sets FFmpeg's log up while the program starts, is in this program
// as in the real one.
[[maybe_unused]] const auto kTagReader = &media::AVAssetMBS::assetWithFile;

// This test program links the system library as the program does: FFmpeg
// and PortAudio come in only when one of their functions is first called.
TEST(LazyLibrary, MediaLibrariesOpenOnFirstUse) {
  const char* avcodec = SONAME_OF(libavcodec, LIBAVCODEC_VERSION_MAJOR);
  ASSERT_FALSE(loaded(avcodec)) << "loaded at start";
  ASSERT_FALSE(loaded(SONAME_OF(libavutil, LIBAVUTIL_VERSION_MAJOR))) << "loaded at start";
  ASSERT_FALSE(loaded("libportaudio.so.2")) << "loaded at start";

  AVFrame* frame = av_frame_alloc();
  ASSERT_NE(frame, nullptr);
  av_frame_free(&frame);
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(loaded(avcodec));
  EXPECT_EQ(platform::ffmpegLibraries().error(), "");
  EXPECT_NE(platform::ffmpegLibraries().symbol("av_frame_alloc"),
            reinterpret_cast<void*>(&av_frame_alloc))
      << "the real function, not the forwarding one";
  EXPECT_FALSE(loaded("libportaudio.so.2")) << "each library on its own first use";
}

TEST(LazyLibrary, AMissingLibraryGivesNoFunctionsAndSaysWhy) {
  platform::LazyLibrary missing{"libm.so.6", "libcantavo-missing.so.1"};
  EXPECT_EQ(missing.symbol("cos"), nullptr);
  EXPECT_NE(missing.error().find("libcantavo-missing.so.1"), std::string::npos) << missing.error();

  platform::LazyLibrary present{"libm.so.6"};
  EXPECT_NE(present.symbol("cos"), nullptr);
  EXPECT_EQ(present.symbol("cantavo_no_such_function"), nullptr);
  EXPECT_EQ(present.error(), "");
}

// Resident kilobytes of the file's own pages (code, read-only data: not the pages the
// loader wrote, read-only after relocation) in the mappings of files whose name holds
// `library`, from /proc/self/smaps.
long residentReadOnlyKb(const char* library) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  long kb = 0;
  bool counted = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 6 && fields[0].contains('-')) {
      counted = fields[5].contains(library) && !fields[1].contains('w');
    } else if (counted && line.startsWith("Rss:")) {
      kb += fields.value(1).toLong();
    } else if (counted && line.startsWith("Anonymous:")) {
      kb -= fields.value(1).toLong();
    }
  }
  return kb;
}

bool sameSamples(const media::DecodedAudio& a, const media::DecodedAudio& b) {
  return a.samples.frames() == b.samples.frames() && a.samples.frames() > 0 &&
         std::memcmp(a.samples.data(), b.samples.data(), a.samples.sizeBytes()) == 0;
}

// Giving back the pages of FFmpeg's code and read-only data frees them, and leaves
// everything the loader and the libraries wrote in place: FFmpeg decodes the same audio
// afterwards, a sample for a sample (losing relocated data would crash it or change it).
TEST(LazyLibrary, PagesGivenBackComeBackAndChangeNothing) {
  platform::LazyLibrary unopened{"libm.so.6"};
  EXPECT_EQ(unopened.releasePages(), 0U) << "never opens the library";

  QTemporaryDir dir;
  const QString path = dir.filePath("tone.mp3");
  ASSERT_EQ(fixtures::makeToneAndNoise(path, 20), QString());
  media::DecodedAudio before;
  QString error;
  ASSERT_TRUE(media::decodeAudioFile(path, before, error, 2)) << error.toStdString();

  const long residentKb = residentReadOnlyKb("libavcodec");
  ASSERT_GT(residentKb, 256);
  EXPECT_GT(platform::ffmpegLibraries().releasePages(), 0U);
  EXPECT_LT(residentReadOnlyKb("libavcodec"), residentKb / 8);

  for (int threads : {1, 2}) {
    media::DecodedAudio after;
    ASSERT_TRUE(media::decodeAudioFile(path, after, error, threads)) << error.toStdString();
    EXPECT_TRUE(sameSamples(before, after)) << threads << " threads";
    platform::ffmpegLibraries().releasePages();
  }
}

// Once the last demuxer is closed and FFmpeg has stood unused a while, the event loop gives
// its pages back by itself.
TEST(LazyLibrary, FfmpegsPagesAreGivenBackWhenIdle) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tone.wav");
  ASSERT_EQ(fixtures::makeTone(path, 2), QString());
  const std::size_t givenBack = platform::ffmpegPagesGivenBack();
  media::DecodedAudio decoded;
  QString error;
  ASSERT_TRUE(media::decodeAudioFile(path, decoded, error, 1)) << error.toStdString();
  EXPECT_TRUE(waitFor([&] { return platform::ffmpegPagesGivenBack() > givenBack; },
                      platform::kMediaIdleMs + 10000));
  EXPECT_LT(residentReadOnlyKb("libavcodec"), 256);
}

// A track decoded on another thread (a load that lets the window paint) and the libraries
// opened ahead of the first load give their pages back at rest too, once the main thread has
// taken the work back.
TEST(LazyLibrary, PagesAreGivenBackAfterADecodeOnAnotherThreadAndAfterOpeningAhead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tone.wav");
  ASSERT_EQ(fixtures::makeTone(path, 2), QString());
  std::size_t givenBack = platform::ffmpegPagesGivenBack();
  bool decoded = false;
  std::thread([&] {
    media::DecodedAudio audio;
    QString error;
    decoded = media::decodeAudioFile(path, audio, error, 1);
  }).join();
  ASSERT_TRUE(decoded);
  platform::mediaClosedElsewhere();
  EXPECT_TRUE(waitFor([&] { return platform::ffmpegPagesGivenBack() > givenBack; },
                      platform::kMediaIdleMs + 10000));
  givenBack = platform::ffmpegPagesGivenBack();
  media::openDecoderAhead();
  EXPECT_TRUE(waitFor([&] { return platform::ffmpegPagesGivenBack() > givenBack; },
                      platform::kMediaIdleMs + 10000));
}

}  // namespace
