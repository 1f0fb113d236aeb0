#pragma once

#include "platform/libraries/LazyLibrary.h"

namespace platform {

// FFmpeg's libraries (libavutil, libswresample, libavcodec, libavformat) and
// PortAudio, opened on the first call of one of their functions.
LazyLibrary& ffmpegLibraries();
LazyLibrary& portAudioLibrary();
// PulseAudio's client library, for the sound output that talks to its server directly.
LazyLibrary& pulseAudioLibrary();

// How long FFmpeg must have stood unused (no demuxer or muxer context open) before the
// resident pages of its libraries are given back (see mediaLibraries.cpp).
inline constexpr int kMediaIdleMs = 1000;
// The address ranges given back so far, in bytes (the pages resident in them were freed).
std::size_t ffmpegPagesGivenBack();

}  // namespace platform
