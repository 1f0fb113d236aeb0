#include "platform/media/Equaliser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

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
// A band runs as a state-variable filter (H. Chamberlin's, its band-pass scaled by 1 / f)
// whose response is exactly that of its EqualiserDesign::Band:
//   bp' = bp - d bp + x - lp        lp' = lp + ff bp        y = x + g (bp' + bp)
// with d = 2 + a1 and ff = 1 + a1 + a2 (f * f, where f is Chamberlin's frequency): three
// multiply-adds and three additions, which the processor runs side by side. In single
// precision the cascade stays within -90 dBFS of the same filters in double precision with
// every band at +12 dB (-100 dBFS and better but for tones near 20 kHz, whose band's poles
// lie close to z = -1), where the direct forms come to -60 dBFS near 20 Hz: their poles lie
// so close to z = 1 there that the rounding of their state is amplified many times over.
// bp - d bp is not written (1 - d) bp: 1 - d rounded to a float would move the lowest
// bands' poles enough to cost 15 dB of that.
//
// The bands run as a wavefront: at step t, slot s filters frame t - 2s, so within a step no
// band waits for another; each takes what the slot below it made two steps before, which
// leaves a step's time for the latency of a band (four operations from its input to its
// output). A vector holds `Width` slots with both their channels: two, four or eight (four,
// eight or sixteen floats).
//
// A few vectors at a time (a group) run over the whole chunk with their state in
// registers; the group above then runs over the group's output. Each group fills its
// wavefront at the start of the chunk and drains it at the end: in those steps the slots
// whose frame lies before the chunk's first or after its last keep their state, so the
// equaliser adds no delay and a chunk may have any length.
//
// In a group of G vectors, vector p holds slots p, p + G, p + 2G, …: its input is then the
// whole of vector p - 1's output of two steps before, and only vector 0 takes the top
// vector's output moved up one slot, with the new frame in the slot it frees. No other
// step waits on a shuffle.
#if defined(__GNUC__)
#define CANTAVO_INLINE inline __attribute__((always_inline))
#define CANTAVO_LAMBDA_INLINE __attribute__((always_inline))
#else
#define CANTAVO_INLINE inline
#define CANTAVO_LAMBDA_INLINE
#endif

using Lanes = Equaliser::Lanes;

// Steps between a slot's frame and the next slot's.
constexpr int kSlotLag = 2;

// One band on the lanes of a frame, as every kernel computes it.
template <typename V>
CANTAVO_INLINE void runBand(const V& d, const V& ff, const V& g, V& bp, V& lp, V& y, const V& x) {
  const V next = (bp - d * bp) + (x - lp);
  lp = ff * bp + lp;
  y = g * (next + bp) + x;
  bp = next;
}

// Runs `step(t, edge, parity)` for every step of a chunk of `frames` frames through a
// wavefront `Lag` steps deep, t = 0 … frames + Lag - 1. `edge` (std::true_type) marks the
// steps where the wavefront fills or drains, std::false_type the full ones in between;
// `parity` is t % 2, as a type.
template <int Lag, typename Step>
CANTAVO_INLINE void runSteps(const Step& step, int frames) {
  static_assert(Lag % 2 == 0);
  using Even = std::integral_constant<int, 0>;
  using Odd = std::integral_constant<int, 1>;
  const auto edgeStep = [&](int t) CANTAVO_LAMBDA_INLINE {
    if (t % 2 == 0) {
      step(t, std::true_type{}, Even{});
    } else {
      step(t, std::true_type{}, Odd{});
    }
  };
  for (int t = 0; t < std::min(Lag, frames + Lag); ++t) {
    edgeStep(t);
  }
  int t = Lag;
  for (; t + 1 < frames; t += 2) {
    step(t, std::false_type{}, Even{});
    step(t + 1, std::false_type{}, Odd{});
  }
  if (t < frames) {
    step(t, std::false_type{}, Even{});
  }
  for (t = std::max(Lag, frames); t < frames + Lag; ++t) {
    edgeStep(t);
  }
}

#if defined(__GNUC__)
// A vector of `Width` slots, both channels of each: four floats for the portable kernel,
// eight for the AVX2 one, sixteen for the AVX-512 one; and the lane masks of its size.
template <int Width>
struct WideVector {
  typedef float type __attribute__((vector_size(8 * Width), may_alias));
  typedef int mask __attribute__((vector_size(8 * Width)));
};

// Sets the lanes of the first `count` slots of a vector `Width` slots wide in `mask`, all
// bits, and clears the others.
template <int Width>
CANTAVO_INLINE void slotPrefix(int count, typename WideVector<Width>::mask& mask) {
  static constexpr auto kPrefixes = [] {
    std::array<std::array<int, 2 * Width>, Width + 1> prefixes{};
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

// Vector 0's input `x`: the frame at `frame` (both channels) in the lowest slot, then
// `top`'s slots but its last; one load and one shuffle.
template <int Width>
CANTAVO_INLINE void shiftIn(const typename WideVector<Width>::type& top, const float* frame,
                            typename WideVector<Width>::type& x) {
  using Vec = typename WideVector<Width>::type;
  typedef double Pairs __attribute__((vector_size(8 * Width), may_alias));
  double both = 0.0;
  if (frame != nullptr) {
    std::memcpy(&both, frame, sizeof both);
  }
  const Vec in = __builtin_bit_cast(Vec, Pairs{both});
  // Lanes 0 and 1 from `in`, the others from `top`, each two lanes down.
  [&]<int... Lane>(std::integer_sequence<int, Lane...>) CANTAVO_LAMBDA_INLINE {
    x = __builtin_shufflevector(top, in, (Lane < 2 ? 2 * Width + Lane : Lane - 2)...);
  }
  (std::make_integer_sequence<int, 2 * Width>{});
}

// Filters `frames` frames of `buffer` (interleaved stereo) in place through the `Group`
// vectors from `first` on, a vector at a time.
template <int Width, int Group>
CANTAVO_INLINE void runGroup(Lanes& lanes, int first, float* buffer, int frames) {
  using Vec = typename WideVector<Width>::type;
  using Mask = typename WideVector<Width>::mask;
  constexpr int lag = kSlotLag * (Width * Group - 1);
  const Vec* const d = reinterpret_cast<const Vec*>(lanes.d) + first;
  const Vec* const ff = reinterpret_cast<const Vec*>(lanes.ff) + first;
  const Vec* const g = reinterpret_cast<const Vec*>(lanes.g) + first;
  Vec bp[Group], lp[Group];
  // Each vector's output of the last even step and of the last odd one.
  Vec y[2][Group];
  for (int p = 0; p < Group; ++p) {
    bp[p] = reinterpret_cast<const Vec*>(lanes.bp)[first + p];
    lp[p] = reinterpret_cast<const Vec*>(lanes.lp)[first + p];
    y[0][p] = Vec{};
    y[1][p] = Vec{};
  }
  // Step t. At the edges (`Edge`: the wavefront filling or draining) only the slots whose
  // frame lies within the chunk move on.
  const auto step = [&](int t, auto edge, auto parity) CANTAVO_LAMBDA_INLINE {
    constexpr bool Edge = decltype(edge)::value;
    constexpr int P = decltype(parity)::value;
    // The top vector's output of two steps before: its last slot leaves the group, the
    // others go on into vector 0.
    const Vec top = y[P][Group - 1];
    const float* const frame = !Edge || t < frames ? buffer + 2 * t : nullptr;
    // Downwards, so each vector still reads the output of two steps before of the one below.
#pragma GCC unroll 8
    for (int p = Group - 1; p >= 0; --p) {
      Vec x;
      if (p > 0) {
        x = y[P][p > 0 ? p - 1 : 0];
      } else {
        shiftIn<Width>(top, frame, x);
      }
      if constexpr (Edge) {
        // Slot s takes frame t - 2s, when the chunk has it; the others keep their state, and
        // their output goes only to slots that keep theirs too. Vector p's slots lie Group
        // apart: the ones after the chunk's newest frame are at the top, the ones before
        // its first at the bottom.
        const int newest = t / kSlotLag;  // the highest slot whose frame has come
        const int upTo = newest < p ? 0 : std::min((newest - p) / Group + 1, Width);
        const int done = t >= frames ? (t - frames) / kSlotLag : -1;  // the highest past it
        const int below = done < p ? 0 : std::min((done - p) / Group + 1, Width);
        Mask after, before;
        slotPrefix<Width>(upTo, after);
        slotPrefix<Width>(below, before);
        const Mask active = after & ~before;
        const Mask keepBp = __builtin_bit_cast(Mask, bp[p]);
        const Mask keepLp = __builtin_bit_cast(Mask, lp[p]);
        runBand(d[p], ff[p], g[p], bp[p], lp[p], y[P][p], x);
        bp[p] = __builtin_bit_cast(Vec,
                                   (__builtin_bit_cast(Mask, bp[p]) & active) | (keepBp & ~active));
        lp[p] = __builtin_bit_cast(Vec,
                                   (__builtin_bit_cast(Mask, lp[p]) & active) | (keepLp & ~active));
      } else {
        runBand(d[p], ff[p], g[p], bp[p], lp[p], y[P][p], x);
      }
    }
    if (!Edge || t >= lag) {
      buffer[2 * (t - lag)] = y[P][Group - 1][2 * Width - 2];
      buffer[2 * (t - lag) + 1] = y[P][Group - 1][2 * Width - 1];
    }
  };
  runSteps<lag>(step, frames);
  for (int p = 0; p < Group; ++p) {
    reinterpret_cast<Vec*>(lanes.bp)[first + p] = bp[p];
    reinterpret_cast<Vec*>(lanes.lp)[first + p] = lp[p];
  }
}

// runGroup for a group of `size` vectors, 1 … Group.
template <int Width, int Group>
CANTAVO_INLINE void runGroupOf(int size, Lanes& lanes, int first, float* buffer, int frames) {
  if constexpr (Group > 1) {
    if (size < Group) {
      runGroupOf<Width, Group - 1>(size, lanes, first, buffer, frames);
      return;
    }
  }
  runGroup<Width, Group>(lanes, first, buffer, frames);
}

// The whole cascade, `Group` vectors at a time (as many as the registers hold), the rest in
// one smaller group; cascadeLane must agree.
template <int Width, int Group>
CANTAVO_INLINE void runCascade(Lanes& lanes, int vectors, float* buffer, int frames) {
  for (int first = 0; first < vectors; first += Group) {
    runGroupOf<Width, Group>(std::min(vectors - first, Group), lanes, first, buffer, frames);
  }
}

// Vectors of two slots, four at a time: their state and outputs fill the sixteen SSE
// registers, a few of them spilled, which still runs faster than groups of three.
constexpr int kPortableWidth = 2;
constexpr int kPortableGroup = 4;
void runCascadePortable(Lanes& lanes, int vectors, float* buffer, int frames) {
  runCascade<kPortableWidth, kPortableGroup>(lanes, vectors, buffer, frames);
}
#else
// Without vectors: the bands one after another over the chunk, a slot at a time.
constexpr int kPortableWidth = 1;
constexpr int kPortableGroup = 1;
void runCascadePortable(Lanes& lanes, int vectors, float* buffer, int frames) {
  for (int lane = 0; lane < 2 * vectors; ++lane) {
    const float d = lanes.d[lane], ff = lanes.ff[lane], g = lanes.g[lane];
    float bp = lanes.bp[lane], lp = lanes.lp[lane], y = 0.0f;
    for (int i = lane % 2; i < 2 * frames; i += 2) {
      runBand(d, ff, g, bp, lp, y, buffer[i]);
      buffer[i] = y;
    }
    lanes.bp[lane] = bp;
    lanes.lp[lane] = lp;
  }
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
// The same for processors with AVX2 and FMA: a vector is one register and each multiply-add
// one instruction. Vectors of four slots, four at a time (as in the portable kernel, faster
// than three). Chosen at run time, so the build still runs on any x86-64.
constexpr int kAvx2Width = 4;
constexpr int kAvx2Group = 4;
__attribute__((target("avx2,fma"))) void runCascadeAvx2(Lanes& lanes, int vectors, float* buffer,
                                                        int frames) {
  runCascade<kAvx2Width, kAvx2Group>(lanes, vectors, buffer, frames);
}
// AVX-512: vectors of sixteen floats, eight slots each, and thirty-two registers, enough for
// four of them: the whole cascade of 31 bands runs in one pass over the chunk.
constexpr int kAvx512Width = 8;
constexpr int kAvx512Group = 4;
__attribute__((target("avx512f,avx512vl,fma"))) void runCascadeAvx512(Lanes& lanes, int vectors,
                                                                      float* buffer, int frames) {
  runCascade<kAvx512Width, kAvx512Group>(lanes, vectors, buffer, frames);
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

// The two forms of a band hold the same state when their band-passes go on to give the
// same two outputs with no input: u0 = -t1 and u1 = a1 t1 - t2 in the direct form,
// bp' + bp of the first two steps in the state-variable one.
// The state-variable filter's state (bp, lp) for the direct form's (t1, t2).
void toSvf(const EqualiserDesign::Band& band, double t1, double t2, float& bp, float& lp) {
  const double u0 = -t1;
  const double u1 = band.a1 * t1 - t2;
  const double b = ((1.0 - band.a1) * u0 - u1) / (1.0 - band.a1 + band.a2);
  bp = static_cast<float>(b);
  lp = static_cast<float>(-band.a1 * b - u0);
}
// The direct form's state (t1, t2) for the state-variable filter's (bp, lp).
void toDirect(const EqualiserDesign::Band& band, double bp, double lp, double& t1, double& t2) {
  const double u0 = -band.a1 * bp - lp;
  const double u1 = (band.a1 * band.a1 - 1.0 - band.a2) * bp - (1.0 - band.a1) * lp;
  t1 = -u0;
  t2 = band.a1 * t1 - u1;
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
      const auto lane = static_cast<size_t>(cascadeLane(slot, mvectors, mwidth, mgroup));
      for (size_t c = 0; c < 2; ++c) {
        toDirect(mdesign.bands[b], mlanes.bp[lane + c], mlanes.lp[lane + c], mmoving[b].t1[c],
                 mmoving[b].t2[c]);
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
      mlanes.d[lane + c] = static_cast<float>(2.0 + band.a1);
      mlanes.ff[lane + c] = static_cast<float>(1.0 + band.a1 + band.a2);
      mlanes.g[lane + c] = static_cast<float>(band.g);
      toSvf(band, mmoving[index].t1[c], mmoving[index].t2[c], mlanes.bp[lane + c],
            mlanes.lp[lane + c]);
    }
  }
}

void Equaliser::reset() {
  std::fill(std::begin(mlanes.bp), std::end(mlanes.bp), 0.0f);
  std::fill(std::begin(mlanes.lp), std::end(mlanes.lp), 0.0f);
  for (Moving& m : mmoving) {
    m.t1[0] = m.t1[1] = m.t2[0] = m.t2[1] = 0.0;
  }
}

// Only what the filters go on from: the lanes while the cascade runs, the moving bands while
// a change runs (setDesign and buildLanes set the rest afresh).
void Equaliser::save(State& state) const {
  state.design = mdesign;
  state.vectors = mvectors;
  state.rampLeft = mrampLeft;
  if (mvectors > 0) {
    state.lanes = mlanes;
  }
  if (mrampLeft > 0) {
    state.movingCount = mmovingCount;
    state.movingBands = mmovingBands;
    state.moving = mmoving;
  }
}

void Equaliser::restore(const State& state) {
  mdesign = state.design;
  mvectors = state.vectors;
  mrampLeft = state.rampLeft;
  if (mvectors > 0) {
    mlanes = state.lanes;
  }
  if (mrampLeft > 0) {
    mmovingCount = state.movingCount;
    mmovingBands = state.movingBands;
    mmoving = state.moving;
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
      double t1[2] = {m.t1[0], m.t1[1]}, t2[2] = {m.t2[0], m.t2[1]};
      double a1 = m.a1, a2 = m.a2, g = m.g;
      for (int i = 0; i < chunk; ++i) {
        a1 += m.da1;
        a2 += m.da2;
        g += m.dg;
        for (int c = 0; c < 2; ++c) {
          // The band in its direct form (see EqualiserDesign::Band).
          const double x = mbuffer[2 * i + c];
          const double u = x - t1[c];
          t1[c] = a1 * u + t2[c];
          t2[c] = a2 * u + x;
          mbuffer[2 * i + c] = g * u + x;
        }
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
  // In place, a chunk at a time.
  while (frames > 0) {
    const int chunk = std::min(frames, kChunk);
    mkernel(mlanes, mvectors, samples, chunk);
    samples += 2 * chunk;
    frames -= chunk;
  }
}

}  // namespace media
