#pragma once

#include <array>
#include <cstdint>

namespace media {

// Loop points in frames of the file, checked: `active` only when they make a stretch
// (0 <= in < out <= length) and looping is on.
struct LoopPoints {
  bool active = false;
  int64_t in = 0;
  int64_t out = 0;
  // Frames before the out point that fade into the frames before the in point, so that the
  // wrap joins the waveform without a step: a few milliseconds, at most half the loop.
  int64_t join = 0;
  // The file has fewer than `join` frames before the in point (a loop from the start, the
  // loop made by setting only an out point): there is nothing to crossfade into, so the
  // frames before the out point fade out and, after each wrap, the in point fades in.
  bool rise = false;

  // Nonsense (in >= out, points that are not finite, a stretch wholly beyond the end)
  // gives an inactive loop; points outside the track are held to it.
  static LoopPoints make(bool looping, double inSeconds, double outSeconds, int sampleRate,
                         int64_t length);
};

// Reads the decoded file into the time stretcher's input, in file order, wrapping at the
// loop's out point to its in point exactly where the frames are read. The last `join` frames
// before the out point crossfade into the same number of frames leading up to the in point
// so the stream reaches the in point as if it had played up to it: no step at the wrap, and
// every frame keeps its place in the stream. Where the file's start leaves too few frames
// before the in point, the join fades out to silence and the wrap fades the in point in.
//
// Every read is logged (stream frame where it starts, file frame, count), so a position
// in the stream fed to the stretcher can be turned back into file time. Past the end of
// the file (no loop) it gives silence, logged at the end of the file.
// Render thread only; no allocation.
class LoopReader {
 public:
  void setSource(const float* samples, int64_t frames);
  // Moves the read position and starts a new stream (stream frame 0 = `fileFrame`).
  void seek(int64_t fileFrame);
  // Fills `frames` interleaved stereo frames.
  void read(float* dst, int frames, const LoopPoints& loop);

  // The file frame that stream frame `streamFrame` came from.
  int64_t filePositionOf(int64_t streamFrame) const;
  // Stream frames read since the last seek.
  int64_t streamFrames() const { return mstreamFrames; }
  // True once the reader has passed the end of the file and gives silence.
  bool pastEnd() const { return mpastEnd; }
  int64_t position() const { return mposition; }
  int64_t length() const { return mlength; }

 private:
  struct Entry {
    int64_t streamStart;
    int64_t fileStart;
    int64_t frames;
  };
  void log(int64_t fileStart, int64_t frames);
  void blendJoin(float* dst, int64_t fileStart, int64_t frames, const LoopPoints& loop) const;
  void riseFromIn(float* dst, int64_t fileStart, int64_t frames, const LoopPoints& loop) const;

  // Enough for the stretcher's buffered input even with a tiny loop.
  static constexpr int kLogSize = 1024;
  const float* msamples = nullptr;
  int64_t mlength = 0;
  int64_t mposition = 0;
  int64_t mstreamFrames = 0;
  bool mpastEnd = false;
  bool mrising = false;  // wrapped to an in point that fades in, and not yet past its fade
  std::array<Entry, kLogSize> mlog{};
  int mlogCount = 0;
  int mlogNext = 0;
};

}  // namespace media
