#include "platform/media/Equaliser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace media {

namespace {
// The nominal third-octave centres (IEC 61260), 20 Hz to 20 kHz.
constexpr std::array<double, kEqualiserBands> kCentres = {
    20,  25,   31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Quality of a band one third of an octave wide: sqrt(2^(1/3)) / (2^(1/3) - 1).
const double kQuality = std::sqrt(std::cbrt(2.0)) / (std::cbrt(2.0) - 1.0);

// Gains closer to 0 dB than this are inaudible and the band is skipped.
constexpr double kFlatDb = 1e-3;

// How long a change of the design takes: long enough that a band's poles move slowly
// against its own ringing (a cut from +12 to -12 dB next to a tone then sounds as the tone
// changing its level, not as a click), short enough to follow a slider as it is dragged.
constexpr double kRampSeconds = 0.008;

// ---- the cascade kernel ----
//
// The bands run as a wavefront: at step t, slot s filters frame t - s, so within a step no
// band waits for another; each takes what the slot below it made in the step before. A
// vector holds `Width` slots with both their channels: two (four doubles) or four (eight).
//
// A few vectors at a time (a group) run over the whole chunk with their state in
// registers; the group above then runs over the group's output. Each group fills its
// wavefront at the start of the chunk and drains it at the end: in those steps the slots
// whose frame lies before the chunk's first or after its last keep their state, so the
// equaliser adds no delay and a chunk may have any length.
//
// In a group of G vectors, vector p holds slots p, p + G, p + 2G, …: its input is then the
// whole of vector p - 1's output of the step before, and only vector 0 takes the top
// vector's output moved up one slot, with the new frame in the slot it frees. No other
// step waits on a shuffle.
//
// Double precision throughout: the bands near 20 Hz have poles so close to the unit
// circle that single-precision state would add audible noise.
#if defined(__GNUC__)
// One slot with both channels, for SSE2 and the rest.
typedef double Vec2 __attribute__((vector_size(16), may_alias));
#define CANTAVO_INLINE inline __attribute__((always_inline))
#define CANTAVO_LAMBDA_INLINE __attribute__((always_inline))
#else
struct Vec2 {
  double v[2];
  friend Vec2 operator+(const Vec2& a, const Vec2& b) {
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}};
  }
  friend Vec2 operator-(const Vec2& a, const Vec2& b) {
    return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}};
  }
  friend Vec2 operator*(const Vec2& a, const Vec2& b) {
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}};
  }
  double operator[](int i) const { return v[i]; }
};
#define CANTAVO_INLINE inline
#define CANTAVO_LAMBDA_INLINE
#endif

using Lanes = Equaliser::Lanes;

// One band on both channels of a frame, as every kernel computes it; `u` is the band-pass
// input after its feedback (see EqualiserDesign::Band).
template <typename V>
CANTAVO_INLINE void runBand(const V& a1, const V& a2, const V& g, V& t1, V& t2, V& y, const V& x) {
  const V u = x - t1;
  t1 = a1 * u + t2;
  t2 = a2 * u + x;
  y = g * u + x;
}

// Runs `step(t, edge)` for every step of a chunk of `frames` frames through a wavefront
// `lag` slots deep, t = 0 … frames + lag - 1. `edge` (std::true_type) marks the steps where
// the wavefront fills or drains, std::false_type the full ones in between.
template <int Lag, typename Step>
CANTAVO_INLINE void runSteps(const Step& step, int frames) {
  for (int t = 0; t < std::min(Lag, frames + Lag); ++t) {
    step(t, std::true_type{});
  }
  for (int t = Lag; t < frames; ++t) {
    step(t, std::false_type{});
  }
  for (int t = std::max(Lag, frames); t < frames + Lag; ++t) {
    step(t, std::true_type{});
  }
}

#if defined(__GNUC__)
// A vector of `Width` slots: two (four doubles) for the AVX2 kernel, four (eight) for the
// AVX-512 one, and the lane masks of its size.
template <int Width>
struct WideVector;
template <>
struct WideVector<2> {
  typedef double type __attribute__((vector_size(32), may_alias));
  typedef long long mask __attribute__((vector_size(32)));
};
template <>
struct WideVector<4> {
  typedef double type __attribute__((vector_size(64), may_alias));
  typedef long long mask __attribute__((vector_size(64)));
};

// Sets the lanes of the first `count` slots of a vector `Width` slots wide in `mask`, all
// bits, and clears the others.
template <int Width>
CANTAVO_INLINE void slotPrefix(int count, typename WideVector<Width>::mask& mask) {
  static constexpr auto kPrefixes = [] {
    std::array<std::array<long long, 2 * Width>, Width + 1> prefixes{};
    for (int n = 0; n <= Width; ++n) {
      for (int lane = 0; lane < 2 * n; ++lane) {
        prefixes[static_cast<size_t>(n)][static_cast<size_t>(lane)] = -1;
      }
    }
    return prefixes;
  }();
  mask =
      __builtin_bit_cast(typename WideVector<Width>::mask, kPrefixes[static_cast<size_t>(count)]);
}

// Filters `frames` frames of `buffer` (interleaved stereo) in place through the `Group`
// vectors from `first` on, a vector at a time.
template <int Width, int Group>
CANTAVO_INLINE void runWide(Lanes& lanes, int first, double* buffer, int frames) {
  using Vec = typename WideVector<Width>::type;
  using Mask = typename WideVector<Width>::mask;
  constexpr int lag = Width * Group - 1;
  const Vec* const a1 = reinterpret_cast<const Vec*>(lanes.a1) + first;
  const Vec* const a2 = reinterpret_cast<const Vec*>(lanes.a2) + first;
  const Vec* const g = reinterpret_cast<const Vec*>(lanes.g) + first;
  Vec t1[Group], t2[Group], y[Group];
  for (int p = 0; p < Group; ++p) {
    t1[p] = reinterpret_cast<const Vec*>(lanes.t1)[first + p];
    t2[p] = reinterpret_cast<const Vec*>(lanes.t2)[first + p];
    y[p] = Vec{};
  }
  // Step t. At the edges (`Edge`: the wavefront filling or draining) only the slots whose
  // frame lies within the chunk move on.
  const auto step = [&](int t, auto edge) CANTAVO_LAMBDA_INLINE {
    constexpr bool Edge = decltype(edge)::value;
    // The top vector's output of the step before: its last slot leaves the group, the
    // others go on into vector 0.
    const Vec top = y[Group - 1];
    const double left = !Edge || t < frames ? buffer[2 * t] : 0.0;
    const double right = !Edge || t < frames ? buffer[2 * t + 1] : 0.0;
    // Downwards, so each vector still reads the step before's output of the one below.
#pragma GCC unroll 8
    for (int p = Group - 1; p >= 0; --p) {
      // Vector 0's input: the new frame, then the top vector's slots but its last.
      Vec x;
      if (p > 0) {
        x = y[p > 0 ? p - 1 : 0];
      } else if constexpr (Width == 2) {
        x = Vec{left, right, top[0], top[1]};
      } else {
        x = Vec{left, right, top[0], top[1], top[2], top[3], top[4], top[5]};
      }
      if constexpr (Edge) {
        // Slot s takes frame t - s, when the chunk has it; the others keep their state, and
        // their output goes only to slots that keep theirs too. Vector p's slots lie Group
        // apart: the ones after the chunk's newest frame are at the top, the ones before
        // its first at the bottom.
        const int upTo = t < p ? 0 : std::min((t - p) / Group + 1, Width);
        const int oldest = t - frames + 1;  // the lowest slot whose frame is in the chunk
        const int below = oldest <= p ? 0 : std::min((oldest - p - 1) / Group + 1, Width);
        Mask after, before;
        slotPrefix<Width>(upTo, after);
        slotPrefix<Width>(below, before);
        const Mask active = after & ~before;
        const Mask keep1 = __builtin_bit_cast(Mask, t1[p]);
        const Mask keep2 = __builtin_bit_cast(Mask, t2[p]);
        runBand(a1[p], a2[p], g[p], t1[p], t2[p], y[p], x);
        t1[p] =
            __builtin_bit_cast(Vec, (__builtin_bit_cast(Mask, t1[p]) & active) | (keep1 & ~active));
        t2[p] =
            __builtin_bit_cast(Vec, (__builtin_bit_cast(Mask, t2[p]) & active) | (keep2 & ~active));
      } else {
        runBand(a1[p], a2[p], g[p], t1[p], t2[p], y[p], x);
      }
    }
    if (!Edge || t >= lag) {
      buffer[2 * (t - lag)] = y[Group - 1][2 * Width - 2];
      buffer[2 * (t - lag) + 1] = y[Group - 1][2 * Width - 1];
    }
  };
  runSteps<lag>(step, frames);
  for (int p = 0; p < Group; ++p) {
    reinterpret_cast<Vec*>(lanes.t1)[first + p] = t1[p];
    reinterpret_cast<Vec*>(lanes.t2)[first + p] = t2[p];
  }
}
#endif

// The same steps a slot at a time, for processors with narrower vectors: slot s of the
// group lies where a vector `Width` slots wide would keep it.
template <int Width, int Group>
CANTAVO_INLINE void runNarrow(Lanes& lanes, int first, double* buffer, int frames) {
  constexpr int slots = Width * Group;
  constexpr int lag = slots - 1;
  // Slot s's place in the group, counted in slots.
  auto at = [](int s) { return Width * (s % Group) + s / Group; };
  const Vec2* const a1 = reinterpret_cast<const Vec2*>(lanes.a1) + Width * first;
  const Vec2* const a2 = reinterpret_cast<const Vec2*>(lanes.a2) + Width * first;
  const Vec2* const g = reinterpret_cast<const Vec2*>(lanes.g) + Width * first;
  Vec2 t1[slots], t2[slots], y[slots];
  for (int s = 0; s < slots; ++s) {
    t1[s] = reinterpret_cast<const Vec2*>(lanes.t1)[Width * first + at(s)];
    t2[s] = reinterpret_cast<const Vec2*>(lanes.t2)[Width * first + at(s)];
    y[s] = Vec2{0.0, 0.0};
  }
  // Step t; at the edges only the slots whose frame lies within the chunk.
  const auto step = [&](int t, auto edge) CANTAVO_LAMBDA_INLINE {
    constexpr bool Edge = decltype(edge)::value;
    // Downwards, so each slot still reads the step before's output of the one below.
#pragma GCC unroll 16
    for (int s = slots - 1; s >= 0; --s) {
      if (Edge && (s > t || s <= t - frames)) {
        continue;
      }
      const Vec2 x = s > 0 ? y[s > 0 ? s - 1 : 0] : Vec2{buffer[2 * t], buffer[2 * t + 1]};
      runBand(a1[at(s)], a2[at(s)], g[at(s)], t1[s], t2[s], y[s], x);
    }
    if (!Edge || t >= lag) {
      buffer[2 * (t - lag)] = y[slots - 1][0];
      buffer[2 * (t - lag) + 1] = y[slots - 1][1];
    }
  };
  runSteps<lag>(step, frames);
  for (int s = 0; s < slots; ++s) {
    reinterpret_cast<Vec2*>(lanes.t1)[Width * first + at(s)] = t1[s];
    reinterpret_cast<Vec2*>(lanes.t2)[Width * first + at(s)] = t2[s];
  }
}

// Filters `frames` frames of `buffer` (interleaved stereo) in place through the `Group`
// vectors from `first` on, `Wide` (a vector at a time) or not (a slot at a time).
template <int Width, int Group, bool Wide>
CANTAVO_INLINE void runGroup(Lanes& lanes, int first, double* buffer, int frames) {
#if defined(__GNUC__)
  if constexpr (Wide) {
    runWide<Width, Group>(lanes, first, buffer, frames);
    return;
  }
#endif
  runNarrow<Width, Group>(lanes, first, buffer, frames);
}

// runGroup for a group of `size` vectors, 1 … Group.
template <int Width, int Group, bool Wide>
CANTAVO_INLINE void runGroupOf(int size, Lanes& lanes, int first, double* buffer, int frames) {
  if constexpr (Group > 1) {
    if (size < Group) {
      runGroupOf<Width, Group - 1, Wide>(size, lanes, first, buffer, frames);
      return;
    }
  }
  runGroup<Width, Group, Wide>(lanes, first, buffer, frames);
}

// The whole cascade, `Group` vectors at a time (as many as the registers hold), the rest in
// one smaller group; cascadeLane must agree.
template <int Width, int Group, bool Wide>
CANTAVO_INLINE void runCascade(Lanes& lanes, int vectors, double* buffer, int frames) {
  for (int first = 0; first < vectors; first += Group) {
    runGroupOf<Width, Group, Wide>(std::min(vectors - first, Group), lanes, first, buffer, frames);
  }
}

// Sixteen SSE2 registers hold the state of four slots, in the AVX2 kernel's layout.
constexpr int kPortableWidth = 2;
constexpr int kPortableGroup = 2;
void runCascadePortable(Lanes& lanes, int vectors, double* buffer, int frames) {
  runCascade<kPortableWidth, kPortableGroup, false>(lanes, vectors, buffer, frames);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Sixteen AVX registers hold the state of four vectors.
constexpr int kAvx2Width = 2;
constexpr int kAvx2Group = 4;
// The same kernel for processors with AVX2 and FMA: a vector is one register and each
// multiply-add one instruction. Chosen at run time, so the build still runs on any x86-64.
__attribute__((target("avx2,fma"))) void runCascadeAvx2(Lanes& lanes, int vectors, double* buffer,
                                                        int frames) {
  runCascade<kAvx2Width, kAvx2Group, true>(lanes, vectors, buffer, frames);
}
// AVX-512: vectors of eight doubles, four slots each, and thirty-two registers, enough for
// the state of eight of them: the whole cascade of 31 bands runs in one pass over the
// chunk, with half the instructions of the four-double vectors.
constexpr int kAvx512Width = 4;
constexpr int kAvx512Group = 8;
__attribute__((target("avx512f,avx512vl,fma"))) void runCascadeAvx512(Lanes& lanes, int vectors,
                                                                      double* buffer, int frames) {
  runCascade<kAvx512Width, kAvx512Group, true>(lanes, vectors, buffer, frames);
}
#endif

// The lane of channel 0 of slot `slot` when `vectors` vectors, `width` slots each, run in
// groups of `group` (see runCascade).
int cascadeLane(int slot, int vectors, int width, int group) {
  int first = 0;
  for (;;) {
    const int size = std::min(vectors - first, group);
    if (slot < width * size) {
      return 2 * width * (first + slot % size) + 2 * (slot / size);
    }
    slot -= width * size;
    first += size;
  }
}
}  // namespace

double equaliserCentre(int band) {
  return kCentres[static_cast<size_t>(std::clamp(band, 0, kEqualiserBands - 1))];
}

EqualiserDesign EqualiserDesign::make(const EqualiserGains& gains, int sampleRate) {
  EqualiserDesign design;
  if (sampleRate <= 0) {
    return design;
  }
  design.rampFrames = std::max(1, static_cast<int>(std::lround(kRampSeconds * sampleRate)));
  const double nyquist = sampleRate / 2.0;
  for (int i = 0; i < kEqualiserBands; ++i) {
    double db = gains[static_cast<size_t>(i)];
    if (!std::isfinite(db)) {
      db = 0.0;
    }
    db = std::clamp(db, -24.0, 24.0);
    const double centre = kCentres[static_cast<size_t>(i)];
    if (centre >= nyquist * 0.95) {
      continue;
    }
    const bool flat = std::abs(db) < kFlatDb;
    // Peaking filter of the Audio EQ Cookbook (R. Bristow-Johnson), normalised to a0 = 1.
    const double a = flat ? 1.0 : std::pow(10.0, db / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * kQuality);
    const double a0 = 1.0 + alpha / a;
    Band& band = design.bands[static_cast<size_t>(i)];
    band.a1 = -2.0 * std::cos(w0) / a0;
    band.a2 = (1.0 - alpha / a) / a0;
    // b0 - 1, worked out so that it keeps its precision for the narrowest bands.
    band.g = flat ? 0.0 : alpha * (a - 1.0 / a) / a0;
    if (!flat) {
      design.active[static_cast<size_t>(design.activeCount++)] = static_cast<int8_t>(i);
    }
  }
  return design;
}

bool Equaliser::runs(Kernel kernel) {
  switch (kernel) {
    case Kernel::Fastest:
    case Kernel::Portable:
      return true;
    case Kernel::Avx2:
    case Kernel::Avx512:
#if defined(__GNUC__) && defined(__x86_64__)
      __builtin_cpu_init();
      if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        return false;
      }
      return kernel == Kernel::Avx2 ||
             (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"));
#else
      return false;
#endif
  }
  return false;
}

Equaliser::Equaliser(Kernel kernel)
    : mkernel(runCascadePortable), mwidth(kPortableWidth), mgroup(kPortableGroup) {
  if (kernel == Kernel::Fastest) {
    kernel = runs(Kernel::Avx512) ? Kernel::Avx512
                                  : (runs(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Portable);
  }
  if (!runs(kernel)) {
    return;  // the portable kernel stands in
  }
#if defined(__GNUC__) && defined(__x86_64__)
  if (kernel == Kernel::Avx2) {
    mkernel = runCascadeAvx2;
    mwidth = kAvx2Width;
    mgroup = kAvx2Group;
  } else if (kernel == Kernel::Avx512) {
    mkernel = runCascadeAvx512;
    mwidth = kAvx512Width;
    mgroup = kAvx512Group;
  }
#endif
}

void Equaliser::setDesign(const EqualiserDesign& design) {
  // Where every band stands: a band outside the change under way (or every band, when none
  // is) has the last design's filter, and the cascade's state if it runs there.
  std::array<bool, kEqualiserBands> runs{};
  for (int i = 0; i < mmovingCount && mrampLeft > 0; ++i) {
    runs[static_cast<size_t>(mmovingBands[static_cast<size_t>(i)])] = true;
  }
  for (size_t b = 0; b < kEqualiserBands; ++b) {
    if (!runs[b]) {
      const EqualiserDesign::Band& band = mdesign.bands[b];
      mmoving[b] = Moving{band.a1, band.a2, band.g, 0.0, 0.0, 0.0, {0.0, 0.0}, {0.0, 0.0}};
    }
  }
  if (mrampLeft == 0) {
    for (int slot = 0; slot < mdesign.activeCount; ++slot) {
      const auto b = static_cast<size_t>(mdesign.active[static_cast<size_t>(slot)]);
      const int lane = cascadeLane(slot, mvectors, mwidth, mgroup);
      for (size_t c = 0; c < 2; ++c) {
        mmoving[b].t1[c] = mlanes.t1[static_cast<size_t>(lane) + c];
        mmoving[b].t2[c] = mlanes.t2[static_cast<size_t>(lane) + c];
      }
      runs[b] = true;
    }
  }
  for (int slot = 0; slot < design.activeCount; ++slot) {
    runs[static_cast<size_t>(design.active[static_cast<size_t>(slot)])] = true;
  }
  // Every band that sounds now or will, lowest first as in the cascade, moves to the new
  // design a step every frame.
  const double frames = std::max(1, design.rampFrames);
  mmovingCount = 0;
  for (size_t b = 0; b < kEqualiserBands; ++b) {
    if (!runs[b]) {
      continue;
    }
    mmovingBands[static_cast<size_t>(mmovingCount++)] = static_cast<int8_t>(b);
    Moving& m = mmoving[b];
    const EqualiserDesign::Band& to = design.bands[b];
    m.da1 = (to.a1 - m.a1) / frames;
    m.da2 = (to.a2 - m.a2) / frames;
    m.dg = (to.g - m.g) / frames;
  }
  mdesign = design;
  mrampLeft = static_cast<int>(frames);
}

void Equaliser::settle() {
  if (mrampLeft == 0) {
    return;
  }
  mrampLeft = 0;
  buildLanes();
}

// The cascade of the design's active bands at their filters, each with its state from the
// change that ends here.
void Equaliser::buildLanes() {
  mlanes = Lanes{};
  mvectors = (mdesign.activeCount + mwidth - 1) / mwidth;
  // Slots are filled lowest band first; spare slots at the top pass their input through.
  for (int slot = 0; slot < mdesign.activeCount; ++slot) {
    const auto index = static_cast<size_t>(mdesign.active[static_cast<size_t>(slot)]);
    const EqualiserDesign::Band& band = mdesign.bands[index];
    const auto lane = static_cast<size_t>(cascadeLane(slot, mvectors, mwidth, mgroup));
    for (size_t c = 0; c < 2; ++c) {
      mlanes.a1[lane + c] = band.a1;
      mlanes.a2[lane + c] = band.a2;
      mlanes.g[lane + c] = band.g;
      mlanes.t1[lane + c] = mmoving[index].t1[c];
      mlanes.t2[lane + c] = mmoving[index].t2[c];
    }
  }
}

void Equaliser::reset() {
  std::fill(std::begin(mlanes.t1), std::end(mlanes.t1), 0.0);
  std::fill(std::begin(mlanes.t2), std::end(mlanes.t2), 0.0);
  for (Moving& m : mmoving) {
    m.t1[0] = m.t1[1] = m.t2[0] = m.t2[1] = 0.0;
  }
}

// The bands of a change, a band at a time over `frames` frames (no more than are left of
// the change), each moving its coefficients a step before every frame.
void Equaliser::processMoving(float* samples, int frames) {
  while (frames > 0) {
    const int chunk = std::min(frames, kChunk);
    for (int i = 0; i < 2 * chunk; ++i) {
      mbuffer[i] = samples[i];
    }
    for (int k = 0; k < mmovingCount; ++k) {
      Moving& m = mmoving[static_cast<size_t>(mmovingBands[static_cast<size_t>(k)])];
      Vec2 t1{m.t1[0], m.t1[1]}, t2{m.t2[0], m.t2[1]};
      double a1 = m.a1, a2 = m.a2, g = m.g;
      for (int i = 0; i < chunk; ++i) {
        a1 += m.da1;
        a2 += m.da2;
        g += m.dg;
        const Vec2 x{mbuffer[2 * i], mbuffer[2 * i + 1]};
        Vec2 y{0.0, 0.0};
        runBand(Vec2{a1, a1}, Vec2{a2, a2}, Vec2{g, g}, t1, t2, y, x);
        mbuffer[2 * i] = y[0];
        mbuffer[2 * i + 1] = y[1];
      }
      m.a1 = a1;
      m.a2 = a2;
      m.g = g;
      m.t1[0] = t1[0];
      m.t1[1] = t1[1];
      m.t2[0] = t2[0];
      m.t2[1] = t2[1];
    }
    for (int i = 0; i < 2 * chunk; ++i) {
      samples[i] = static_cast<float>(mbuffer[i]);
    }
    samples += 2 * chunk;
    frames -= chunk;
  }
}

void Equaliser::process(float* samples, int frames) {
  while (mrampLeft > 0 && frames > 0) {
    const int moving = std::min(frames, mrampLeft);
    processMoving(samples, moving);
    samples += 2 * moving;
    frames -= moving;
    mrampLeft -= moving;
    if (mrampLeft == 0) {
      // The bands stand at the new design (to within rounding): the cascade takes them on.
      buildLanes();
    }
  }
  if (mvectors == 0) {
    return;
  }
  while (frames > 0) {
    const int chunk = std::min(frames, kChunk);
    for (int i = 0; i < 2 * chunk; ++i) {
      mbuffer[i] = samples[i];
    }
    mkernel(mlanes, mvectors, mbuffer, chunk);
    for (int i = 0; i < 2 * chunk; ++i) {
      samples[i] = static_cast<float>(mbuffer[i]);
    }
    samples += 2 * chunk;
    frames -= chunk;
  }
}

}  // namespace media
