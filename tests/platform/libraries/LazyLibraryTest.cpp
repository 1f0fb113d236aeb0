#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "platform/libraries/mediaLibraries.h"

namespace {

#define SONAME_OF(name, major) #name ".so." STRINGIFY_OF(major)
#define STRINGIFY_OF(x) STRINGIFY_OF2(x)
#define STRINGIFY_OF2(x) #x

bool loaded(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

int gLogged = 0;
void countLog(void*, int, const char*, va_list) { ++gLogged; }

// This test program links the system library as the program does: FFmpeg
// and PortAudio come in only when one of their functions is first called.
// FFmpeg's log callback can be set before that without opening it (the tag
// reader sets it at start), and is FFmpeg's once it opens.
TEST(LazyLibrary, MediaLibrariesOpenOnFirstUse) {
  const char* avutil = SONAME_OF(libavutil, LIBAVUTIL_VERSION_MAJOR);
  const char* avcodec = SONAME_OF(libavcodec, LIBAVCODEC_VERSION_MAJOR);
  ASSERT_FALSE(loaded(avutil)) << "loaded at start";
  ASSERT_FALSE(loaded(avcodec)) << "loaded at start";
  ASSERT_FALSE(loaded("libportaudio.so.2")) << "loaded at start";
  av_log_set_callback(countLog);
  ASSERT_FALSE(loaded(avutil)) << "opened by setting the log callback";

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

  using Log = void (*)(void*, int, const char*, ...);
  const auto log = reinterpret_cast<Log>(platform::ffmpegLibraries().symbol("av_log"));
  ASSERT_NE(log, nullptr);
  log(nullptr, AV_LOG_ERROR, "%s\n", "to the callback set before FFmpeg opened");
  EXPECT_EQ(gLogged, 1);
  av_log_set_callback(av_log_default_callback);  // once open, set in FFmpeg at once
  log(nullptr, AV_LOG_QUIET, "%s\n", "not counted");
  EXPECT_EQ(gLogged, 1);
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

}  // namespace
