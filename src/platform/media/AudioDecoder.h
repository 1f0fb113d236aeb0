#pragma once

#include "platform/media/BlockPeaks.h"
#include "platform/media/SampleBlock.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace media {

// A whole file decoded to interleaved float stereo at the file's own sample rate.
struct DecodedAudio {
  SampleBlock samples;
  int sampleRate = 0;
  // Runs the file was decoded in side by side (1: in order on one thread).
  int runs = 1;
  // The peaks of every whole block of kPeakBlock values of the samples, made while the runs
  // wrote them (the waveform pictures are drawn from them); empty after a decode in order.
  std::vector<BlockPeak> peaks;
};

// Decodes every audio format FFmpeg reads into `out`. Mono becomes two equal channels, each
// at the level of the one (the same for every format), more than two channels are mixed
// down to stereo.
//
// Returns false, with a reason in `error`, when the path is not a regular file (a FIFO or
// a device node would block or never end), is empty, has no audio stream, or yields no
// audio at all. Damaged packets inside an otherwise readable file are skipped, and a
// truncated file gives the audio up to where it breaks off.
// Decodes on up to `threads` threads (0: one per core; 1: in order on this one). MP3
// and FLAC are cut into runs decoded side by side and joined to the sample, while the
// packets are still being read; other codecs (AAC among them: its decoder's state reaches
// back through the whole file), and files whose packets are not one unbroken sequence
// (damage), are decoded in order.
// `alongside`, when set, is run once before the call returns, on one of those threads
// while the decode goes on (on this one, after it, with one thread): work of the caller's
// that would otherwise wait for the decode; once `stop` holds it is not begun (it should
// look at `stop` itself if it takes long). It must not throw.
// `stop`, when set and once true (from any thread), gives the decode up soon after: the
// packets in hand are decoded, no more are read, and the result is false ("The decode was
// stopped."), `out` empty.
// Blocking; call from any one thread at a time per `out`.
bool decodeAudioFile(const QString& path, DecodedAudio& out, QString& error, int threads = 0,
                     const std::function<void()>& alongside = {},
                     const std::atomic<bool>* stop = nullptr);

// Opens the decoder's libraries (FFmpeg) on a thread of its own and has them set up what a
// decode first asks of them, so that the first track a user loads does not wait for that.
// Returns at once; a decode that begins meanwhile waits only for what is left. Any thread;
// only the first call does anything.
void openDecoderAhead();

}  // namespace media
