#pragma once

namespace fw {

// Gives the pages the heap holds free back to the system. Worth calling once after a
// large structure has been dropped (a playlist's document): freed small blocks stay
// with the process otherwise, scattered through the heap. Takes a few milliseconds
// for a heap of a hundred megabytes. Any thread.
void ReleaseFreeMemory();

}  // namespace fw
