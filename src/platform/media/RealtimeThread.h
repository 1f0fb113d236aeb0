#pragma once

namespace media {

// How the calling thread was promoted.
enum class RealtimePromotion {
  Realtime,      // SCHED_FIFO by itself (root, or an RLIMIT_RTPRIO that allows it)
  RealtimeKit,   // SCHED_RR granted by RealtimeKit over the system bus
  HighPriority,  // RealtimeKit's raised nice level, where it grants no real-time
  None,          // left as it was
};

// Asks for real-time scheduling of the calling thread, the sound device's callback thread,
// so that a busy machine's other work cannot hold it off past the device's buffer: by itself
// where the system allows it, else through RealtimeKit (which wants the process's
// RLIMIT_RTTIME set first: a real-time thread that runs that long without blocking is
// stopped), else a raised priority from RealtimeKit. Children it starts get normal
// scheduling back. The first call on a thread does the work, later ones return at once; it
// blocks for one round-trip on the system bus at most, bounded by a short timeout.
RealtimePromotion promoteThisThread();

}  // namespace media
