#pragma once

#include "platform/media/SampleBlock.h"

#include <QString>

namespace media {

// A whole file decoded to interleaved float stereo at the file's own sample rate.
struct DecodedAudio {
  SampleBlock samples;
  int sampleRate = 0;
};

// Decodes every audio format FFmpeg reads into `out`. Mono becomes two equal channels,
// more than two channels are mixed down to stereo.
//
// Returns false, with a reason in `error`, when the path is not a regular file (a FIFO or
// a device node would block or never end), is empty, has no audio stream, or yields no
// audio at all. Damaged packets inside an otherwise readable file are skipped, and a
// truncated file gives the audio up to where it breaks off.
// Blocking; call from any one thread at a time per `out`.
bool decodeAudioFile(const QString& path, DecodedAudio& out, QString& error);

}  // namespace media
