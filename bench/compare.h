// Shared by the benchmarks: timing ours against a reference fairly on a busy machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace bench {

inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A field of a process's /proc status in MB ("VmRSS", "VmHWM"): this process's, or
// the one whose id is `process`. Negative when it cannot be read.
inline double statusMb(const char* field, const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  const std::string prefix = std::string(field) + ':';
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    }
  }
  return -1;
}

// How long this thread has waited so far, ready to run, for a processor, in seconds (the
// system's scheduler statistics; 0 where it keeps none). On a loaded machine this, not
// the work, is most of what a long run adds.
inline double queuedSeconds() {
  std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
  if (!f) return 0;
  unsigned long long ran = 0, waited = 0;
  const bool read = std::fscanf(f, "%llu %llu", &ran, &waited) == 2;
  std::fclose(f);
  return read ? static_cast<double>(waited) / 1e9 : 0;
}

// CPU time of the whole process so far (every thread, user and system), in seconds.
inline double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run: its wall time and the CPU time the process spent meanwhile.
struct Sample {
  double wall = 0;
  double cpu = 0;
};

inline Sample measure(const std::function<void()>& work) {
  const double cpu = cpuSeconds();
  const double wall = secondsOf(work);
  return Sample{wall, cpuSeconds() - cpu};
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Timing {
  double ours = 0, reference = 0;          // medians
  double oursCold = 0, referenceCold = 0;  // the first runs
  double oursCpu = -1, referenceCpu = -1;  // CPU-time medians, where measured
  double ratio() const { return ours / reference; }
  double cpuRatio() const { return oursCpu / referenceCpu; }
};

// One round of ours and the reference: ours first in even rounds, the reference first in
// odd ones. On a busy machine the first run of a pair was held up by the scheduler far
// more often than the one after it, so a fixed order favours one side.
template <typename Ours, typename Reference>
void inTurns(int round, const Ours& ours, const Reference& reference) {
  if (round % 2 == 0) {
    ours();
    reference();
  } else {
    reference();
    ours();
  }
}

// Runs ours and the reference by turns (ours, reference, reference, ours, …) so that load
// on a shared machine falls on both alike; the medians, and the first (cold) runs, ours
// first. Each run returns the seconds it measured.
inline Timing interleavedRuns(int runs, const std::function<double()>& ours,
                              const std::function<double()>& reference) {
  std::vector<double> o, r;
  for (int i = 0; i < runs; ++i) {
    inTurns(
        i, [&] { o.push_back(ours()); }, [&] { r.push_back(reference()); });
  }
  return Timing{median(o), median(r), o.front(), r.front()};
}

// interleavedRuns with the CPU time of each run measured too.
inline Timing interleavedSamples(int runs, const std::function<Sample()>& ours,
                                 const std::function<Sample()>& reference) {
  std::vector<Sample> o, r;
  for (int i = 0; i < runs; ++i) {
    inTurns(
        i, [&] { o.push_back(ours()); }, [&] { r.push_back(reference()); });
  }
  const auto medianOf = [](const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& s : samples) values.push_back(s.*field);
    return median(values);
  };
  return Timing{
      medianOf(o, &Sample::wall), medianOf(r, &Sample::wall), o.front().wall, r.front().wall,
      medianOf(o, &Sample::cpu),  medianOf(r, &Sample::cpu)};
}

inline Timing interleaved(int runs, const std::function<void()>& ours,
                          const std::function<void()>& reference) {
  return interleavedRuns(
      runs, [&] { return secondsOf(ours); }, [&] { return secondsOf(reference); });
}

// "NAME ratio=R ours_s=… REFNAME_s=…", the CPU-time ratio beside it where measured
// ("cpu_ratio=C ours_cpu_s=… REFNAME_cpu_s=…"), and the cold figures when they differ by
// more than a tenth from the medians.
inline void print(const char* name, const Timing& t, const char* reference) {
  std::printf("%s ratio=%.3f ours_s=%.3f %s_s=%.3f", name, t.ratio(), t.ours, reference,
              t.reference);
  if (t.oursCpu >= 0 && t.referenceCpu > 0) {
    std::printf(" cpu_ratio=%.3f ours_cpu_s=%.3f %s_cpu_s=%.3f", t.cpuRatio(), t.oursCpu, reference,
                t.referenceCpu);
  }
  const double coldRatio = t.oursCold / t.referenceCold;
  if (std::abs(coldRatio - t.ratio()) > 0.1 * t.ratio()) {
    std::printf(" cold_ratio=%.3f cold_ours_s=%.3f cold_%s_s=%.3f", coldRatio, t.oursCold,
                reference, t.referenceCold);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
