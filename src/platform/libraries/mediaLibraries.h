#pragma once

#include "platform/libraries/LazyLibrary.h"

namespace platform {

// FFmpeg's libraries (libavutil, libswresample, libavcodec, libavformat) and
// PortAudio, opened on the first call of one of their functions.
LazyLibrary& ffmpegLibraries();
LazyLibrary& portAudioLibrary();

}  // namespace platform
