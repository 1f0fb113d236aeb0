#pragma once

#include <array>
#include <cstdint>

namespace media {

// A 31-band graphic equaliser: peaking biquads at the third-octave centres from 20 Hz to
// 20 kHz, one third of an octave wide.
//
// EqualiserDesign is the parameter side: the GUI thread turns gains into coefficients,
// once per change, and hands the design to the render thread inside the engine's
// parameter snapshot. Equaliser is the render side: it owns the filter state and never
// allocates.
constexpr int kEqualiserBands = 31;

using EqualiserGains = std::array<double, kEqualiserBands>;

// The centre frequency of band `band` (0 = lowest) in Hz.
double equaliserCentre(int band);

struct EqualiserDesign {
  // One peaking filter (the Audio EQ Cookbook's), written as the dry signal plus a
  // weighted band-pass:
  //   H(z) = 1 + g (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2)
  // which is exactly the cookbook biquad (b0 = 1 + g, b1 = a1, b2 = a2 - g) with one
  // multiplication fewer per sample.
  struct Band {
    double a1 = 0.0, a2 = 0.0, g = 0.0;
  };
  // Every band's filter; a flat band has its 0 dB design (g = 0, which passes the signal
  // through unchanged), so that a change to or from flat moves its filter smoothly.
  std::array<Band, kEqualiserBands> bands{};
  // Indices of the bands that change the sound, lowest first; flat bands and bands at or
  // above the Nyquist frequency are left out and cost nothing.
  std::array<int8_t, kEqualiserBands> active{};
  int activeCount = 0;
  // Frames over which a change to this design is made (a few milliseconds at the rate).
  int rampFrames = 0;

  // Designs the filters for `gains` (dB, lowest band first) at `sampleRate`.
  // Gains that are not finite count as 0 dB; gains are held within ±24 dB.
  static EqualiserDesign make(const EqualiserGains& gains, int sampleRate);
};

class Equaliser {
 public:
  // Which kernel filters: the widest the processor runs (chosen at run time: AVX-512,
  // else AVX2 with FMA, else the portable one), or a given one (tests compare them all).
  // A kernel the processor cannot run is replaced by the portable one.
  enum class Kernel { Fastest, Portable, Avx2, Avx512 };
  explicit Equaliser(Kernel kernel = Kernel::Fastest);
  // True when this processor runs `kernel`.
  static bool runs(Kernel kernel);
  // Moves to a new design over its rampFrames: each band's coefficients go from where they
  // stand to the new ones a little every frame, so that no change clicks. Bands keep their
  // state; bands that come in start from silence at their 0 dB design, and bands that go
  // leave once they are flat. A design given during a change starts a new change from
  // where the last one stands. Render thread.
  void setDesign(const EqualiserDesign& design);
  // Ends a change under way at once: the filters are those of the last design from here.
  void settle();
  // True while a change is under way.
  bool changing() const { return mrampLeft > 0; }
  void reset();

  // What the filters hold between two frames: their state, the design they run and a change
  // under way. Restoring it, the filters go on exactly as they would have from that frame.
  // Copies a few kilobytes; allocates nothing.
  class State;
  void save(State& state) const;
  void restore(const State& state);
  // Filters `frames` interleaved stereo frames in place. Render thread; no allocation.
  void process(float* samples, int frames);

  // Lanes of the cascade: the active bands in slots, each slot with both channels; a
  // kernel's vectors hold two, four or eight slots (four, eight or sixteen floats), and
  // Equaliser.cpp says which slot goes where. Public only for the kernels there.
  static constexpr int kLanes = 2 * (kEqualiserBands + 1);
  struct alignas(64) Lanes {
    // Each band as a state-variable filter (Equaliser.cpp shows how it runs), its
    // coefficients the same in both channels' lanes.
    float d[kLanes], ff[kLanes], g[kLanes];
    // Its state: the band-pass and the scaled low-pass.
    float bp[kLanes], lp[kLanes];
  };

 private:
  // Frames filtered at a time. The cascade's wavefront fills and drains once a chunk, which
  // took a sixth of its time in chunks of 1,024 frames; a change runs in double precision
  // through a buffer of this length.
  static constexpr int kChunk = 4096;
  using KernelFn = void (*)(Lanes& lanes, int vectors, float* buffer, int frames);
  // A band's filter while a change is under way, in the form of EqualiserDesign::Band:
  // coefficients, their step a frame, and the negated state of both channels, t1 = -s1 and
  // t2 = -s2 of its transposed direct form II.
  struct Moving {
    double a1, a2, g;
    double da1, da2, dg;
    double t1[2], t2[2];
  };
  void buildLanes();
  void processMoving(float* samples, int frames);
  KernelFn mkernel;
  int mwidth;  // slots to a vector of the kernel
  int mgroup;  // vectors the kernel runs together; with the width, where the slots lie
  EqualiserDesign mdesign;
  int mvectors = 0;  // vectors in use; slots beyond the active bands pass their input through
  Lanes mlanes{};
  // The change under way: frames left, and the bands it runs, lowest first.
  int mrampLeft = 0;
  int mmovingCount = 0;
  std::array<int8_t, kEqualiserBands> mmovingBands{};
  std::array<Moving, kEqualiserBands> mmoving{};
  alignas(32) double mbuffer[2 * kChunk];
};

class Equaliser::State {
  friend class Equaliser;
  EqualiserDesign design;
  int vectors = 0;
  int rampLeft = 0;
  int movingCount = 0;
  std::array<int8_t, kEqualiserBands> movingBands{};
  Lanes lanes{};
  std::array<Moving, kEqualiserBands> moving{};
};

}  // namespace media
