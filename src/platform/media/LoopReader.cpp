#include "platform/media/LoopReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace media {

LoopPoints LoopPoints::make(bool looping, double inSeconds, double outSeconds, int sampleRate,
                            int64_t length) {
  LoopPoints loop;
  if (!looping || sampleRate <= 0 || !std::isfinite(inSeconds) || !std::isfinite(outSeconds)) {
    return loop;
  }
  const auto toFrame = [&](double seconds) {
    const double frame = std::round(seconds * sampleRate);
    return static_cast<int64_t>(std::clamp(frame, 0.0, static_cast<double>(length)));
  };
  loop.in = toFrame(inSeconds);
  loop.out = toFrame(outSeconds);
  loop.active = loop.in < loop.out;
  if (loop.active) {
    constexpr double kJoinSeconds = 0.005;
    loop.join = std::min(static_cast<int64_t>(std::llround(kJoinSeconds * sampleRate)),
                         (loop.out - loop.in) / 2);
    loop.rise = loop.in < loop.join;
  }
  return loop;
}

void LoopReader::setSource(const float* samples, int64_t frames) {
  msamples = samples;
  mlength = std::max<int64_t>(frames, 0);
  seek(0);
}

void LoopReader::seek(int64_t fileFrame) {
  mposition = std::clamp<int64_t>(fileFrame, 0, mlength);
  mstreamFrames = 0;
  mpastEnd = false;
  mrising = false;
  mlogCount = 0;
  mlogNext = 0;
}

void LoopReader::log(int64_t fileStart, int64_t frames) {
  mlog[static_cast<size_t>(mlogNext)] = {mstreamFrames, fileStart, frames};
  mlogNext = (mlogNext + 1) % kLogSize;
  mlogCount = std::min(mlogCount + 1, kLogSize);
  mstreamFrames += frames;
}

void LoopReader::read(float* dst, int frames, const LoopPoints& loop) {
  int done = 0;
  while (done < frames) {
    // Any read position at or past the out point wraps, so a loop edited to end before the
    // place already read still repeats.
    if (loop.active && mposition >= loop.out) {
      mposition = loop.in;
      mrising = loop.rise;
    }
    const int64_t end = loop.active ? loop.out : mlength;
    const int64_t take = std::min<int64_t>(frames - done, end - mposition);
    if (take <= 0) {
      // Past the end of the file: silence, which keeps the stretcher's tail moving out.
      const int rest = frames - done;
      std::memset(dst + 2 * done, 0, static_cast<size_t>(rest) * 2 * sizeof(float));
      mpastEnd = true;
      log(mlength, rest);
      return;
    }
    std::memcpy(dst + 2 * done, msamples + 2 * mposition,
                static_cast<size_t>(take) * 2 * sizeof(float));
    if (loop.active && mposition + take > loop.out - loop.join) {
      blendJoin(dst + 2 * done, mposition, take, loop);
    }
    if (mrising) {
      riseFromIn(dst + 2 * done, mposition, take, loop);
      mrising = loop.active && mposition + take < loop.in + loop.join;
    }
    log(mposition, take);
    mposition += take;
    done += static_cast<int>(take);
    mpastEnd = false;
  }
}

// Crossfades the frames of [fileStart, fileStart + frames) copied to `dst` that lie in the
// loop's join into the frames as far before the in point as they are before the out point,
// with a raised-cosine weight that reaches the in point's side at the last frame.
void LoopReader::blendJoin(float* dst, int64_t fileStart, int64_t frames,
                           const LoopPoints& loop) const {
  const int64_t joinStart = loop.out - loop.join;
  const int64_t length = loop.out - loop.in;
  for (int64_t p = std::max(fileStart, joinStart); p < fileStart + frames; ++p) {
    const double k = static_cast<double>(p - joinStart + 1) / static_cast<double>(loop.join + 1);
    const auto w = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * k));
    const int64_t before = p - length;  // as far before the in point as p is before the out
    float* frame = dst + 2 * (p - fileStart);
    for (int c = 0; c < 2; ++c) {
      const float lead = loop.rise ? 0.0f : msamples[2 * before + c];
      frame[c] = frame[c] * (1.0f - w) + lead * w;
    }
  }
}

// Fades in the frames of [fileStart, fileStart + frames) copied to `dst` that lie in the
// join's length after the in point, with the weight the join's fade-out leaves off at.
void LoopReader::riseFromIn(float* dst, int64_t fileStart, int64_t frames,
                            const LoopPoints& loop) const {
  const int64_t riseEnd = std::min(loop.in + loop.join, fileStart + frames);
  for (int64_t p = std::max(fileStart, loop.in); p < riseEnd; ++p) {
    const double k = static_cast<double>(p - loop.in + 1) / static_cast<double>(loop.join + 1);
    const auto w = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * k));
    float* frame = dst + 2 * (p - fileStart);
    frame[0] *= w;
    frame[1] *= w;
  }
}

int64_t LoopReader::filePositionOf(int64_t streamFrame) const {
  if (mlogCount == 0) {
    return mposition;
  }
  // Newest first: the frame asked for is almost always among the last few reads.
  for (int k = 0; k < mlogCount; ++k) {
    const Entry& e = mlog[static_cast<size_t>((mlogNext - 1 - k + kLogSize) % kLogSize)];
    if (e.streamStart <= streamFrame) {
      const int64_t into = std::min(streamFrame - e.streamStart, e.frames);
      return std::min(e.fileStart + into, mlength);
    }
  }
  // Older than the log reaches: the oldest read is the best answer.
  return mlog[static_cast<size_t>((mlogNext - mlogCount + kLogSize) % kLogSize)].fileStart;
}

}  // namespace media
