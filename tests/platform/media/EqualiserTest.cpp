#include "platform/media/Equaliser.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kEqualiserRate = 44100;
// Every kernel this processor runs: each must be right, whichever is the fastest here.
std::vector<media::Equaliser::Kernel> kernels() {
  using Kernel = media::Equaliser::Kernel;
  std::vector<Kernel> found;
  for (const Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512}) {
    if (media::Equaliser::runs(kernel)) {
      found.push_back(kernel);
    }
  }
  return found;
}
const std::vector<media::Equaliser::Kernel> kKernels = kernels();

// Gain in dB at `hz` of the cascade of peaking filters for `gains`, from the cookbook
// formulas written out independently of the equaliser's own form.
double expectedDb(const media::EqualiserGains& gains, double hz) {
  const double q = std::sqrt(std::cbrt(2.0)) / (std::cbrt(2.0) - 1.0);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kEqualiserRate);
  double db = 0.0;
  for (int band = 0; band < media::kEqualiserBands; ++band) {
    const double gain = gains[static_cast<size_t>(band)];
    if (gain == 0.0) {
      continue;
    }
    const double a = std::pow(10.0, gain / 40.0);
    const double w0 = 2.0 * std::numbers::pi * media::equaliserCentre(band) / kEqualiserRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const std::complex<double> num =
        (1.0 + alpha * a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * a) * z1 * z1;
    const std::complex<double> den =
        (1.0 + alpha / a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / a) * z1 * z1;
    db += 20.0 * std::log10(std::abs(num / den));
  }
  return db;
}

// Measured gain in dB at `hz`: a stereo sine through the equaliser, in slices of `slice`
// frames, compared by its component at `hz` once the filters have settled.
double measuredDb(media::Equaliser& eq, double hz, int slice) {
  const int frames = 2 * kEqualiserRate;
  std::vector<float> s = measure::stereoSine(hz, 2.0, 0.25, kEqualiserRate);
  for (int f = 0; f < frames; f += slice) {
    eq.process(s.data() + 2 * f, std::min(slice, frames - f));
  }
  double in = 0.0, quadrature = 0.0;
  for (int f = kEqualiserRate; f < frames; ++f) {
    const double phase = 2.0 * std::numbers::pi * hz * f / kEqualiserRate;
    EXPECT_EQ(s[2 * static_cast<size_t>(f)], s[2 * static_cast<size_t>(f) + 1]);
    in += s[2 * static_cast<size_t>(f)] * std::sin(phase);
    quadrature += s[2 * static_cast<size_t>(f)] * std::cos(phase);
  }
  const double amplitude = 2.0 * std::hypot(in, quadrature) / kEqualiserRate;
  return 20.0 * std::log10(amplitude / 0.25);
}

TEST(EqualiserTest, CascadeMatchesTheCookbookFilters) {
  // Neighbouring bands overlap, so their responses add up between the centres; an odd
  // count of bands, the lowest band and a cut are among them.
  media::EqualiserGains gains{};
  gains[0] = 12.0;
  gains[16] = 6.0;
  gains[17] = 6.0;
  gains[18] = -9.0;
  gains[19] = 3.0;
  for (double hz : {20.0, 60.0, 800.0, 900.0, 1000.0, 1120.0, 1250.0, 1600.0, 5000.0}) {
    for (int slice : {4096, 5}) {
      for (const auto kernel : kKernels) {
        SCOPED_TRACE(testing::Message() << hz << " Hz in slices of " << slice << ", kernel "
                                        << static_cast<int>(kernel));
        media::Equaliser eq(kernel);
        eq.setDesign(media::EqualiserDesign::make(gains, kEqualiserRate));
        EXPECT_NEAR(measuredDb(eq, hz, slice), expectedDb(gains, hz), 0.02);
      }
    }
  }
}

// `frames` frames of stereo noise, the same for the same `seed`.
std::vector<float> noise(int frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> samples(2 * static_cast<size_t>(frames));
  for (float& v : samples) {
    v = value(random);
  }
  return samples;
}

TEST(EqualiserTest, NeitherSliceLengthsNorTheKernelChangeTheOutput) {
  const std::vector<float> input = noise(20000, 7);
  media::EqualiserGains all{};
  for (size_t i = 0; i < all.size(); ++i) {
    all[i] = (i % 2 ? 3.0 : -4.0) + static_cast<double>(i) * 0.1;
  }
  media::EqualiserGains some{};
  some[3] = 5.0;
  some[10] = -2.0;
  some[25] = 8.0;
  for (const media::EqualiserGains& gains : {all, some}) {
    const media::EqualiserDesign design = media::EqualiserDesign::make(gains, kEqualiserRate);
    // The fastest kernel in one go against each kernel in slices: on a processor with
    // vectors, the narrower kernels are held to the widest one here.
    media::Equaliser whole;
    whole.setDesign(design);
    std::vector<float> expected = input;
    whole.process(expected.data(), static_cast<int>(expected.size() / 2));
    for (const auto kernel : kKernels) {
      SCOPED_TRACE(static_cast<int>(kernel));

      // Slices shorter and longer than the cascade, in a pattern that does not repeat evenly.
      media::Equaliser sliced(kernel);
      sliced.setDesign(design);
      std::vector<float> out = input;
      const int lengths[] = {1, 3, 31, 32, 33, 7, 500, 2000, 64, 1025};
      int f = 0;
      for (int i = 0; f < 20000; ++i) {
        const int n = std::min(lengths[i % 10], 20000 - f);
        sliced.process(out.data() + 2 * f, n);
        f += n;
      }
      for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], expected[i], 1e-6) << "sample " << i;
      }
    }
  }
}

// The cascade against the cookbook filters in double precision, run one after another
// through every frame: with every band at +12 dB, at -12 dB and turn about, on noise, on a
// sweep from 20 Hz to 20 kHz and on tones at both ends, the output may differ by no more than
// -90 dBFS at any sample, the input scaled so that the output's peak is near full scale. The
// bands near 20 Hz are where filters in single precision lose most.
TEST(EqualiserTest, OutputStaysWithinNinetyDecibelsOfFiltersInDoublePrecision) {
  constexpr int frames = kEqualiserRate;
  const double q = std::sqrt(std::cbrt(2.0)) / (std::cbrt(2.0) - 1.0);
  // Direct form I, each band on the output of the one below, both channels.
  const auto reference = [&](const media::EqualiserGains& gains, const std::vector<float>& in) {
    std::vector<double> out(in.begin(), in.end());
    for (int band = 0; band < media::kEqualiserBands; ++band) {
      const double a = std::pow(10.0, gains[static_cast<size_t>(band)] / 40.0);
      const double w0 = 2.0 * std::numbers::pi * media::equaliserCentre(band) / kEqualiserRate;
      const double alpha = std::sin(w0) / (2.0 * q);
      const double a0 = 1.0 + alpha / a;
      const double b0 = (1.0 + alpha * a) / a0, b1 = -2.0 * std::cos(w0) / a0,
                   b2 = (1.0 - alpha * a) / a0, a1 = b1, a2 = (1.0 - alpha / a) / a0;
      for (size_t c = 0; c < 2; ++c) {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (size_t i = c; i < out.size(); i += 2) {
          const double y = b0 * out[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
          x2 = x1;
          x1 = out[i];
          y2 = y1;
          y1 = y;
          out[i] = y;
        }
      }
    }
    return out;
  };
  std::vector<std::pair<const char*, std::vector<float>>> inputs;
  inputs.emplace_back("noise", noise(frames, 5));
  std::vector<float> sweep(2 * static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    // Logarithmic, 20 Hz to 20 kHz over the whole input.
    const double rate = std::log(1000.0) / frames;
    const double phase =
        2.0 * std::numbers::pi * 20.0 / kEqualiserRate * std::expm1(rate * f) / rate;
    sweep[2 * static_cast<size_t>(f)] = static_cast<float>(0.5 * std::sin(phase));
    sweep[2 * static_cast<size_t>(f) + 1] = static_cast<float>(0.5 * std::cos(phase));
  }
  inputs.emplace_back("sweep", sweep);
  inputs.emplace_back("20 Hz", measure::stereoSine(20.0, 1.0, 0.5, kEqualiserRate));
  inputs.emplace_back("31.5 Hz", measure::stereoSine(31.5, 1.0, 0.5, kEqualiserRate));
  inputs.emplace_back("20 kHz", measure::stereoSine(20000.0, 1.0, 0.5, kEqualiserRate));
  media::EqualiserGains up{}, down{}, turns{};
  for (size_t i = 0; i < up.size(); ++i) {
    up[i] = 12.0;
    down[i] = -12.0;
    turns[i] = i % 2 ? -12.0 : 12.0;
  }
  const double bound = std::pow(10.0, -90.0 / 20.0);
  for (const media::EqualiserGains& gains : {up, down, turns}) {
    for (auto& [name, signal] : inputs) {
      // Scaled so that the output's peak is 0.9.
      double peak = 0.0;
      for (double v : reference(gains, signal)) {
        peak = std::max(peak, std::abs(v));
      }
      std::vector<float> in = signal;
      for (float& v : in) {
        v = static_cast<float>(v * 0.9 / peak);
      }
      const std::vector<double> expected = reference(gains, in);
      for (const auto kernel : kKernels) {
        SCOPED_TRACE(testing::Message() << name << " with bands at " << gains[0] << " dB, kernel "
                                        << static_cast<int>(kernel));
        media::Equaliser eq(kernel);
        eq.setDesign(media::EqualiserDesign::make(gains, kEqualiserRate));
        eq.settle();
        std::vector<float> out = in;
        eq.process(out.data(), frames);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
          worst = std::max(worst, std::abs(out[i] - expected[i]));
        }
        EXPECT_LT(worst, bound) << 20.0 * std::log10(worst) << " dBFS";
      }
    }
  }
}

// A new design moves every band to other lanes when the count of bands changes; the bands
// that stay must carry their state along, and a band that comes in starts from silence.
// Adding the highest band and taking it away again, each change made at once (settled), is
// checked against one equaliser that runs the lower bands throughout and a second one that
// runs the highest band on their output while it is in.
TEST(EqualiserTest, BandsThatStayKeepTheirStateWhenBandsComeAndGo) {
  const std::vector<float> input = noise(6000, 11);
  media::EqualiserGains lower{};
  for (int band : {1, 4, 8, 11, 15, 18, 20, 23}) {
    lower[static_cast<size_t>(band)] = band % 2 ? 7.0 : -5.0;
  }
  media::EqualiserGains withTop = lower;
  withTop[27] = 9.0;
  media::EqualiserGains topOnly{};
  topOnly[27] = 9.0;
  const int in = 2000, out = 4000;  // the highest band plays from `in` up to `out`

  for (const auto kernel : kKernels) {
    SCOPED_TRACE(static_cast<int>(kernel));
    media::Equaliser lowerBands(kernel), topBand(kernel), changing(kernel);
    lowerBands.setDesign(media::EqualiserDesign::make(lower, kEqualiserRate));
    topBand.setDesign(media::EqualiserDesign::make(topOnly, kEqualiserRate));
    lowerBands.settle();
    topBand.settle();
    std::vector<float> expected = input;
    lowerBands.process(expected.data(), 6000);
    topBand.process(expected.data() + 2 * in, out - in);

    std::vector<float> got = input;
    changing.setDesign(media::EqualiserDesign::make(lower, kEqualiserRate));
    changing.settle();
    changing.process(got.data(), in);
    changing.setDesign(media::EqualiserDesign::make(withTop, kEqualiserRate));
    changing.settle();
    changing.process(got.data() + 2 * in, out - in);
    changing.setDesign(media::EqualiserDesign::make(lower, kEqualiserRate));
    changing.settle();
    changing.process(got.data() + 2 * out, 6000 - out);
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_NEAR(got[i], expected[i], 1e-6) << "sample " << i;
    }
  }
}

// A state saved between two frames and restored later, whatever ran in between, goes on
// exactly as the filters would have gone on from that frame: in the cascade, in the middle of
// a change of design, and with bands coming in.
TEST(EqualiserTest, AStateRestoredGoesOnExactlyAsFromWhereItWasSaved) {
  const std::vector<float> input = noise(12000, 5);
  const std::vector<float> other = noise(12000, 9);
  media::EqualiserGains first{};
  first[2] = 9.0;
  first[12] = -6.0;
  first[22] = 4.0;
  media::EqualiserGains second = first;
  second[2] = -3.0;
  second[17] = 10.0;
  const auto designOf = [](const media::EqualiserGains& gains) {
    return media::EqualiserDesign::make(gains, kEqualiserRate);
  };
  const int change = 3000;  // the second design comes here; its change lasts 8 ms
  // Saved in the cascade, and at a frame in the middle of the change.
  for (const int saveAt : {2000, change + 100}) {
    for (const auto kernel : kKernels) {
      SCOPED_TRACE(testing::Message()
                   << "saved at " << saveAt << ", kernel " << static_cast<int>(kernel));
      // In slices that end at the change and at the save, as the engine's do.
      const auto run = [&](media::Equaliser& eq, std::vector<float>& samples, int from, int to) {
        for (int f = from; f < to;) {
          const int end = f < change && to > change ? change : to;
          if (f == change) {
            eq.setDesign(designOf(second));
          }
          eq.process(samples.data() + 2 * f, end - f);
          f = end;
        }
      };
      media::Equaliser whole(kernel);
      whole.setDesign(designOf(first));
      std::vector<float> expected = input;
      run(whole, expected, 0, 12000);

      media::Equaliser eq(kernel);
      eq.setDesign(designOf(first));
      std::vector<float> got = input;
      run(eq, got, 0, saveAt);
      auto saved = std::make_unique<media::Equaliser::State>();
      eq.save(*saved);
      // Something else meanwhile: other sound, another design, a reset.
      std::vector<float> elsewhere = other;
      eq.process(elsewhere.data(), 5000);
      eq.setDesign(designOf(media::EqualiserGains{}));
      eq.process(elsewhere.data() + 10000, 1000);
      eq.reset();
      eq.restore(*saved);
      run(eq, got, saveAt, 12000);
      for (size_t i = 2 * static_cast<size_t>(saveAt); i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "sample " << i;
      }
    }
  }
}

}  // namespace
