// Shared by the benchmarks: timing ours against a reference fairly on a busy machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Timing {
  double ours = 0, reference = 0;          // medians
  double oursCold = 0, referenceCold = 0;  // the first runs
  double ratio() const { return ours / reference; }
};

// Runs ours and the reference by turns (ours, reference, ours, …) so that load on a shared
// machine falls on both alike; the medians, and the first (cold) runs.
// Each run returns the seconds it measured.
inline Timing interleavedRuns(int runs, const std::function<double()>& ours,
                              const std::function<double()>& reference) {
  std::vector<double> o, r;
  for (int i = 0; i < runs; ++i) {
    o.push_back(ours());
    r.push_back(reference());
  }
  return Timing{median(o), median(r), o.front(), r.front()};
}

inline Timing interleaved(int runs, const std::function<void()>& ours,
                          const std::function<void()>& reference) {
  return interleavedRuns(
      runs, [&] { return secondsOf(ours); }, [&] { return secondsOf(reference); });
}

// "NAME ratio=R ours_s=… REFNAME_s=…", and the cold figures when they differ by more than
// a tenth from the medians.
inline void print(const char* name, const Timing& t, const char* reference) {
  std::printf("%s ratio=%.3f ours_s=%.3f %s_s=%.3f", name, t.ratio(), t.ours, reference,
              t.reference);
  const double coldRatio = t.oursCold / t.referenceCold;
  if (std::abs(coldRatio - t.ratio()) > 0.1 * t.ratio()) {
    std::printf(" cold_ratio=%.3f cold_ours_s=%.3f cold_%s_s=%.3f", coldRatio, t.oursCold,
                reference, t.referenceCold);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
