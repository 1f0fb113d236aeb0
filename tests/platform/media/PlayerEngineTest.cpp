#include "platform/media/PlayerEngine.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// Counting replacements of the global allocation functions. They count only on a thread that
// has switched counting on, so the test can show that the render path allocates and frees
// nothing while the owner's setters (which may allocate) run with counting off.
namespace {
thread_local bool tcounting = false;
std::atomic<long> gallocations{0};
std::atomic<long> gfrees{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (tcounting) {
    gallocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (size == 0) {
    size = 1;
  }
  void* p = nullptr;
  if (alignment > alignof(std::max_align_t)) {
    if (posix_memalign(&p, alignment, size) != 0) {
      p = nullptr;
    }
  } else {
    p = std::malloc(size);
  }
  return p;
}

void release(void* p) {
  if (p != nullptr && tcounting) {
    gfrees.fetch_add(1, std::memory_order_relaxed);
  }
  std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  void* p = allocate(size, alignment);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

constexpr int kEngineRate = 44100;
constexpr int kEngineSlice = 1024;
constexpr double kAmplitude = 0.5;

struct Engine {
  explicit Engine(int maxSlice = kEngineSlice, double hz = 440.0, double seconds = 20.0)
      : samples(measure::stereoSine(hz, seconds, kAmplitude)),
        engine(samples.data(), static_cast<int64_t>(samples.size() / 2), kEngineRate, maxSlice) {}
  std::vector<float> samples;
  media::PlayerEngine engine;
};

// Renders `seconds` in slices of `slice` frames, appending to `out`; allocations and frees
// made meanwhile on this thread are counted.
void render(media::PlayerEngine& engine, double seconds, std::vector<float>& out,
            int slice = kEngineSlice) {
  const auto frames = static_cast<size_t>(seconds * kEngineRate);
  const size_t start = out.size();
  out.resize(start + frames * 2);
  tcounting = true;
  for (size_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(slice), frames - done));
    engine.render(out.data() + start + 2 * done, n);
    done += static_cast<size_t>(n);
  }
  tcounting = false;
}

double centsToRatio(double cents) { return std::pow(2.0, cents / 1200.0); }

TEST(PlayerEngineTest, RenderAllocatesNothingAcrossPitchTempoAndOtherChanges) {
  for (int maxSlice : {kEngineSlice, 4096}) {
    SCOPED_TRACE(maxSlice);
    Engine e(maxSlice);
    std::vector<float> out;
    gallocations = 0;
    gfrees = 0;
    e.engine.setPlaying(true);
    render(e.engine, 0.2, out);
    // Pitch both ways across unison and to the extremes, tempo to its extremes, each change
    // followed by a few slices of odd sizes.
    const double pitches[] = {700, -300, 0, 2400, -2400, 1, -1, 1200, 0};
    const double tempos[] = {1.0, 0.25, 2.0, 0.25, 0.5, 1.3, 1.0};
    int step = 0;
    for (double cents : pitches) {
      for (double tempo : tempos) {
        e.engine.setPitchCents(cents);
        render(e.engine, 0.03, out, 1 + (step * 331) % maxSlice);
        e.engine.setTimeRate(tempo);
        render(e.engine, 0.03, out, 1 + (step * 127) % (2 * maxSlice));
        ++step;
      }
    }
    // A slider dragged through both ranges: a change before nearly every slice.
    uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < 200; ++i) {
      if (i % 2 == 0) {
        e.engine.setPitchCents(-2400 + 4800 * next());
      } else {
        e.engine.setTimeRate(0.25 + 1.75 * next());
      }
      render(e.engine, 0.01, out, 1 + static_cast<int>(next() * maxSlice));
    }
    // Several pitch changes before the render thread looks, and changes while paused.
    for (double cents : {100.0, 200.0, 300.0}) {
      e.engine.setPitchCents(cents);
    }
    render(e.engine, 0.05, out);
    e.engine.setPlaying(false);
    e.engine.setPitchCents(-500);
    e.engine.setTimeRate(0.8);
    render(e.engine, 0.05, out);
    e.engine.setPlaying(true);
    e.engine.seek(3.0);
    e.engine.setPitchCents(500);
    render(e.engine, 0.05, out);
    // The other parameters, and playing on to the end of the file.
    e.engine.setLoop(true, 3.0, 3.2);
    e.engine.setPan(0.5);
    e.engine.setEqualiser(media::EqualiserGains{6.0, -3.0});
    render(e.engine, 0.5, out, 4 * maxSlice);
    e.engine.setLoop(false, 0, 0);
    e.engine.seek(19.9);
    e.engine.setTimeRate(2.0);
    render(e.engine, 0.2, out);
    e.engine.setPitchCents(-700);
    render(e.engine, 0.1, out);
    EXPECT_EQ(e.engine.currentTime(), e.engine.lengthSeconds());
    EXPECT_EQ(gallocations.load(), 0);
    EXPECT_EQ(gfrees.load(), 0);
  }
}

TEST(PlayerEngineTest, PitchChangeIsSeamlessAndLandsAtTheNewPitch) {
  struct Case {
    double fromCents, toCents, tempo;
  };
  for (const Case& c : {Case{0, 700, 1.0}, Case{0, -1200, 1.0}, Case{-500, 1900, 0.75},
                        Case{2400, -2400, 1.5}, Case{300, 301, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.fromCents << " -> " << c.toCents << " at " << c.tempo);
    Engine e;
    e.engine.setTimeRate(c.tempo);
    e.engine.setPitchCents(c.fromCents);
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 1.0, out);
    const double before = e.engine.currentTime();
    e.engine.setPitchCents(c.toCents);
    render(e.engine, 1.0, out);

    const size_t change = kEngineRate;  // the pitch changed after one second
    EXPECT_NEAR(measure::frequency(out, 0, 0.5, 1.0), 440.0 * centsToRatio(c.fromCents),
                440.0 * centsToRatio(c.fromCents) * 0.01);
    EXPECT_NEAR(measure::frequency(out, 0, 1.2, 2.0), 440.0 * centsToRatio(c.toCents),
                440.0 * centsToRatio(c.toCents) * 0.01);
    // The play position runs on through the change at the tempo, as the stretcher places
    // what it renders: a frame in the middle of one of its segments stands up to the
    // segment's share of the tempo away from the tempo's count (some 60 ms where +19
    // semitones at 75 % stretch by a quarter).
    EXPECT_NEAR(e.engine.currentTime(), before + c.tempo,
                2.0 * kEngineSlice / kEngineRate * c.tempo + 0.06);

    // Around the change: no run of silence (a few samples near a zero crossing at most) and
    // no step larger than the faster of the two tones can make from one sample to the next.
    const double fastest = 440.0 * centsToRatio(std::max(c.fromCents, c.toCents));
    const double maxStep = 2 * M_PI * fastest / kEngineRate * kAmplitude * 1.3 + 0.01;
    int quiet = 0, longestQuiet = 0;
    double largestStep = 0;
    for (size_t f = change - kEngineSlice; f < change + 4 * kEngineSlice; ++f) {
      const float v = out[2 * f];
      quiet = std::abs(v) < 0.02 * kAmplitude ? quiet + 1 : 0;
      longestQuiet = std::max(longestQuiet, quiet);
      largestStep = std::max(largestStep, static_cast<double>(std::abs(v - out[2 * (f - 1)])));
    }
    EXPECT_LT(longestQuiet, 8);
    EXPECT_LT(largestStep, maxStep);
  }
}

// An output that writes again over what it holds queued sets the engine back to a place it
// rendered, at the fade level it had there: the render goes on from that file time with what
// the engine has been told since (here a pause: its fade starts there, and the position
// stays there), at every tempo, allocating nothing; from level 0 while playing it fades in.
TEST(PlayerEngineTest, RewindingRendersAgainFromThePlaceAndLevelGiven) {
  for (const double tempo : {0.7, 1.0, 2.0}) {
    SCOPED_TRACE(tempo);
    Engine e;
    e.engine.setTimeRate(tempo);
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 1.0, out);
    const double place = e.engine.renderedTime();
    const float level = e.engine.level();
    render(e.engine, 0.5, out);
    EXPECT_GT(e.engine.renderedTime(), place + 0.4 * tempo);
    e.engine.setPlaying(false);
    tcounting = true;
    e.engine.rewindTo(place, level);
    tcounting = false;
    std::vector<float> again;
    render(e.engine, 0.2, again);
    EXPECT_EQ(gallocations.load(), 0);
    // The pause's fade starts at once, from full level, and the position stays at the place.
    EXPECT_GT(std::abs(again[0]) + std::abs(again[20]) + std::abs(again[40]), 0.01);
    EXPECT_LT(measure::rms(again, 0, 0.05, 0.2, kEngineRate), 1e-6);
    EXPECT_NEAR(e.engine.currentTime(), place, 1e-9);

    // Back at level 0 while playing: the sound fades in from silence.
    e.engine.setPlaying(true);
    e.engine.rewindTo(place, 0.0f);
    std::vector<float> start;
    render(e.engine, 0.5, start);
    EXPECT_LT(std::abs(start[0]), kAmplitude / 100);
    EXPECT_NEAR(measure::frequency(start, 0, 0.1, 0.5, kEngineRate), 440.0, 2.0);
    EXPECT_NEAR(e.engine.currentTime(), place + 0.5 * tempo, 0.03);
  }
}

// A rewind with the equaliser set: the sound rendered again goes through the filters as they
// stood at that frame (a frame in the middle of a slice, with a band changed since or not), so
// its level carries on. Filters started from rest instead (the frame not given: what an
// output that cannot tell it gets) let a boosted band's tone dip for some milliseconds.
TEST(PlayerEngineTest, RewindingKeepsTheEqualisersStateAtTheFrameGiven) {
  constexpr double hz = 100.0;  // the tone and the band boosted
  constexpr int band = 7;
  ASSERT_EQ(media::equaliserCentre(band), hz);
  struct Case {
    bool frameGiven;
    double changedTo;  // the band's gain set after the frame (NaN: no change)
    bool again;        // rewound a second time, a little further back
  };
  for (const Case c : {Case{true, NAN, false}, Case{true, 6.0, false}, Case{true, NAN, true},
                       Case{false, NAN, false}}) {
    SCOPED_TRACE(testing::Message() << "frame given " << c.frameGiven << ", changed to "
                                    << c.changedTo << ", again " << c.again);
    Engine e(kEngineSlice, hz, 5.0);
    gallocations = 0;
    media::EqualiserGains gains{};
    gains[band] = 12.0;
    e.engine.setEqualiser(gains);
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 1.0, out);
    const double steady = measure::rms(out, 0, 0.5, 1.0, kEngineRate);
    // The frame rewound to lies 300 frames into the next slice.
    const int64_t frame = e.engine.framesRendered() + 300;
    const double place = e.engine.renderedTime() + 300.0 / kEngineRate;
    render(e.engine, 0.1, out);
    if (!std::isnan(c.changedTo)) {
      gains[band] = c.changedTo;
      e.engine.setEqualiser(gains);
      render(e.engine, 0.02, out);
    }
    tcounting = true;
    e.engine.rewindTo(place, e.engine.level(), c.frameGiven ? frame : -1);
    tcounting = false;
    std::vector<float> again;
    if (c.again) {
      render(e.engine, 0.05, again);
      again.clear();
      e.engine.rewindTo(place - 200.0 / kEngineRate, e.engine.level(), frame - 200);
    }
    render(e.engine, 0.3, again);
    EXPECT_EQ(gallocations.load(), 0);
    // Every 5 ms from the rewind on at the level before it or after it, at least.
    const double after = measure::rms(again, 0, 0.2, 0.3, kEngineRate);
    double lowest = 1e9;
    for (double t = 0.0; t < 0.1; t += 0.005) {
      lowest = std::min(lowest, measure::rms(again, 0, t, t + 0.01, kEngineRate));
    }
    if (c.frameGiven) {
      EXPECT_GT(lowest, 0.95 * std::min(steady, after));
    } else {
      EXPECT_LT(lowest, 0.8 * std::min(steady, after));
    }
  }
}

TEST(PlayerEngineTest, PitchChangeWhilePausedOrWithASeekKeepsThePlace) {
  for (const bool withSeek : {false, true}) {
    SCOPED_TRACE(withSeek ? "with a seek" : "while paused");
    Engine e;
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 1.0, out);
    double expected = e.engine.currentTime() + 1.0;
    if (withSeek) {
      e.engine.seek(5.0);
      expected = 6.2;  // it plays on through the 0.2 s below
    } else {
      e.engine.setPlaying(false);
    }
    e.engine.setPitchCents(1200);
    render(e.engine, 0.2, out);
    e.engine.setPlaying(true);
    out.clear();
    render(e.engine, 1.0, out);
    EXPECT_NEAR(measure::frequency(out, 0, 0.2, 1.0), 880.0, 8.8);
    EXPECT_NEAR(e.engine.currentTime(), expected, 2.0 * kEngineSlice / kEngineRate);
  }
}

// Clicks: the largest step from one sample to the next around a pause, a resume and each wrap
// of a loop, against the largest step the same sine makes by itself (0.031 for 440 Hz at 0.5,
// times the pitch ratio). A cut to silence or a jump in the waveform steps by up to 1.0.
TEST(PlayerEngineTest, PauseResumeAndLoopWrapsStepNoMoreThanTheSine) {
  struct Case {
    double tempo, cents;
  };
  const double slice = static_cast<double>(kEngineSlice) / kEngineRate;
  std::printf("%-8s %-6s %-7s %-7s %-7s %-7s %-7s\n", "tempo", "cents", "sine", "steady", "pause",
              "resume", "wraps");
  for (const Case& c : {Case{1.0, 0}, Case{0.7, 0}, Case{1.0, 300}, Case{0.7, -500}}) {
    SCOPED_TRACE(testing::Message() << c.tempo << " " << c.cents);
    const double sine =
        2 * kAmplitude * std::sin(M_PI * 440.0 * centsToRatio(c.cents) / kEngineRate);
    // Pause and resume mid-waveform, starting off a zero crossing.
    Engine e;
    e.engine.setTimeRate(c.tempo);
    e.engine.setPitchCents(c.cents);
    e.engine.seek(1.0013);
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 0.5, out);
    const double steady = measure::largestStep(out, 0.1, 0.5, kEngineRate);
    e.engine.setPlaying(false);
    const double pausedAt = e.engine.currentTime();
    render(e.engine, 0.3, out);
    // The position stays where the sound stopped, and the fade is over within 10 ms.
    EXPECT_EQ(e.engine.currentTime(), pausedAt);
    EXPECT_EQ(measure::rms(out, 0, 0.51, 0.8, kEngineRate), 0.0);
    e.engine.setPlaying(true);
    render(e.engine, 0.5, out);
    const double pause = measure::largestStep(out, 0.5 - slice, 0.8, kEngineRate);
    const double resume = measure::largestStep(out, 0.8 - slice, 1.3, kEngineRate);
    // Playing on from where it stopped.
    EXPECT_NEAR(e.engine.currentTime(), pausedAt + 0.5 * c.tempo, 2 * slice);

    // A loop from 2.0013 s to 4.5 s, three wraps.
    Engine l;
    l.engine.setTimeRate(c.tempo);
    l.engine.setPitchCents(c.cents);
    l.engine.seek(2.0013);
    l.engine.setLoop(true, 2.0013, 4.5);
    l.engine.setPlaying(true);
    std::vector<float> looped;
    const double pass = (4.5 - 2.0013) / c.tempo;
    render(l.engine, 3.5 * pass, looped);
    const double wraps = measure::largestStep(looped, 0.05, 3.5 * pass, kEngineRate);
    std::printf("%-8.2f %-6.0f %-7.4f %-7.4f %-7.4f %-7.4f %-7.4f\n", c.tempo, c.cents, sine,
                steady, pause, resume, wraps);
    const double allowed = 1.15 * std::max(sine, steady);
    EXPECT_LT(pause, allowed);
    EXPECT_LT(resume, allowed);
    EXPECT_LT(wraps, allowed);
  }
}

// A loop whose in point lies within the join's length of the file's start has too little
// before it to crossfade from: its end fades out and the in point fades in, so the wrap makes
// no step beyond the tone's own, also for a track at full level from its first sample (a
// cosine) and a loop from 0 s, the loop a musician makes first by setting only its out point.
TEST(PlayerEngineTest, LoopsFromTheFilesStartWrapWithoutAStep) {
  std::vector<float> samples(static_cast<size_t>(20 * kEngineRate) * 2);
  for (size_t f = 0; f < samples.size() / 2; ++f) {
    const auto v = static_cast<float>(
        kAmplitude * std::cos(2 * M_PI * 440.0 * static_cast<double>(f) / kEngineRate));
    samples[2 * f] = samples[2 * f + 1] = v;
  }
  const double sine = 2 * kAmplitude * std::sin(M_PI * 440.0 / kEngineRate);
  struct Case {
    double in, out, tempo;
  };
  for (const Case& c : {Case{0.0, 1.0013, 1.0}, Case{0.0, 1.0013, 0.7}, Case{0.002, 1.0, 1.0},
                        Case{0.0049, 0.7777, 1.0}, Case{0.0, 0.006, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.in << " to " << c.out << " at " << c.tempo);
    media::PlayerEngine engine(samples.data(), static_cast<int64_t>(samples.size() / 2),
                               kEngineRate, kEngineSlice);
    engine.setTimeRate(c.tempo);
    engine.setLoop(true, c.in, c.out);
    engine.seek(c.in);
    engine.setPlaying(true);
    std::vector<float> looped;
    const double pass = (c.out - c.in) / c.tempo;
    const double length = std::max(3.5 * pass, 0.5);
    render(engine, length, looped);
    const double wraps = measure::largestStep(looped, 0.05, length, kEngineRate);
    std::printf("loop %.4f-%.4f s at %.2f: largest step %.4f (the tone's own %.4f)\n", c.in, c.out,
                c.tempo, wraps, sine);
    EXPECT_LT(wraps, 1.15 * sine);
  }
}

// Playing starts at the volume set, from the first slice heard: neither a new engine's gains
// nor those of a volume changed while paused ramp to it over that slice (a new track at 50 %
// came in at nearly full level for a slice).
TEST(PlayerEngineTest, PlayingStartsAtTheVolumeSetFromTheFirstSlice) {
  struct Case {
    const char* what;
    double before;  // the volume while it last played; < 0: never played
    double volume;
  };
  for (const Case& c : {Case{"a new engine", -1.0, 0.5}, Case{"lowered while paused", 1.0, 0.25},
                        Case{"raised while paused", 0.25, 1.0}}) {
    SCOPED_TRACE(c.what);
    Engine e;
    std::vector<float> out;
    if (c.before >= 0.0) {
      e.engine.setOutputGain(c.before);
      e.engine.setPlaying(true);
      render(e.engine, 0.2, out);
      e.engine.setPlaying(false);
      render(e.engine, 0.1, out);
    }
    e.engine.setOutputGain(c.volume);
    e.engine.setPlaying(true);
    std::vector<float> start;
    render(e.engine, 0.1, start);
    // After the fade-in, within the first slice.
    const auto from = static_cast<size_t>(0.007 * kEngineRate);
    const auto to = static_cast<size_t>(kEngineSlice);
    float peak = 0.0f;
    for (size_t i = 2 * from; i < 2 * to; ++i) {
      peak = std::max(peak, std::abs(start[i]));
    }
    EXPECT_NEAR(peak, kAmplitude * c.volume, 0.01 * kAmplitude * c.volume);
  }
}

// What a change of the equaliser, the volume or the balance does to a 375 Hz tone while it
// plays: a channel's largest step from one sample to the next against the step of a clean
// sine at the larger of its levels before and after, and its level afterwards against an
// engine that had the new settings from the start. Rendered in slices of 32 frames, as a
// device with a short buffer asks for them. A filter's coefficients switched between two
// samples while its state belongs to the old ones stepped by 25 times the tone's own (a cut
// near the tone), and a band dragged made a row of smaller steps.
TEST(PlayerEngineTest, GainChangesWhileATonePlaysMoveWithoutAStepToTheirLevel) {
  struct Settings {
    media::EqualiserGains eq{};
    double volume = 1.0, pan = 0.0;
  };
  // The 31-band curves the sidebar makes of its ten bands, near the tone.
  const auto curve = [](std::initializer_list<std::pair<int, double>> bands) {
    media::EqualiserGains gains{};
    for (const auto& [band, db] : bands) gains[static_cast<size_t>(band)] = db;
    return gains;
  };
  const media::EqualiserGains midBoost =
      curve({{11, 2.5}, {12, 4.0}, {13, 5.0}, {14, 5.0}, {15, 5.0}, {16, 4.0}, {17, 2.5}});
  const media::EqualiserGains midCut = curve(
      {{11, -6.0}, {12, -9.0}, {13, -12.0}, {14, -12.0}, {15, -12.0}, {16, -9.0}, {17, -6.0}});
  const media::EqualiserGains bassBoost =
      curve({{0, 5.0}, {3, 4.5}, {6, 3.5}, {9, 2.0}, {11, 1.0}});
  struct Case {
    const char* what;
    Settings before;
    std::vector<Settings> changes;  // given 128 frames apart
  };
  // The 250 Hz band dragged down by a decibel at a time, each step before the last has ended.
  std::vector<Settings> drag;
  for (int db = -1; db >= -12; --db) drag.push_back({curve({{11, db}}), 1.0, 0.0});
  const Settings flat{};
  const std::vector<Case> cases = {
      {"a preset: mid boost to mid cut", {midBoost}, {{midCut}}},
      {"a preset: mid cut to bass boost", {midCut}, {{bassBoost}}},
      {"a preset: flat to mid cut (bands coming in)", flat, {{midCut}}},
      {"a band dragged down", flat, drag},
      {"Reset All: a stored cut back to flat, the balance centred", {midCut, 0.5, 0.4}, {flat}},
      {"the equaliser switched off: flat and centred", {midBoost, 1.0, -0.6}, {flat}},
      {"volume down", flat, {{{}, 0.2, 0.0}}},
      {"volume up", {{}, 0.2, 0.0}, {flat}},
      {"balance to the right", flat, {{{}, 1.0, 1.0}}},
  };
  const auto apply = [](media::PlayerEngine& engine, const Settings& s) {
    engine.setEqualiser(s.eq);
    engine.setOutputGain(s.volume);
    engine.setPan(s.pan);
  };
  constexpr double hz = 375.0;
  constexpr int slice = 32;
  const auto channel = [](const std::vector<float>& r, int c, size_t from, size_t to) {
    double peak = 0.0, step = 0.0;
    for (size_t f = std::max<size_t>(from, 1); f < to; ++f) {
      peak = std::max(peak, static_cast<double>(std::abs(r[2 * f + c])));
      step = std::max(step, static_cast<double>(std::abs(r[2 * f + c] - r[2 * (f - 1) + c])));
    }
    return std::pair{peak, step};
  };
  gallocations = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e(kEngineSlice, hz);
    apply(e.engine, c.before);
    e.engine.setPlaying(true);
    std::vector<float> out;
    render(e.engine, 0.5, out, slice);
    const size_t changed = out.size() / 2;
    for (const Settings& s : c.changes) {
      apply(e.engine, s);
      render(e.engine, 128.0 / kEngineRate, out, slice);
    }
    render(e.engine, 0.5, out, slice);
    // The allocation counter's verdict on the render path, changes and all.
    EXPECT_EQ(gallocations.load(), 0);
    Engine after(kEngineSlice, hz);
    apply(after.engine, c.changes.back());
    after.engine.setPlaying(true);
    std::vector<float> settled;
    render(after.engine, 0.5 + 128.0 / kEngineRate * static_cast<double>(c.changes.size()) + 0.5,
           settled, slice);
    const size_t end = out.size() / 2, tail = end - static_cast<size_t>(0.1 * kEngineRate);
    for (int ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch == 0 ? "left" : "right");
      const double levelBefore = channel(out, ch, changed - 2000, changed).first;
      const double levelAfter = channel(out, ch, tail, end).first;
      const double step = channel(out, ch, changed - 2000, tail).second;
      const double own =
          2.0 * std::max(levelBefore, levelAfter) * std::sin(M_PI * hz / kEngineRate);
      std::printf("%-60s %s: level %.4f -> %.4f, largest step %.5f (%.2f x the tone's own)\n",
                  c.what, ch == 0 ? "L" : "R", levelBefore, levelAfter, step, step / own);
      EXPECT_LT(step, 1.2 * own);
      const size_t settledEnd = settled.size() / 2;
      EXPECT_NEAR(
          levelAfter,
          channel(settled, ch, settledEnd - static_cast<size_t>(0.1 * kEngineRate), settledEnd)
              .first,
          0.002);
    }
  }
}

// The wraps keep the loop's timing: a 30 ms gap 0.3 s into the loop, heard once a pass, comes
// where the same passes written out one after another in a file put it, and at normal tempo
// exactly a loop's length apart. The joins are made before the stretcher, in file time.
TEST(PlayerEngineTest, LoopWrapsKeepTheirTiming) {
  const double in = 2.0013, out = 4.5, mark = 0.3;
  const auto inFrame = static_cast<size_t>(std::llround(in * kEngineRate));
  const auto loopFrames = static_cast<size_t>(std::llround(out * kEngineRate)) - inFrame;
  const double pass = static_cast<double>(loopFrames) / kEngineRate;
  // The first frame from 20 ms before `expected` on that starts 2 ms of near silence.
  const auto gapNear = [](const std::vector<float>& heard, double expected) {
    auto f = static_cast<size_t>((expected - 0.02) * kEngineRate);
    for (size_t quiet = 0; quiet < 88; ++f) {
      quiet = std::abs(heard[2 * f]) < 0.02f ? quiet + 1 : 0;
    }
    return static_cast<double>(f - 88) / kEngineRate;
  };
  for (const double tempo : {1.0, 0.7}) {
    SCOPED_TRACE(tempo);
    Engine looped;
    const size_t gap = inFrame + static_cast<size_t>(mark * kEngineRate);
    std::fill(looped.samples.begin() + 2 * gap,
              looped.samples.begin() + 2 * (gap + static_cast<size_t>(0.03 * kEngineRate)), 0.0f);
    // The loop's frames three times over, with the gap in each.
    std::vector<float> unrolled;
    for (int k = 0; k < 4; ++k) {
      unrolled.insert(unrolled.end(), looped.samples.begin() + 2 * inFrame,
                      looped.samples.begin() + 2 * (inFrame + loopFrames));
    }
    media::PlayerEngine straight(unrolled.data(), static_cast<int64_t>(unrolled.size() / 2),
                                 kEngineRate, kEngineSlice);
    looped.engine.seek(in);
    looped.engine.setLoop(true, in, out);
    std::vector<float> heardLooped, heardStraight;
    for (auto [engine, heard] :
         {std::pair{&looped.engine, &heardLooped}, std::pair{&straight, &heardStraight}}) {
      engine->setTimeRate(tempo);
      engine->setPlaying(true);
      render(*engine, 3.2 * pass / tempo, *heard);
    }
    for (int k = 0; k < 3; ++k) {
      const double expected = (mark + k * pass) / tempo;
      const double atLoop = gapNear(heardLooped, expected);
      const double atStraight = gapNear(heardStraight, expected);
      std::printf("tempo %.2f pass %d: gap at %.5f s looped, %.5f s written out\n", tempo, k,
                  atLoop, atStraight);
      EXPECT_NEAR(atLoop, atStraight, 0.001) << "pass " << k;
      if (tempo == 1.0) {
        EXPECT_NEAR(atLoop, expected, 2.0 / kEngineRate) << "pass " << k;
      }
    }
  }
}

// A click track (2-ms bursts on a steady beat) through the engine, and what is heard of it:
// for each beat, the bursts near where it falls at that tempo.
struct ClicksHeard {
  int beats = 0;
  int full = 0;               // heard at 70 % of the track's peak or more
  int quiet = 0;              // heard, but below that
  int missing = 0;            // not heard
  int extra = 0;              // bursts beyond one a beat: a beat heard again
  double offGrid = 0.0;       // seconds, the farthest a beat's last burst lies from its place
  int longestRunMissing = 0;  // beats in a row not heard at full level
};

ClicksHeard hearClicks(double bpm, double tempo, double cents) {
  constexpr double kFirst = 0.25, kSeconds = 12.0, kPeak = 0.8;
  const double beat = 60.0 / bpm;
  std::vector<float> track(static_cast<size_t>(kSeconds * kEngineRate) * 2, 0.0f);
  std::vector<double> beats;
  for (double t = kFirst; t < kSeconds - 0.5; t += beat) {
    beats.push_back(t / tempo);
    const auto start = static_cast<size_t>(std::llround(t * kEngineRate));
    for (size_t i = 0; i < static_cast<size_t>(0.002 * kEngineRate); ++i) {
      const auto v = static_cast<float>(
          kPeak * std::sin(2 * M_PI * 3000.0 * static_cast<double>(i) / kEngineRate));
      track[2 * (start + i)] = track[2 * (start + i) + 1] = v;
    }
  }
  media::PlayerEngine engine(track.data(), static_cast<int64_t>(track.size() / 2), kEngineRate,
                             kEngineSlice);
  engine.setTimeRate(tempo);
  engine.setPitchCents(cents);
  engine.setPlaying(true);
  std::vector<float> out;
  render(engine, (kSeconds - 0.3) / tempo, out);

  // Bursts: runs of samples above a tenth of the peak, 20 ms of quiet apart.
  struct Burst {
    double at, peak;
    bool onGrid = false;
  };
  std::vector<Burst> bursts;
  size_t last = 0;
  for (size_t f = 0; f < out.size() / 2; ++f) {
    const double a = std::abs(out[2 * f]);
    if (a < 0.1 * kPeak) {
      continue;
    }
    if (bursts.empty() || f - last > static_cast<size_t>(0.02 * kEngineRate)) {
      bursts.push_back({static_cast<double>(f) / kEngineRate, a});
    }
    bursts.back().peak = std::max(bursts.back().peak, a);
    last = f;
  }
  // Each beat's bursts: from 100 ms before the beat's place at this tempo (below normal tempo a
  // burst is heard in every segment that holds it, the first ones early) to 30 ms after it.
  ClicksHeard heard;
  int run = 0;
  for (double place : beats) {
    ++heard.beats;
    const Burst* latest = nullptr;
    double peak = 0.0;
    for (Burst& x : bursts) {
      if (x.at >= place - 0.1 && x.at <= place + 0.03) {
        heard.extra += latest ? 1 : 0;
        x.onGrid = true;
        latest = &x;
        peak = std::max(peak, x.peak);
      }
    }
    if (peak >= 0.7 * kPeak) {
      ++heard.full;
      run = 0;
    } else {
      ++(latest ? heard.quiet : heard.missing);
      heard.longestRunMissing = std::max(heard.longestRunMissing, ++run);
    }
    if (latest) {
      heard.offGrid = std::max(heard.offGrid, std::abs(latest->at - place));
    }
  }
  heard.extra += static_cast<int>(
      std::count_if(bursts.begin(), bursts.end(), [](const Burst& x) { return !x.onGrid; }));
  return heard;
}

// A click track keeps its beat at every tempo, as far as the stretch can keep it. The stretch
// plays segments of a few tens of milliseconds taken from the input at the tempo's pace and
// joined with short crossfades: above normal tempo the input between two segments is left out
// (at 200 %, 24 ms of every 64), so a 2-ms burst that falls there is not heard and one in a
// crossfade comes out quieter; below normal tempo the segments overlap, so a burst is heard
// again from each segment that holds it. What is kept: every beat at normal tempo, exactly;
// below it every beat at full level; above it about half the beats or more at full level, never
// more than three in a row not; and every burst heard within 25 ms of its beat's place, so the
// beat never drifts. Longer segments (smoother on long notes) lose more beats above normal tempo.
// At 200 % and -3 semitones (the stretch at 238 %) the segments are short and every sample
// lies in a crossfade, which keeps longer clicks (below) but leaves a 2-ms burst at full level
// in a third of the beats, and quieter ones for up to eight beats in a row.
TEST(PlayerEngineTest, ClickTrackKeepsItsBeatAtEveryTempo) {
  struct Case {
    double tempo, cents;
    double fullShare;  // of the beats, at least
    int runMissing;    // beats in a row not at full level, at most
  };
  std::printf("%-6s %-6s %-5s %-6s %-5s %-6s %-7s %-8s %-8s %s\n", "tempo", "cents", "bpm", "beats",
              "full", "quiet", "missing", "extra", "offgrid", "run");
  for (const Case& c : {Case{0.25, 0, 1.0, 0}, Case{0.5, 0, 1.0, 0}, Case{0.7, 0, 1.0, 0},
                        Case{1.0, 0, 1.0, 0}, Case{1.5, 0, 0.55, 3}, Case{2.0, 0, 0.4, 3},
                        Case{0.7, 300, 1.0, 0}, Case{2.0, -300, 0.3, 8}}) {
    for (const double bpm : {100.0, 120.0, 140.0}) {
      SCOPED_TRACE(testing::Message() << c.tempo << " " << c.cents << " " << bpm);
      const ClicksHeard h = hearClicks(bpm, c.tempo, c.cents);
      std::printf("%-6.2f %-6.0f %-5.0f %-6d %-5d %-6d %-7d %-8d %-8.1f %d\n", c.tempo, c.cents,
                  bpm, h.beats, h.full, h.quiet, h.missing, h.extra, 1000 * h.offGrid,
                  h.longestRunMissing);
      EXPECT_GE(h.full, c.fullShare * h.beats);
      EXPECT_LE(h.longestRunMissing, c.runMissing);
      if (c.tempo == 1.0 && c.cents == 0) {
        EXPECT_EQ(h.extra, 0);
        EXPECT_LE(h.offGrid, 0.0002);
      }
      if (c.tempo > 1.0) {
        EXPECT_EQ(h.extra, 0);
        EXPECT_LE(h.offGrid, 0.025);
      }
    }
  }
}

// A click track of 40-ms clicks (a 3-kHz ping, 2 ms up and then dying away, a tenth of its
// level 23 ms in) over a 440-Hz tone at 120 bpm, through the engine at `tempo` and `semitones`:
// each click's level as heard (the ping's pitch-shifted partial, in 2-ms windows, the largest
// from 100 ms before its place at that tempo to 50 ms after) against the unprocessed click's.
std::vector<double> clickRetention(double tempo, int semitones) {
  constexpr double kSeconds = 6.5, kFirst = 0.5, kClick = 3000.0, kToneLevel = 0.25;
  constexpr double kPingLevel = 0.5;
  constexpr int window = 88;  // 2 ms
  std::vector<float> track(static_cast<size_t>(kSeconds * kEngineRate) * 2);
  for (size_t f = 0; f < track.size() / 2; ++f) {
    track[2 * f] = track[2 * f + 1] = static_cast<float>(
        kToneLevel * std::sin(2 * M_PI * 440.0 * static_cast<double>(f) / kEngineRate));
  }
  std::vector<double> places;
  const auto clickFrames = static_cast<size_t>(0.04 * kEngineRate);
  const auto edge = static_cast<size_t>(0.002 * kEngineRate);
  for (double t = kFirst; t < kSeconds - 0.5; t += 0.5) {
    places.push_back(t);
    const auto start = static_cast<size_t>(std::llround(t * kEngineRate));
    for (size_t i = 0; i < clickFrames; ++i) {
      const double up = i < edge ? 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / edge) : 1;
      const double down =
          i + edge > clickFrames
              ? 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(clickFrames - i) / edge)
              : 1;
      const double t0 = static_cast<double>(i) / kEngineRate;
      const auto v = static_cast<float>(kPingLevel * up * down * std::exp(-t0 / 0.01) *
                                        std::sin(2 * M_PI * kClick * t0));
      track[2 * (start + i)] += v;
      track[2 * (start + i) + 1] += v;
    }
  }
  // The level of the partial at `hz` in a Hann window of `window` frames from `at`.
  const auto level = [](const std::vector<float>& x, size_t at, double hz) {
    double re = 0, im = 0, weight = 0;
    for (int i = 0; i < window; ++i) {
      const double h = 0.5 - 0.5 * std::cos(2 * M_PI * i / (window - 1));
      const double v = x[2 * (at + static_cast<size_t>(i))] * h;
      re += v * std::cos(2 * M_PI * hz * i / kEngineRate);
      im += v * std::sin(2 * M_PI * hz * i / kEngineRate);
      weight += h;
    }
    return 2 * std::hypot(re, im) / weight;
  };
  const auto loudest = [&](const std::vector<float>& x, double from, double to, double hz) {
    double most = 0;
    const auto last = std::min(static_cast<size_t>(std::max(0.0, to) * kEngineRate),
                               x.size() / 2 - static_cast<size_t>(window));
    for (auto f = static_cast<size_t>(std::max(0.0, from) * kEngineRate); f < last; f += 2) {
      most = std::max(most, level(x, f, hz));
    }
    return most;
  };
  const double unprocessed = loudest(track, kFirst - 0.01, kFirst + 0.04, kClick);

  media::PlayerEngine engine(track.data(), static_cast<int64_t>(track.size() / 2), kEngineRate,
                             kEngineSlice);
  engine.setTimeRate(tempo);
  engine.setPitchCents(100.0 * semitones);
  engine.setPlaying(true);
  std::vector<float> out;
  render(engine, (kSeconds - 0.2) / tempo, out);
  std::vector<double> kept;
  const double heardAt = kClick * std::pow(2.0, semitones / 12.0);
  for (double place : places) {
    kept.push_back(loudest(out, place / tempo - 0.1, place / tempo + 0.05, heardAt) / unprocessed);
  }
  return kept;
}

// Every click of a click track is heard at half its level or more, over the tempos and
// pitches a musician practises at. Where the stretch runs faster than the input (the tempo
// over the pitch's ratio above 1) it skips input between its segments; with the library's own
// segment lengths there a click's attack fell into a gap in one beat of five at 130 % and -3
// semitones, down to a tenth of its level. Prints the table the README gives (the weakest
// click of each tempo and pitch).
TEST(PlayerEngineTest, EveryClickOfAClickTrackIsHeardAtHalfItsLevelOrMore) {
  const int pitches[] = {-12, -7, -5, -3, 0, 3, 5, 7, 12};
  std::printf("| tempo \\ semitones |");
  for (const int p : pitches) std::printf(" %+d |", p);
  std::printf("\n|---|");
  for ([[maybe_unused]] const int p : pitches) std::printf("---|");
  std::printf("\n");
  for (const double tempo : {0.5, 0.7, 0.85, 1.0, 1.15, 1.3, 1.5}) {
    std::printf("| %.0f %% |", 100 * tempo);
    for (const int semitones : pitches) {
      SCOPED_TRACE(testing::Message() << tempo << " " << semitones);
      const std::vector<double> kept = clickRetention(tempo, semitones);
      ASSERT_EQ(kept.size(), 11u);
      const double weakest = *std::min_element(kept.begin(), kept.end());
      std::printf(" %.2f |", weakest);
      std::fflush(stdout);
      EXPECT_GE(weakest, 0.5);
    }
    std::printf("\n");
  }
}

}  // namespace

// A track at other rates than the engine made last: its stretchers are primed before its
// engine is made (off the GUI thread, all at once), and the engine takes every one of them;
// those kept for the other rates go.
TEST(PlayerEngineTest, StretchersPrimedForNewRatesAreAllTheEngineOfThoseRatesTakes) {
  // The track before, still playing.
  auto before = std::make_unique<Engine>(kEngineSlice);
  media::PlayerEngine::primeSpareStretchers();
  ASSERT_TRUE(media::PlayerEngine::stretchersReady(kEngineRate, kEngineRate, kEngineSlice));
  EXPECT_FALSE(media::PlayerEngine::stretchersReady(kEngineRate, kEngineRate, 4096));
  media::PlayerEngine::primeStretchers(kEngineRate, kEngineRate, 4096);
  EXPECT_TRUE(media::PlayerEngine::stretchersReady(kEngineRate, kEngineRate, 4096));
  EXPECT_FALSE(media::PlayerEngine::stretchersReady(kEngineRate, kEngineRate, kEngineSlice));
  EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 3u);
  Engine e(4096);
  EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 0u);
  // The track before goes: its stretchers are not for the engine made last.
  before.reset();
  EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 0u);
  std::vector<float> out;
  e.engine.setPlaying(true);
  e.engine.setPitchCents(-500);
  render(e.engine, 0.5, out, 4096);
  EXPECT_NEAR(measure::frequency(out, 0, 0.2, 0.5), 440.0 * centsToRatio(-500),
              440.0 * centsToRatio(-500) * 0.01);
}

// Stretchers made beside a load for the rates of the engine that went last serve the next
// engine of those rates, all three, so that it makes none itself; an engine of other rates
// has them made for its own once it has gone.
TEST(PlayerEngineTest, PrimedStretchersServeTheNextEngineOfTheSameRates) {
  for (const int maxSlice : {kEngineSlice, 4096}) {
    SCOPED_TRACE(maxSlice);
    { Engine gone(maxSlice); }
    media::PlayerEngine::primeSpareStretchers();
    EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 3u);
    Engine e(maxSlice);
    EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 0u);
    // Priming again while the engine holds them makes three more for the next one.
    media::PlayerEngine::primeSpareStretchers();
    EXPECT_EQ(media::PlayerEngine::spareStretchersKept(), 3u);
    // The taken ones play: a pitch change lands in tune, allocating nothing in render.
    std::vector<float> out;
    gallocations = 0;
    e.engine.setPlaying(true);
    e.engine.setPitchCents(700);
    render(e.engine, 0.5, out);
    EXPECT_EQ(gallocations.load(), 0);
    EXPECT_NEAR(measure::frequency(out, 0, 0.2, 0.5), 440.0 * centsToRatio(700),
                440.0 * centsToRatio(700) * 0.01);
  }
}
