#include "platform/media/Equaliser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// ---- the cascade kernel ----
//
// The bands run as a wavefront: at step t, slot s filters frame t - s, so within a step no
// band waits for another; each takes what the slot below it made in the step before. Two
// slots with both their channels fill a vector of four doubles.
//
// A few vectors at a time (a group) run over the whole chunk with their state in
// registers; the group above then runs over the group's output. Each group fills its
// wavefront at the start of the chunk and drains it at the end one sample at a time, so
// the equaliser adds no delay and a chunk may have any length.
//
// Double precision throughout: the bands near 20 Hz have poles so close to the unit
// circle that single-precision state would add audible noise.
#if defined(__GNUC__)
// Four doubles: two slots with both channels, for the AVX2 kernel.
typedef double Vec __attribute__((vector_size(32), may_alias));
// Two doubles: one slot with both channels, for SSE2 and the rest.
typedef double Vec2 __attribute__((vector_size(16), may_alias));
#define CANTAVO_INLINE inline __attribute__((always_inline))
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
#endif

using Lanes = Equaliser::Lanes;

// One band on one sample, as the vectors compute it; `u` is the band-pass input after its
// feedback (see EqualiserDesign::Band).
CANTAVO_INLINE double runLane(Lanes& lanes, int lane, double x) {
  const double u = x - lanes.t1[lane];
  lanes.t1[lane] = lanes.a1[lane] * u + lanes.t2[lane];
  lanes.t2[lane] = lanes.a2[lane] * u + x;
  return lanes.g[lane] * u + x;
}

#if defined(__GNUC__)
// The full steps of a group, a vector at a time: vector p holds slots p and p + Group, so
// that its input is the whole of vector p - 1's output of the step before and only
// vector 0 takes half of another. No step then waits on a shuffle. `latest` holds each
// slot's output of the step before, in the layout of the vectors, and is left so.
template <int Group>
CANTAVO_INLINE void runWide(Lanes& lanes, int first, double* latest, double* buffer, int frames) {
  constexpr int lag = 2 * Group - 1;
  const Vec* const a1 = reinterpret_cast<const Vec*>(lanes.a1) + first;
  const Vec* const a2 = reinterpret_cast<const Vec*>(lanes.a2) + first;
  const Vec* const g = reinterpret_cast<const Vec*>(lanes.g) + first;
  Vec t1[Group], t2[Group], y[Group];
  for (int p = 0; p < Group; ++p) {
    t1[p] = reinterpret_cast<const Vec*>(lanes.t1)[first + p];
    t2[p] = reinterpret_cast<const Vec*>(lanes.t2)[first + p];
    y[p] = reinterpret_cast<const Vec*>(latest)[p];
  }
  for (int t = lag; t < frames; ++t) {
    // The top vector's output of the step before: its upper half leaves the group, its
    // lower half goes on into vector 0.
    const Vec top = y[Group - 1];
    // Downwards, so each vector still reads the step before's output of the one below.
#pragma GCC unroll 8
    for (int p = Group - 1; p >= 0; --p) {
      const Vec x =
          p > 0 ? y[p > 0 ? p - 1 : 0] : Vec{buffer[2 * t], buffer[2 * t + 1], top[0], top[1]};
      const Vec u = x - t1[p];
      t1[p] = a1[p] * u + t2[p];
      t2[p] = a2[p] * u + x;
      y[p] = g[p] * u + x;
    }
    buffer[2 * (t - lag)] = y[Group - 1][2];
    buffer[2 * (t - lag) + 1] = y[Group - 1][3];
  }
  for (int p = 0; p < Group; ++p) {
    reinterpret_cast<Vec*>(lanes.t1)[first + p] = t1[p];
    reinterpret_cast<Vec*>(lanes.t2)[first + p] = t2[p];
    reinterpret_cast<Vec*>(latest)[p] = y[p];
  }
}
#endif

// The same steps a slot at a time, for processors with narrower vectors.
template <int Group>
CANTAVO_INLINE void runNarrow(Lanes& lanes, int first, double* latest, double* buffer, int frames) {
  constexpr int slots = 2 * Group;
  constexpr int lag = slots - 1;
  // Slot s's place in the group, counted in slots.
  auto at = [](int s) { return 2 * (s % Group) + s / Group; };
  const Vec2* const a1 = reinterpret_cast<const Vec2*>(lanes.a1) + 2 * first;
  const Vec2* const a2 = reinterpret_cast<const Vec2*>(lanes.a2) + 2 * first;
  const Vec2* const g = reinterpret_cast<const Vec2*>(lanes.g) + 2 * first;
  Vec2 t1[slots], t2[slots], y[slots];
  for (int s = 0; s < slots; ++s) {
    t1[s] = reinterpret_cast<const Vec2*>(lanes.t1)[2 * first + at(s)];
    t2[s] = reinterpret_cast<const Vec2*>(lanes.t2)[2 * first + at(s)];
    y[s] = reinterpret_cast<const Vec2*>(latest)[at(s)];
  }
  for (int t = lag; t < frames; ++t) {
#pragma GCC unroll 16
    for (int s = slots - 1; s >= 0; --s) {
      const Vec2 x = s > 0 ? y[s > 0 ? s - 1 : 0] : Vec2{buffer[2 * t], buffer[2 * t + 1]};
      const Vec2 u = x - t1[s];
      t1[s] = a1[at(s)] * u + t2[s];
      t2[s] = a2[at(s)] * u + x;
      y[s] = g[at(s)] * u + x;
    }
    buffer[2 * (t - lag)] = y[slots - 1][0];
    buffer[2 * (t - lag) + 1] = y[slots - 1][1];
  }
  for (int s = 0; s < slots; ++s) {
    reinterpret_cast<Vec2*>(lanes.t1)[2 * first + at(s)] = t1[s];
    reinterpret_cast<Vec2*>(lanes.t2)[2 * first + at(s)] = t2[s];
    reinterpret_cast<Vec2*>(latest)[at(s)] = y[s];
  }
}

// Filters `frames` frames of `buffer` (interleaved stereo) in place through the `Group`
// vectors from `first` on, `Wide` (a vector at a time) or not (a slot at a time).
template <int Group, bool Wide>
CANTAVO_INLINE void runGroup(Lanes& lanes, int first, double* buffer, int frames) {
  constexpr int slots = 2 * Group;
  // Where slot s of the group keeps channel c, in a group of vectors.
  auto local = [](int s, int c) { return 4 * (s % Group) + 2 * (s / Group) + c; };
  if (frames < slots) {
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) {
        double x = buffer[2 * f + c];
        for (int s = 0; s < slots; ++s) {
          x = runLane(lanes, 4 * first + local(s, c), x);
        }
        buffer[2 * f + c] = x;
      }
    }
    return;
  }
  // Filling: frame f passes the slots below slots - 1 - f, so that at the first full step
  // each slot s is due to take frame slots - 1 - s.
  alignas(32) double latest[4 * Group];  // each slot's last output, the next slot's input
  for (int f = 0; f + 1 < slots; ++f) {
    for (int c = 0; c < 2; ++c) {
      double x = buffer[2 * f + c];
      for (int s = 0; s + 1 < slots - f; ++s) {
        x = runLane(lanes, 4 * first + local(s, c), x);
      }
      latest[local(slots - 2 - f, c)] = x;
    }
  }

#if defined(__GNUC__)
  if constexpr (Wide) {
    runWide<Group>(lanes, first, latest, buffer, frames);
  } else
#endif
  {
    runNarrow<Group>(lanes, first, latest, buffer, frames);
  }

  // Draining: frame f still has the slots from frames - f upwards to pass.
  for (int f = frames - slots + 1; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      double x = latest[local(frames - f - 1, c)];
      for (int s = frames - f; s < slots; ++s) {
        x = runLane(lanes, 4 * first + local(s, c), x);
      }
      buffer[2 * f + c] = x;
    }
  }
}

// The whole cascade, `Group` vectors at a time (as many as the registers hold), then the
// rest two and one at a time; cascadeLane must agree.
template <int Group, bool Wide>
CANTAVO_INLINE void runCascade(Lanes& lanes, int pairs, double* buffer, int frames) {
  int first = 0;
  for (; first + Group <= pairs; first += Group) {
    runGroup<Group, Wide>(lanes, first, buffer, frames);
  }
  for (; first + 2 <= pairs; first += 2) {
    runGroup<2, Wide>(lanes, first, buffer, frames);
  }
  if (first < pairs) {
    runGroup<1, Wide>(lanes, first, buffer, frames);
  }
}

// Sixteen SSE2 registers hold the state of four slots.
constexpr int kPortableGroup = 2;
void runCascadePortable(Lanes& lanes, int pairs, double* buffer, int frames) {
  runCascade<kPortableGroup, false>(lanes, pairs, buffer, frames);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Sixteen AVX registers hold the state of four vectors.
constexpr int kAvx2Group = 4;
// The same kernel for processors with AVX2 and FMA: a vector is one register and each
// multiply-add one instruction. Chosen at run time, so the build still runs on any x86-64.
__attribute__((target("avx2,fma"))) void runCascadeAvx2(Lanes& lanes, int pairs, double* buffer,
                                                        int frames) {
  runCascade<kAvx2Group, true>(lanes, pairs, buffer, frames);
}
// AVX-512 doubles the vector registers to thirty-two, enough for the state of eight
// vectors: the cascade of 31 bands then takes two passes over the chunk instead of four,
// and fills and drains its wavefront half as often. The vectors stay four doubles wide.
constexpr int kAvx512Group = 8;
__attribute__((target("avx512f,avx512vl,fma"))) void runCascadeAvx512(Lanes& lanes, int pairs,
                                                                      double* buffer, int frames) {
  runCascade<kAvx512Group, true>(lanes, pairs, buffer, frames);
}
#endif

// The lane of channel 0 of slot `slot` when `pairs` vectors run in groups of `group`.
int cascadeLane(int slot, int pairs, int group) {
  int first = 0;
  for (;;) {
    const int left = pairs - first;
    const int size = left >= group ? group : (left >= 2 ? 2 : 1);
    if (slot < 2 * size) {
      return 4 * (first + slot % size) + 2 * (slot / size);
    }
    slot -= 2 * size;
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
  const double nyquist = sampleRate / 2.0;
  for (int i = 0; i < kEqualiserBands; ++i) {
    double db = gains[static_cast<size_t>(i)];
    if (!std::isfinite(db)) {
      db = 0.0;
    }
    db = std::clamp(db, -24.0, 24.0);
    const double centre = kCentres[static_cast<size_t>(i)];
    if (std::abs(db) < kFlatDb || centre >= nyquist * 0.95) {
      continue;
    }
    // Peaking filter of the Audio EQ Cookbook (R. Bristow-Johnson), normalised to a0 = 1.
    const double a = std::pow(10.0, db / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * kQuality);
    const double a0 = 1.0 + alpha / a;
    Band& band = design.bands[static_cast<size_t>(i)];
    band.a1 = -2.0 * std::cos(w0) / a0;
    band.a2 = (1.0 - alpha / a) / a0;
    // b0 - 1, worked out so that it keeps its precision for the narrowest bands.
    band.g = alpha * (a - 1.0 / a) / a0;
    design.active[static_cast<size_t>(design.activeCount++)] = static_cast<int8_t>(i);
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

Equaliser::Equaliser(Kernel kernel) : mkernel(runCascadePortable), mgroup(kPortableGroup) {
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
    mgroup = kAvx2Group;
  } else if (kernel == Kernel::Avx512) {
    mkernel = runCascadeAvx512;
    mgroup = kAvx512Group;
  }
#endif
}

void Equaliser::setDesign(const EqualiserDesign& design) {
  std::array<int, kEqualiserBands> oldLane;
  oldLane.fill(-1);
  for (int slot = 0; slot < mdesign.activeCount; ++slot) {
    oldLane[static_cast<size_t>(mdesign.active[static_cast<size_t>(slot)])] =
        cascadeLane(slot, mpairs, mgroup);
  }
  const Lanes old = mlanes;
  mlanes = Lanes{};
  mpairs = (design.activeCount + 1) / 2;
  // Slots are filled lowest band first; a spare slot at the top passes its input through.
  for (int slot = 0; slot < design.activeCount; ++slot) {
    const auto index = static_cast<size_t>(design.active[static_cast<size_t>(slot)]);
    const EqualiserDesign::Band& band = design.bands[index];
    const int lane = cascadeLane(slot, mpairs, mgroup);
    const int from = oldLane[index];
    for (int c = 0; c < 2; ++c) {
      mlanes.a1[lane + c] = band.a1;
      mlanes.a2[lane + c] = band.a2;
      mlanes.g[lane + c] = band.g;
      if (from >= 0) {
        mlanes.t1[lane + c] = old.t1[from + c];
        mlanes.t2[lane + c] = old.t2[from + c];
      }
    }
  }
  mdesign = design;
}

void Equaliser::reset() {
  std::fill(std::begin(mlanes.t1), std::end(mlanes.t1), 0.0);
  std::fill(std::begin(mlanes.t2), std::end(mlanes.t2), 0.0);
}

void Equaliser::process(float* samples, int frames) {
  if (mpairs == 0) {
    return;
  }
  while (frames > 0) {
    const int chunk = std::min(frames, kChunk);
    for (int i = 0; i < 2 * chunk; ++i) {
      mbuffer[i] = samples[i];
    }
    mkernel(mlanes, mpairs, mbuffer, chunk);
    for (int i = 0; i < 2 * chunk; ++i) {
      samples[i] = static_cast<float>(mbuffer[i]);
    }
    samples += 2 * chunk;
    frames -= chunk;
  }
}

}  // namespace media
