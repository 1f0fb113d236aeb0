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
// After work on another thread that opened and closed FFmpeg's last contexts (a track
// decoded there): starts the wait before the pages are given back, as a close on the main
// thread does. Main thread.
void mediaClosedElsewhere();
// The libraries were opened on another thread with no context made (opened ahead of use):
// the next mediaClosedElsewhere starts that wait too. Any thread.
void mediaOpenedElsewhere();
// The address ranges given back so far, in bytes (the pages resident in them were freed).
std::size_t ffmpegPagesGivenBack();

}  // namespace platform
