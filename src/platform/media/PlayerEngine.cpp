#include "platform/media/PlayerEngine.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace media {

static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>,
              "the engine hands SoundTouch 32-bit float samples");

namespace {
constexpr double kMinTimeRate = 0.25;
constexpr double kMaxTimeRate = 2.0;
constexpr double kMaxPitchCents = 2400.0;
// Frames handed to the stretcher at a time.
constexpr int kFeedFrames = 1024;
// Crossfade at a seek: about 3 ms, enough to hide the jump.
constexpr int kFadeFrames = 128;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Flushes denormals to zero on the render thread while it renders: decaying filter
// state would otherwise slow the equaliser and SoundTouch down many times over.
class DenormalGuard {
public:
#if defined(__SSE__)
  DenormalGuard() : msaved(_mm_getcsr()) { _mm_setcsr(msaved | 0x8040); }
  ~DenormalGuard() { _mm_setcsr(msaved); }

private:
  unsigned msaved;
#endif
};
}  // namespace

PlayerEngine::PlayerEngine(const float* samples, int64_t frames, int sampleRate,
                           int maxFramesPerSlice)
    : msamples(samples),
      mlength(std::max<int64_t>(frames, 0)),
      msampleRate(std::max(sampleRate, 1)),
      mmaxSlice(std::clamp(maxFramesPerSlice, 16, 16384)),
      mstretcher(std::make_unique<soundtouch::SoundTouch>()),
      mfeed(static_cast<size_t>(kFeedFrames) * 2),
      mfade(static_cast<size_t>(kFadeFrames) * 2) {
  mreader.setSource(msamples, mlength);
  mstretcher->setSampleRate(static_cast<unsigned>(msampleRate));
  mstretcher->setChannels(2);
  primeStretcher();
  mparams.equaliser = EqualiserDesign::make(EqualiserGains{}, msampleRate);
  publish();
}

PlayerEngine::~PlayerEngine() = default;

// Runs the stretcher once at each extreme of tempo and pitch with the largest slice, so
// that its buffers reach their largest size here and never grow on the render thread.
void PlayerEngine::primeStretcher() {
  std::vector<float> out(static_cast<size_t>(mmaxSlice) * 2);
  std::fill(mfeed.begin(), mfeed.end(), 0.0f);
  for (double tempo : {kMinTimeRate, kMaxTimeRate}) {
    for (double semitones : {-kMaxPitchCents / 100.0, kMaxPitchCents / 100.0}) {
      mstretcher->setTempo(tempo);
      mstretcher->setPitchSemiTones(semitones);
      for (int round = 0; round < 3; ++round) {
        while (mstretcher->numSamples() < static_cast<unsigned>(mmaxSlice)) {
          mstretcher->putSamples(mfeed.data(), kFeedFrames);
        }
        mstretcher->receiveSamples(out.data(), static_cast<unsigned>(mmaxSlice));
      }
      mstretcher->clear();
    }
  }
  mstretcher->setTempo(mtimeRate);
  mstretcher->setPitchSemiTones(mpitchCents / 100.0);
  mstretcher->clear();
}

// ---- owner thread ----

void PlayerEngine::publish() {
  mhandOver.writeSlot() = mparams;
  mhandOver.publish();
}

void PlayerEngine::setPlaying(bool playing) { mplaying.store(playing, std::memory_order_release); }

void PlayerEngine::setTimeRate(double rate) {
  mparams.timeRate = std::clamp(finiteOr(rate, 1.0), kMinTimeRate, kMaxTimeRate);
  publish();
}

void PlayerEngine::setPitchCents(double cents) {
  mparams.pitchCents = std::clamp(finiteOr(cents, 0.0), -kMaxPitchCents, kMaxPitchCents);
  publish();
}

void PlayerEngine::setInputGain(double gain) {
  mparams.inputGain = std::clamp(finiteOr(gain, 1.0), 0.0, 1.0);
  publish();
}

void PlayerEngine::setOutputGain(double gain) {
  mparams.outputGain = std::clamp(finiteOr(gain, 1.0), 0.0, 4.0);
  publish();
}

void PlayerEngine::setPan(double pan) {
  mparams.pan = std::clamp(finiteOr(pan, 0.0), -1.0, 1.0);
  publish();
}

void PlayerEngine::setLoop(bool looping, double inSeconds, double outSeconds) {
  mparams.loop = LoopPoints::make(looping, inSeconds, outSeconds, msampleRate, mlength);
  publish();
}

void PlayerEngine::setEqualiser(const EqualiserGains& gains) {
  mparams.equaliser = EqualiserDesign::make(gains, msampleRate);
  ++mparams.equaliserGeneration;
  publish();
}

void PlayerEngine::seek(double seconds) {
  if (!std::isfinite(seconds)) {
    return;
  }
  mseekTarget.store(std::clamp(seconds, 0.0, lengthSeconds()), std::memory_order_relaxed);
  mseekRequested.fetch_add(1, std::memory_order_release);
}

double PlayerEngine::currentTime() const {
  if (mseekTaken.load(std::memory_order_acquire) != mseekRequested.load(std::memory_order_acquire)) {
    return mseekTarget.load(std::memory_order_relaxed);
  }
  return mheard.load(std::memory_order_relaxed);
}

double PlayerEngine::lengthSeconds() const { return static_cast<double>(mlength) / msampleRate; }

// ---- render thread ----

void PlayerEngine::render(float* out, int frames) {
  DenormalGuard guard;
  while (frames > 0) {
    const int slice = std::min(frames, mmaxSlice);
    renderSlice(out, slice);
    out += 2 * slice;
    frames -= slice;
  }
}

void PlayerEngine::applyParams(const Params& p) {
  if (p.timeRate != mtimeRate) {
    mtimeRate = p.timeRate;
    mstretcher->setTempo(mtimeRate);
  }
  if (p.pitchCents != mpitchCents) {
    mpitchCents = p.pitchCents;
    mstretcher->setPitchSemiTones(mpitchCents / 100.0);
  }
  // Balance: the far side is turned down, the near side stays at full level.
  const double gain = p.inputGain * p.outputGain;
  mtargetLeft = static_cast<float>(gain * std::min(1.0, 1.0 - p.pan));
  mtargetRight = static_cast<float>(gain * std::min(1.0, 1.0 + p.pan));
  mloop = p.loop;
  if (p.equaliserGeneration != mequaliserGeneration) {
    mequaliserGeneration = p.equaliserGeneration;
    mequaliser.setDesign(p.equaliser);
  }
}

void PlayerEngine::moveTo(double seconds) {
  const auto frame = static_cast<int64_t>(std::llround(seconds * msampleRate));
  mreader.seek(frame);
  mstretcher->clear();
  mheardStream = 0.0;
  mended = false;
}

// Stretched audio for `frames` frames, straight from SoundTouch.
void PlayerEngine::produce(float* out, int frames) {
  if (mended) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    return;
  }
  int got = 0;
  // Far more feeds than any tempo needs; only a stretcher that stopped answering hits it.
  int feedsLeft = 64 + 4 * frames / kFeedFrames;
  for (;;) {
    got += static_cast<int>(mstretcher->receiveSamples(out + 2 * got,
                                                       static_cast<unsigned>(frames - got)));
    if (got >= frames || feedsLeft-- == 0) {
      break;
    }
    mreader.read(mfeed.data(), kFeedFrames, mloop);
    mstretcher->putSamples(mfeed.data(), kFeedFrames);
  }
  if (got < frames) {
    std::memset(out + 2 * got, 0, static_cast<size_t>(frames - got) * 2 * sizeof(float));
  }
  // Each output frame stands for timeRate input frames: that is the stretcher's own ratio,
  // and it keeps the position on what is heard rather than on what was read ahead.
  mheardStream = std::min(mheardStream + frames * mtimeRate,
                          static_cast<double>(mreader.streamFrames()));
}

// Equaliser, gains and balance, with gain changes ramped over the slice.
void PlayerEngine::finish(float* out, int frames) {
  mequaliser.process(out, frames);
  const float stepLeft = (mtargetLeft - mgainLeft) / static_cast<float>(frames);
  const float stepRight = (mtargetRight - mgainRight) / static_cast<float>(frames);
  if (stepLeft == 0.0f && stepRight == 0.0f) {
    if (mgainLeft != 1.0f || mgainRight != 1.0f) {
      for (int i = 0; i < frames; ++i) {
        out[2 * i] *= mgainLeft;
        out[2 * i + 1] *= mgainRight;
      }
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const float k = static_cast<float>(i + 1);
    out[2 * i] *= mgainLeft + stepLeft * k;
    out[2 * i + 1] *= mgainRight + stepRight * k;
  }
  mgainLeft = mtargetLeft;
  mgainRight = mtargetRight;
}

void PlayerEngine::renderSlice(float* out, int frames) {
  if (mhandOver.update()) {
    applyParams(mhandOver.read());
  }
  const bool playing = mplaying.load(std::memory_order_acquire);
  const uint64_t requested = mseekRequested.load(std::memory_order_acquire);
  int fade = 0;
  double pausedAt = -1.0;
  if (requested != mseekSeen) {
    mseekSeen = requested;
    const double target = mseekTarget.load(std::memory_order_relaxed);
    if (playing && !mended) {
      // Keep a few milliseconds of the old place to fade out under the new one.
      fade = std::min(frames, kFadeFrames);
      produce(mfade.data(), fade);
    }
    moveTo(target);
    pausedAt = target;
  }

  if (!playing) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    if (pausedAt >= 0.0) {
      mheard.store(pausedAt, std::memory_order_relaxed);
    }
    mseekTaken.store(mseekSeen, std::memory_order_release);
    return;
  }

  produce(out, frames);
  for (int i = 0; i < fade; ++i) {
    const float in = static_cast<float>(i + 1) / static_cast<float>(fade + 1);
    out[2 * i] = out[2 * i] * in + mfade[static_cast<size_t>(2 * i)] * (1.0f - in);
    out[2 * i + 1] = out[2 * i + 1] * in + mfade[static_cast<size_t>(2 * i + 1)] * (1.0f - in);
  }
  finish(out, frames);

  const int64_t heardFrame = mreader.filePositionOf(static_cast<int64_t>(mheardStream));
  if (mreader.pastEnd() && heardFrame >= mlength) {
    // Hold exactly at the end, still "playing", so the clock can see the end.
    mended = true;
  }
  const double heard = mended ? lengthSeconds() : static_cast<double>(heardFrame) / msampleRate;
  mheard.store(heard, std::memory_order_relaxed);
  mseekTaken.store(mseekSeen, std::memory_order_release);
}

}  // namespace media
