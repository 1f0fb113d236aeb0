#include "platform/media/PlayerEngine.h"

#include "platform/framework/Memory.h"
#include "platform/media/PlayerRanges.h"
#include "platform/media/WorkerThreads.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace media {

// SoundTouch's time-stretch lays segments of the input end to end, each found within a seek
// window and joined to the last by a crossfade. Where it runs faster than the input (its own
// tempo, the player's tempo over the pitch's ratio, above 1) the input between two segments
// is skipped: with the library's own lengths for that tempo (some 50-75 ms segments, 15-20 ms
// seek windows) a click track's 40-ms clicks at 130 % and -3 semitones lost their attack in
// one beat of five, down to a tenth of their level. There the segments are short, 12 ms found
// within 12 ms (a seek window shorter than a low tone's period put 110 Hz off by 4 %), which
// keeps every such click at half its level or more up to 150 % and -12 semitones
// (PlayerEngineTest's click retention; the README's table). Below that tempo segments overlap
// and nothing is skipped: the library's lengths stay. Short segments cost the stretch three
// to four times its processor time, and let long low chords flutter a little (their level by
// some 6 %). The crossfade is 6 ms at every tempo: a segment is at least two of them, and a
// longer crossfade, set on the render thread, would be allocated there.
class Stretch final : public soundtouch::SoundTouch {
 public:
  static constexpr int kOverlapMs = 6;
  // The player's tempo, and its pitch (semitones): SoundTouch's own setters, then the segments
  // fitted to the tempo they make. Re-tuning the tempo alone allocates nothing.
  void tune(double timeRate) {
    setTempo(timeRate);
    fit();
  }
  void tune(double timeRate, double semitones) {
    setTempo(timeRate);
    setPitchSemiTones(semitones);
    fit();
  }

 private:
  static constexpr double kShortFrom = 1.01;  // the stretch's tempo, the pitch counted
  static constexpr int kShortSequenceMs = 12;
  static constexpr int kShortSeekMs = 12;
  void fit() {
    // `tempo` is the time-stretch stage's own.
    const bool shortSegments = tempo >= kShortFrom;
    if (shortSegments == mshort) {
      return;
    }
    mshort = shortSegments;
    setSetting(SETTING_SEQUENCE_MS, shortSegments ? kShortSequenceMs : 0);
    setSetting(SETTING_SEEKWINDOW_MS, shortSegments ? kShortSeekMs : 0);
  }
  bool mshort = false;
};

static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>,
              "the engine hands SoundTouch 32-bit float samples");

namespace {
using ranges::kMaxPitchCents;
using ranges::kMaxTimeRate;
using ranges::kMinTimeRate;
// Frames handed to the stretcher at a time.
constexpr int kFeedFrames = 1024;
// The stretcher works on three channels: the two of the sound, and a third that carries
// where each frame stands in the stream read (its place), as a sawtooth of kPlacePeriod
// frames at a level far below anything heard (at most some -60 dB, so that it never sways
// the stretch's choice of segments). What comes out of that channel says which frame of the
// file each frame rendered came from, through the time-stretch's segments (at 70 % a frame
// in the middle of an 80-ms segment stands up to 25 ms from where the tempo alone puts it),
// the pitch shift's resampling and its filter. Where a segment's crossfade or the sawtooth's
// wrap blurs it, the tempo's own count stands.
constexpr int kChannels = 3;
constexpr int64_t kPlacePeriod = int64_t{1} << 20;
constexpr float kPlaceScale = 1.0f / static_cast<float>(int64_t{1} << 30);
// A place further than this from the tempo's count (seconds of the stream) is a blur.
constexpr double kPlaceTrust = 0.1;
// Crossfade at a seek: about 3 ms, enough to hide the jump.
constexpr int kFadeFrames = 128;
// Fade at a pause and at a start: short enough to feel immediate, long enough that the
// waveform's step at any level stays below what a tone makes by itself.
constexpr double kPauseFadeSeconds = 0.006;
// A change of volume or balance while the sound plays: as long as the equaliser's changes.
constexpr double kGainRampSeconds = 0.008;
// How far back a rewind finds the equaliser's state: the output's queue (0.15 s) and more.
constexpr double kEqualiserKeptSeconds = 0.3;
// Marks kept: a slice each, enough for slices of a few milliseconds over that time.
constexpr size_t kEqualiserMarks = 256;
// quietFrames of an engine that has not sounded yet (held there, so it never wraps).
constexpr int64_t kQuietSinceEver = int64_t{1} << 40;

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
// Priming a stretcher takes tens of milliseconds, and a player is made for every track:
// the stretchers of an engine that goes are kept for the next one with the same rates and
// slice size. Engines come and go on the owner thread; the lock only guards against tests
// that make them on several threads.
class StretcherPool {
 public:
  // An engine's stretchers hold.
  static constexpr size_t kKept = 3;
  struct Key {
    int sampleRate = 0, outputRate = 0, maxSlice = 0;
    bool operator==(const Key&) const = default;
  };
  static StretcherPool& instance() {
    // Never destroyed: an engine may go after the statics do, as a player held in a static
    // goes when the program ends by exit().
    static StretcherPool* pool = new StretcherPool;
    return *pool;
  }
  std::unique_ptr<Stretch> take(const Key& key) {
    std::lock_guard lock(mmutex);
    if (!(key == mkey) || mspare.empty()) {
      return nullptr;
    }
    auto stretcher = std::move(mspare.back());
    mspare.pop_back();
    return stretcher;
  }
  // The rates and slice size of the engine made last: the stretchers kept are for those
  // from now on (the next engine is likely to have them too); those kept for others go.
  void expect(const Key& key) {
    std::lock_guard lock(mmutex);
    if (!(key == mkey)) {
      mspare.clear();
      mkey = key;
    }
  }
  // Keeps `stretcher`, back at unison and normal tempo (its buffers keep their size), when
  // it is for the engine made last; one for other rates goes.
  void give(const Key& key, std::unique_ptr<Stretch> stretcher) {
    if (!stretcher) {
      return;
    }
    stretcher->tune(1.0, 0.0);
    stretcher->clear();
    std::lock_guard lock(mmutex);
    if (key == mkey && mspare.size() < kKept) {
      mspare.push_back(std::move(stretcher));
    }
  }
  // The key of the engine made last while fewer stretchers than an engine holds are kept
  // for it; none before any was made.
  std::optional<Key> wanting() {
    std::lock_guard lock(mmutex);
    if (mkey == Key{} || mspare.size() >= kKept) {
      return std::nullopt;
    }
    return mkey;
  }
  size_t size() {
    std::lock_guard lock(mmutex);
    return mspare.size();
  }
  // How many more stretchers `key` wants kept (those for other rates go).
  size_t missing(const Key& key) {
    std::lock_guard lock(mmutex);
    return key == mkey ? kKept - mspare.size() : kKept;
  }

 private:
  std::mutex mmutex;
  Key mkey;
  std::vector<std::unique_ptr<Stretch>> mspare;
};

// The key of an engine made with these arguments, as its constructor makes it.
StretcherPool::Key poolKey(int sampleRate, int outputRate, int maxFramesPerSlice) {
  const int rate = std::max(sampleRate, 1);
  return {rate, outputRate > 0 ? outputRate : rate, ranges::framesPerSlice(maxFramesPerSlice)};
}

}  // namespace

PlayerEngine::PlayerEngine(const float* samples, int64_t frames, int sampleRate,
                           int maxFramesPerSlice, int outputRate)
    : msamples(samples),
      mlength(std::max<int64_t>(frames, 0)),
      msampleRate(std::max(sampleRate, 1)),
      mmaxSlice(ranges::framesPerSlice(maxFramesPerSlice)),
      moutputRate(outputRate > 0 ? outputRate : msampleRate),
      mrateRatio(static_cast<double>(msampleRate) / moutputRate),
      mpauseFade(std::max(16, static_cast<int>(std::lround(kPauseFadeSeconds * moutputRate)))),
      mquiet(kQuietSinceEver),
      mgainRamp(std::max(16, static_cast<int>(std::lround(kGainRampSeconds * moutputRate)))),
      mfeed(static_cast<size_t>(kFeedFrames) * 2),
      mfeedPlaced(static_cast<size_t>(kFeedFrames) * kChannels),
      mstretched(static_cast<size_t>(mmaxSlice) * kChannels),
      mfade(static_cast<size_t>(kFadeFrames) * 2),
      mmarks(kEqualiserMarks),
      mequaliserKept(
          std::max<int64_t>(std::llround(kEqualiserKeptSeconds * moutputRate), mmaxSlice)),
      mreplay(static_cast<size_t>(mmaxSlice) * 2) {
  mequaliserInput.assign(static_cast<size_t>(mequaliserKept) * 2, 0.0f);
  mreader.setSource(msamples, mlength);
  StretcherPool::instance().expect({msampleRate, moutputRate, mmaxSlice});
  // Render has not started, so this thread may play both sides to fill the slots. Render
  // needs one stretcher from the start; the spares the pool holds fill the other two slots,
  // and an empty one gets its stretcher when the pitch first changes (setPitchCents).
  for (int i = 0; i < 3; ++i) {
    mstretchers.writeSlot() =
        i < 2 ? StretcherPool::instance().take({msampleRate, moutputRate, mmaxSlice})
              : spareStretcher();
    mstretchers.publish();
    mstretchers.update();
  }
  mstretcher = mstretchers.read().get();
  mparams.equaliser = EqualiserDesign::make(EqualiserGains{}, moutputRate);
  publish();
}

PlayerEngine::~PlayerEngine() {
  // Render has stopped (the output goes before the engine), so all three are ours.
  for (Stretcher& stretcher : mstretchers.slots()) {
    StretcherPool::instance().give({msampleRate, moutputRate, mmaxSlice}, std::move(stretcher));
  }
}

// A stretcher from the pool, or a new one. Owner thread.
PlayerEngine::Stretcher PlayerEngine::spareStretcher() {
  Stretcher stretcher = StretcherPool::instance().take({msampleRate, moutputRate, mmaxSlice});
  if (stretcher) {
    return stretcher;
  }
  stretcher = makeStretcher(msampleRate, moutputRate, mmaxSlice);
  releaseMemoryWhenIdle();
  return stretcher;
}

void PlayerEngine::primeSpareStretchers() {
  StretcherPool& pool = StretcherPool::instance();
  size_t made = 0;
  try {
    for (; made < StretcherPool::kKept; ++made) {
      const std::optional<StretcherPool::Key> key = pool.wanting();
      if (!key) {
        break;
      }
      pool.give(*key, makeStretcher(key->sampleRate, key->outputRate, key->maxSlice));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the engine makes what it lacks when it needs it.
  }
  if (made > 0) {
    releaseMemoryWhenIdle();
  }
}

bool PlayerEngine::stretchersReady(int sampleRate, int outputRate, int maxFramesPerSlice) {
  return StretcherPool::instance().missing(poolKey(sampleRate, outputRate, maxFramesPerSlice)) == 0;
}

void PlayerEngine::primeStretchers(int sampleRate, int outputRate, int maxFramesPerSlice) {
  const StretcherPool::Key key = poolKey(sampleRate, outputRate, maxFramesPerSlice);
  StretcherPool& pool = StretcherPool::instance();
  pool.expect(key);
  // Each on a thread of its own: the wait is one stretcher's priming.
  const auto wanted = static_cast<int>(pool.missing(key));
  if (wanted <= 0) {
    return;
  }
  WorkerJob job(wanted, [&key, &pool](int) {
    try {
      pool.give(key, makeStretcher(key.sampleRate, key.outputRate, key.maxSlice));
    } catch (const std::bad_alloc&) {
      // Out of memory: the engine makes what it lacks when it needs it.
    }
  });
  job.join();
  releaseMemoryWhenIdle();
}

size_t PlayerEngine::spareStretchersKept() { return StretcherPool::instance().size(); }

// A stretcher at unison and normal tempo whose buffers have already reached their largest
// size, so that they never grow on the render thread; re-tuning it later (setTempo,
// setPitchSemiTones, clear) keeps them. At each extreme of pitch it runs as render does
// with the largest slice, at the fastest tempo and then at the slowest without a clear (as
// render changes the tempo: what the fast tempo left waiting is then worked off in one go),
// each past its start-up latency and a few feeds more, but fed twice as much at a time as
// render feeds. That sizes every stage for twice the most one of render's feeds can make it
// pass on (the time-stretch stage works in whole windows, so one feed can release several
// at once), whatever the slices.
PlayerEngine::Stretcher PlayerEngine::makeStretcher(int sampleRate, int outputRate, int maxSlice) {
  auto stretcher = std::make_unique<Stretch>();
  stretcher->setSampleRate(static_cast<unsigned>(sampleRate));
  stretcher->setChannels(kChannels);
  // The segment lengths follow the time-stretch's tempo (Stretch::fit); the crossfade stays.
  stretcher->setSetting(SETTING_OVERLAP_MS, Stretch::kOverlapMs);
  stretcher->setSetting(SETTING_USE_QUICKSEEK, 0);
  stretcher->setSetting(SETTING_USE_AA_FILTER, 1);
  // Resampling to the output rate; it stays through every later re-tuning.
  stretcher->setRate(static_cast<double>(sampleRate) / outputRate);
  constexpr int feed = 2 * kFeedFrames;
  const std::vector<float> in(static_cast<size_t>(feed) * kChannels, 0.0f);
  std::vector<float> out(static_cast<size_t>(maxSlice) * kChannels);
  const auto slice = static_cast<unsigned>(maxSlice);
  for (double semitones : {-kMaxPitchCents / 100.0, kMaxPitchCents / 100.0}) {
    stretcher->setPitchSemiTones(semitones);
    for (double tempo : {kMaxTimeRate, kMinTimeRate}) {
      stretcher->setTempo(tempo);
      const int feeds = stretcher->getSetting(SETTING_INITIAL_LATENCY) / feed + 4;
      for (int fed = 0; fed < feeds;) {
        for (unsigned got = 0;;) {
          got += stretcher->receiveSamples(out.data() + kChannels * got, slice - got);
          if (got >= slice) {
            break;
          }
          stretcher->putSamples(in.data(), feed);
          ++fed;
        }
      }
    }
    stretcher->clear();
  }
  stretcher->tune(1.0, 0.0);
  stretcher->clear();
  // Its buffers grew step by step, and the pages of the smaller ones left behind stay with
  // the process: its callers have them trimmed once the program is idle, once a batch.
  return stretcher;
}

// ---- owner thread ----

void PlayerEngine::publish() {
  mhandOver.writeSlot() = mparams;
  mhandOver.publish();
}

void PlayerEngine::setPlaying(bool playing) {
  const uint64_t state = mplayState.load(std::memory_order_relaxed);
  if (((state & 1) != 0) == playing) {
    return;
  }
  // Sequentially consistent: an output that rests reads it after saying so (see
  // PortAudioOutput's rest).
  mplayState.store((((state >> 1) + 1) << 1) | (playing ? 1 : 0), std::memory_order_seq_cst);
}

bool PlayerEngine::silentFor(int64_t frames) const {
  return mplayTaken.load(std::memory_order_acquire) ==
             mplayState.load(std::memory_order_relaxed) >> 1 &&
         mquiet.load(std::memory_order_acquire) >= frames;
}

void PlayerEngine::setTimeRate(double rate) {
  mparams.timeRate = ranges::timeRate(rate);
  publish();
}

void PlayerEngine::setPitchCents(double cents) {
  cents = ranges::pitchCents(cents);
  if (cents == mpitchCents) {
    return;
  }
  mpitchCents = cents;
  // The spare stretcher is ours alone until it is published. Re-tuning it redesigns its
  // anti-alias filter, which allocates: that is why it happens here and not in render.
  // Render sets the tempo again when it takes it; giving it the current one here keeps that
  // a no-op in the usual case.
  Stretcher& slot = mstretchers.writeSlot();
  if (!slot) {
    slot = spareStretcher();
  }
  Stretch& spare = *slot;
  spare.tune(mparams.timeRate, mpitchCents / 100.0);
  spare.clear();
  mstretchers.publish();
}

void PlayerEngine::setInputGain(double gain) {
  mparams.inputGain = ranges::inputVolume(gain);
  publish();
}

void PlayerEngine::setOutputGain(double gain) {
  mparams.outputGain = ranges::outputVolume(gain);
  publish();
}

void PlayerEngine::setPan(double pan) {
  mparams.pan = ranges::pan(pan);
  publish();
}

void PlayerEngine::setLoop(bool looping, double inSeconds, double outSeconds) {
  mparams.loop = LoopPoints::make(looping, inSeconds, outSeconds, msampleRate, mlength);
  publish();
}

void PlayerEngine::setEqualiser(const EqualiserGains& gains) {
  mparams.equaliser = EqualiserDesign::make(gains, moutputRate);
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

void PlayerEngine::restartAt(double seconds) {
  if (!std::isfinite(seconds)) {
    seconds = currentTime();
  }
  // The seek first: once render sees the restart, it sees the seek too.
  seek(seconds);
  mrestarts.fetch_add(1, std::memory_order_release);
}

double PlayerEngine::currentTime() const {
  if (mseekTaken.load(std::memory_order_acquire) !=
      mseekRequested.load(std::memory_order_acquire)) {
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
    mframesRendered += slice;
    out += 2 * slice;
    frames -= slice;
  }
}

void PlayerEngine::applyParams(const Params& p) {
  if (p.timeRate != mtimeRate) {
    mtimeRate = p.timeRate;
    mstretcher->tune(mtimeRate);
  }
  // Balance: the far side is turned down, the near side stays at full level.
  const double gain = p.inputGain * p.outputGain;
  const auto left = static_cast<float>(gain * std::min(1.0, 1.0 - p.pan));
  const auto right = static_cast<float>(gain * std::min(1.0, 1.0 + p.pan));
  if (left != mtargetLeft || right != mtargetRight) {
    // From where the gains stand, also in the middle of a change.
    mtargetLeft = left;
    mtargetRight = right;
    mstepLeft = (mtargetLeft - mgainLeft) / static_cast<float>(mgainRamp);
    mstepRight = (mtargetRight - mgainRight) / static_cast<float>(mgainRamp);
    mgainRampLeft = mgainRamp;
  }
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
  mcountStream = 0.0;
  mended = false;
}

void PlayerEngine::rewindTo(double seconds, float level, int64_t frame) {
  if (mstretchers.pending()) {
    // A new pitch starts with what is written again: the output's own crossfade from what
    // it held queued covers the handover, so the stretcher is swapped without one of its own.
    mstretchers.update();
    mstretcher = mstretchers.read().get();
    mstretcher->tune(mtimeRate);
  }
  moveTo(std::clamp(seconds, 0.0, lengthSeconds()));
  if (!restoreEqualiser(frame)) {
    // Its state there is no longer known: from rest, its bands rise with the sound that is
    // faded in over what was queued.
    mequaliser.reset();
    mmarksMade = 0;
  }
  if (frame >= 0) {
    mframesRendered = frame;
  }
  mheard.store(seconds, std::memory_order_relaxed);
  menvelope = std::clamp(level, 0.0f, 1.0f);
  mstopping = false;
  if (menvelope > 0.0f) {
    mquiet.store(0, std::memory_order_release);
  }
}

// The equaliser back to its state at frame `frame`: the last mark at or before it, run on over
// the input kept from there. The marks after it go, as the frames from `frame` on are
// rendered again. False when the frame is not within what is kept.
bool PlayerEngine::restoreEqualiser(int64_t frame) {
  if (frame < 0 || frame > mframesRendered || frame < mframesRendered - mequaliserKept) {
    return false;
  }
  const uint64_t oldest = mmarksMade > kEqualiserMarks ? mmarksMade - kEqualiserMarks : 0;
  uint64_t i = mmarksMade;
  while (i > oldest && mmarks[(i - 1) % kEqualiserMarks].frame > frame) {
    --i;
  }
  if (i == oldest) {
    return false;
  }
  EqualiserMark& mark = mmarks[(i - 1) % kEqualiserMarks];
  if (mark.frame < mframesRendered - mequaliserKept) {
    return false;
  }
  mequaliser.restore(mark.state);
  // The frames of the mark's slice before `frame` (a slice that went through the equaliser,
  // or silence after it, which did not). The mark keeps them for a rewind further back, and
  // the next slice rendered leaves its own.
  const int64_t run = std::min<int64_t>(mark.frames, frame - mark.frame);
  mark.frames = static_cast<int>(run);
  mmarksMade = i;
  for (int64_t done = 0; done < run;) {
    const int64_t at = (mark.frame + done) % mequaliserKept;
    const int piece = static_cast<int>(std::min(run - done, mequaliserKept - at));
    std::memcpy(mreplay.data(), mequaliserInput.data() + 2 * at,
                static_cast<size_t>(piece) * 2 * sizeof(float));
    mequaliser.process(mreplay.data(), piece);
    done += piece;
  }
  if (mark.generation != mequaliserGeneration) {
    // A design taken since that frame applies from it on.
    mequaliser.setDesign(mhandOver.read().equaliser);
  }
  return true;
}

// The equaliser's state and input at the start of a slice it filters.
void PlayerEngine::keepEqualiserInput(const float* in, int frames) {
  EqualiserMark& mark = mmarks[mmarksMade % kEqualiserMarks];
  mark.frame = mframesRendered;
  mark.frames = frames;
  mark.generation = mequaliserGeneration;
  mequaliser.save(mark.state);
  ++mmarksMade;
  for (int done = 0; done < frames;) {
    const int64_t at = (mframesRendered + done) % mequaliserKept;
    const int piece = static_cast<int>(std::min<int64_t>(frames - done, mequaliserKept - at));
    std::memcpy(mequaliserInput.data() + 2 * at, in + 2 * done,
                static_cast<size_t>(piece) * 2 * sizeof(float));
    done += piece;
  }
}

// Swaps in the stretcher the owner has re-tuned and restarts the stream at file frame
// `heard`, so the new pitch carries on from there. The one given up goes back to the owner,
// so the caller must have taken all it wants from it.
void PlayerEngine::takeStretcher(int64_t heard) {
  mstretchers.update();
  mstretcher = mstretchers.read().get();
  // Only the time-stretch stage hears of a tempo change: nothing is allocated.
  mstretcher->tune(mtimeRate);
  mstretcher->clear();
  if (!mended) {
    mreader.seek(heard);
    mheardStream = 0.0;
    mcountStream = 0.0;
  }
}

// Stretched audio for `frames` frames, straight from SoundTouch.
void PlayerEngine::produce(float* out, int frames) {
  if (mended) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    return;
  }
  int got = 0;
  float* stretched = mstretched.data();
  // Far more feeds than any tempo needs; only a stretcher that stopped answering hits it.
  int feedsLeft = 64 + 4 * frames / kFeedFrames;
  for (;;) {
    got += static_cast<int>(mstretcher->receiveSamples(stretched + kChannels * got,
                                                       static_cast<unsigned>(frames - got)));
    if (got >= frames || feedsLeft-- == 0) {
      break;
    }
    const int64_t first = mreader.streamFrames();
    mreader.read(mfeed.data(), kFeedFrames, mloop);
    for (int i = 0; i < kFeedFrames; ++i) {
      float* to = mfeedPlaced.data() + kChannels * i;
      to[0] = mfeed[static_cast<size_t>(2 * i)];
      to[1] = mfeed[static_cast<size_t>(2 * i + 1)];
      to[2] = static_cast<float>((first + i) % kPlacePeriod) * kPlaceScale;
    }
    mstretcher->putSamples(mfeedPlaced.data(), kFeedFrames);
  }
  for (int i = 0; i < got; ++i) {
    out[2 * i] = stretched[kChannels * i];
    out[2 * i + 1] = stretched[kChannels * i + 1];
  }
  if (got < frames) {
    std::memset(out + 2 * got, 0, static_cast<size_t>(frames - got) * 2 * sizeof(float));
  }
  // Each output frame stands for timeRate input frames (times the rate conversion): that
  // is the stretcher's own ratio, and it keeps the position on what is heard rather than on
  // what was read ahead. The place channel of the last frame made says more exactly where.
  const double perFrame = mtimeRate * mrateRatio;
  double heard = mheardStream + frames * perFrame;
  if (got > 0) {
    const double place = static_cast<double>(stretched[kChannels * (got - 1) + 2] / kPlaceScale);
    const double period = static_cast<double>(kPlacePeriod);
    // The place's wrap nearest to the count.
    const double lastByCount = heard - (frames - got + 1) * perFrame;
    double placed = place + period * std::round((lastByCount - place) / period);
    placed += (frames - got + 1) * perFrame;
    if (std::abs(placed - heard) < kPlaceTrust * msampleRate) {
      heard = placed;
    }
  }
  mheardStream = std::clamp(heard, 0.0, static_cast<double>(mreader.streamFrames()));
  mcountStream =
      std::min(mcountStream + frames * perFrame, static_cast<double>(mreader.streamFrames()));
}

// Equaliser, gains and balance; their changes move over a few milliseconds.
void PlayerEngine::finish(float* out, int frames) {
  keepEqualiserInput(out, frames);
  mequaliser.process(out, frames);
  int i = 0;
  for (; i < frames && mgainRampLeft > 0; ++i) {
    if (--mgainRampLeft == 0) {
      mgainLeft = mtargetLeft;
      mgainRight = mtargetRight;
    } else {
      mgainLeft += mstepLeft;
      mgainRight += mstepRight;
    }
    out[2 * i] *= mgainLeft;
    out[2 * i + 1] *= mgainRight;
  }
  if (mgainLeft != 1.0f || mgainRight != 1.0f) {
    for (; i < frames; ++i) {
      out[2 * i] *= mgainLeft;
      out[2 * i + 1] *= mgainRight;
    }
  }
}

// Pausing: the sound fades out over a few milliseconds, then silence. The position stays
// where the fade began (what currentTime said when the pause was asked for); once the fade is
// over the stream goes back there, so that playing again starts at the position shown and
// repeats the few faded milliseconds rather than skipping them.
void PlayerEngine::fadeOut(float* out, int frames) {
  if (!mstopping) {
    mstopping = true;
    mstoppedAt = mheard.load(std::memory_order_relaxed);
  }
  const float step = 1.0f / static_cast<float>(mpauseFade);
  const int sounding = std::min(frames, static_cast<int>(std::ceil(menvelope / step)) + 1);
  produce(out, sounding);
  std::memset(out + 2 * sounding, 0, static_cast<size_t>(frames - sounding) * 2 * sizeof(float));
  finish(out, frames);
  int i = 0;
  for (; i < frames && menvelope > 0.0f; ++i) {
    menvelope = std::max(0.0f, menvelope - step);
    out[2 * i] *= menvelope;
    out[2 * i + 1] *= menvelope;
  }
  std::memset(out + 2 * i, 0, static_cast<size_t>(frames - i) * 2 * sizeof(float));
  if (menvelope == 0.0f) {
    mstopping = false;
    moveTo(mstoppedAt);
    mquiet.store(frames - i, std::memory_order_release);
  }
}

// Starting (after a load, a pause or the end of the file): the sound fades in.
void PlayerEngine::fadeIn(float* out, int frames) {
  const float step = 1.0f / static_cast<float>(mpauseFade);
  for (int i = 0; i < frames && menvelope < 1.0f; ++i) {
    menvelope = std::min(1.0f, menvelope + step);
    out[2 * i] *= menvelope;
    out[2 * i + 1] *= menvelope;
  }
}

void PlayerEngine::renderSlice(float* out, int frames) {
  if (mhandOver.update()) {
    applyParams(mhandOver.read());
  }
  if (const uint64_t restarts = mrestarts.load(std::memory_order_acquire);
      restarts != mrestartsSeen) {
    // What was sounding went with the output that stopped: nothing of it fades out now.
    mrestartsSeen = restarts;
    menvelope = 0.0f;
    mstopping = false;
  }
  const uint64_t playState = mplayState.load(std::memory_order_acquire);
  const bool playing = (playState & 1) != 0;
  if (!playing && menvelope > 0.0f && !mended) {
    // A seek or a re-tuning asked for meanwhile waits until the fade is over.
    fadeOut(out, frames);
    mplayTaken.store(playState >> 1, std::memory_order_release);
    return;
  }
  mstopping = false;
  const uint64_t requested = mseekRequested.load(std::memory_order_acquire);
  const bool seekNow = requested != mseekSeen;
  const bool retuneNow = mstretchers.pending();
  // The new pitch starts where the fade-out of the old one starts, so that both sides of
  // the crossfade play the same stretch of the file.
  const int64_t heardBefore =
      retuneNow ? mreader.filePositionOf(static_cast<int64_t>(mcountStream)) : 0;
  int fade = 0;
  double pausedAt = -1.0;
  if ((seekNow || retuneNow) && playing && !mended && menvelope > 0.0f) {
    // Keep a few milliseconds of the old place or pitch to fade out under the new one.
    fade = std::min(frames, kFadeFrames);
    produce(mfade.data(), fade);
  }
  if (retuneNow) {
    takeStretcher(heardBefore);
  }
  if (seekNow) {
    mseekSeen = requested;
    const double target = mseekTarget.load(std::memory_order_relaxed);
    moveTo(target);
    pausedAt = target;
  }

  const auto quietFor = [this](int silent) {
    const int64_t before = mquiet.load(std::memory_order_relaxed);
    mquiet.store(std::min(before + silent, kQuietSinceEver), std::memory_order_release);
  };
  if (!playing) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    menvelope = 0.0f;
    if (pausedAt >= 0.0) {
      mheard.store(pausedAt, std::memory_order_relaxed);
    }
    mseekTaken.store(mseekSeen, std::memory_order_release);
    quietFor(frames);
    mplayTaken.store(playState >> 1, std::memory_order_release);
    return;
  }

  const bool silent = mended;
  if (menvelope == 0.0f) {
    // Starting from silence: at the level of the settings from the first frame heard, not
    // ramping to it from wherever the gains stood (full level for a new engine); the
    // equaliser too.
    mgainLeft = mtargetLeft;
    mgainRight = mtargetRight;
    mgainRampLeft = 0;
    mequaliser.settle();
  }
  produce(out, frames);
  for (int i = 0; i < fade; ++i) {
    const float in = static_cast<float>(i + 1) / static_cast<float>(fade + 1);
    out[2 * i] = out[2 * i] * in + mfade[static_cast<size_t>(2 * i)] * (1.0f - in);
    out[2 * i + 1] = out[2 * i + 1] * in + mfade[static_cast<size_t>(2 * i + 1)] * (1.0f - in);
  }
  finish(out, frames);
  if (menvelope < 1.0f) {
    fadeIn(out, frames);
  }

  const int64_t heardFrame = mreader.filePositionOf(static_cast<int64_t>(mheardStream));
  if (mreader.pastEnd() && heardFrame >= mlength) {
    // Hold exactly at the end, still "playing", so the clock can see the end. Whatever
    // plays next (after a seek) fades in.
    mended = true;
    menvelope = 0.0f;
  }
  const double heard = mended ? lengthSeconds() : static_cast<double>(heardFrame) / msampleRate;
  mheard.store(heard, std::memory_order_relaxed);
  mseekTaken.store(mseekSeen, std::memory_order_release);
  if (silent) {
    quietFor(frames);
  } else {
    mquiet.store(0, std::memory_order_release);
  }
  mplayTaken.store(playState >> 1, std::memory_order_release);
}

}  // namespace media
