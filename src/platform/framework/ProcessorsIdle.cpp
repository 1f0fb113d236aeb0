/*
 * Estimates free processors by subtracting the runnable tasks in /proc/loadavg from the processors
 * this process may use. ProcessorsIdle() answers with a forced count if one is set, then with a
 * reading younger than 50 ms, and otherwise reads the file anew. The shared state is three atomics
 * without a lock, so threads that arrive together may each read the file.
 */
#include "platform/framework/ProcessorsIdle.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>

namespace fw {

namespace {

std::atomic<int> gForced{-1};
// The last reading and when it was taken (steady clock, ms; 0: never).
std::atomic<int> gLastIdle{1};
std::atomic<int64_t> gLastReadMs{0};
constexpr int64_t kFreshMs = 50;

int processorsOfProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(1, CPU_COUNT(&set));
  }
  // Reached when the affinity mask cannot be had; sysconf returns -1 on failure, which max turns
  // into 1.
  return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

int readIdle() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 1;
  }
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) {
    return 1;
  }
  // Counted once, so a later change of the process's affinity goes unnoticed.
  static const int processors = processorsOfProcess();
  const int idle =
      detail::processorsIdleFrom(std::string_view(text, static_cast<size_t>(n)), processors);
  return idle < 0 ? 1 : idle;
}

}  // namespace

int ProcessorsIdle() {
  if (const int forced = gForced.load(std::memory_order_relaxed); forced >= 0) {
    return forced;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const int64_t last = gLastReadMs.load(std::memory_order_relaxed);
  if (last != 0 && now - last < kFreshMs) {
    return gLastIdle.load(std::memory_order_relaxed);
  }
  const int idle = readIdle();
  gLastIdle.store(idle, std::memory_order_relaxed);
  gLastReadMs.store(now, std::memory_order_relaxed);
  return idle;
}

void SetProcessorsIdleForTests(int count) { gForced.store(count < 0 ? -1 : count); }

namespace detail {

int processorsIdleFrom(std::string_view loadavg, int processors) {
  // "0.20 0.07 0.02 3/123 4567": three averages, then runnable/all.
  size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = loadavg.find(' ', at);
    if (at == std::string_view::npos) {
      return -1;
    }
    ++at;
  }
  int runnable = 0;
  const char* const end = loadavg.data() + loadavg.size();
  const auto [past, error] = std::from_chars(loadavg.data() + at, end, runnable);
  // past is compared with end before it is read, since the text has no terminating null.
  if (error != std::errc() || past == end || *past != '/' || runnable < 0) {
    return -1;
  }
  // With 8 processors the sample line above gives 8 - 3 = 5; more runnable tasks than processors
  // give 0.
  return std::max(0, processors - runnable);
}

}  // namespace detail

}  // namespace fw
