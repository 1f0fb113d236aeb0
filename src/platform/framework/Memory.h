#pragma once

namespace fw {

// Gives the pages the heap holds free back to the system, with the large arrays the
// dictionaries keep for reuse. Worth calling once after a large structure has been
// dropped (a playlist's document): freed small blocks stay with the process otherwise,
// scattered through the heap. Takes a few milliseconds
// for a heap of a hundred megabytes. Any thread.
void ReleaseFreeMemory();

// Adds `release` to what ReleaseFreeMemory gives back: memory a module keeps for its next
// use (the mapping of the last track's samples), held until the program is idle instead of
// given back and taken again when one use follows another at once. Adding the same function
// again changes nothing. Any thread; `release` must be callable from any thread.
void ReleaseWhenIdle(void (*release)());

// ReleaseFreeMemory once the program is idle: a second (kIdleReleaseMs) after the last
// call, on the main thread's event loop, so that work done in a row (a playlist opened,
// then saved, then opened again) keeps its pages until it is over instead of giving them
// back and taking them again after each step. Each call starts the wait again. Any thread
// (from another one the wait starts once the main thread's loop takes the request); with
// no application object the pages are given back at once.
void ReleaseFreeMemoryWhenIdle();
inline constexpr int kIdleReleaseMs = 1000;

// Has the system give the pages that [from, to) lies on their memory now, all in one
// call, instead of one page at a time as each is first written (a page fault costs some
// 12 microseconds on a virtual machine, the call about a microsecond a page). What they
// hold is left as it is; [from, to) must lie within one allocation. Does nothing where the
// system cannot (before Linux 5.14): the pages come as they are used, as they would have.
// Any thread.
void MapPagesNow(const void* from, const void* to);

// How many idle releases have run (ReleaseFreeMemoryWhenIdle), for tests.
int IdleReleasesDone();

}  // namespace fw
