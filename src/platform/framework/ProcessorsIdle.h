#pragma once

#include <string_view>

namespace fw {

// How many processors are idle for a helper thread now: those this process may run on,
// less the tasks the system has ready to run (the calling thread among them). Work that
// hands part of itself to a helper asks first: on a machine with none idle, the helper
// takes turns with the thread it helps on that thread's own processor, preempting it at
// every hand-over, and the work takes longer than done alone. Read from the system at most
// every 50 ms; where it cannot be read, one processor is taken to be idle (helpers are
// used, as before the question was asked). Any thread.
int ProcessorsIdle();

// For tests: ProcessorsIdle answers `count` from now on; a negative count has it read the
// system again.
void SetProcessorsIdleForTests(int count);

namespace detail {
// The idle processors a /proc/loadavg text leaves of `processors` (its fourth field is
// "runnable/all"); -1 when the text is not such a line.
int processorsIdleFrom(std::string_view loadavg, int processors);
}  // namespace detail

}  // namespace fw
