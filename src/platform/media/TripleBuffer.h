#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace media {

// Lock-free hand-over of a value from one writer thread to one reader thread.
//
// Three slots: the writer fills its back slot and swaps it with the middle one; the reader
// swaps its front slot with the middle one when the middle holds something new. Neither
// side ever waits, and the reader always sees a whole value, never half of two.
template <typename T>
class TripleBuffer {
 public:
  // Writer thread: the slot to fill. It holds an older value, so write the whole value.
  T& writeSlot() { return mslots[mback]; }
  // Writer thread: hands the filled slot over.
  void publish() {
    mback = static_cast<uint8_t>(
        mmiddle.exchange(static_cast<uint8_t>(mback | kFresh), std::memory_order_acq_rel) & kIndex);
  }
  // Reader thread: true when a value newer than the one read waits to be taken. Once true
  // it stays true until update(): the writer never takes a published value back.
  bool pending() const { return (mmiddle.load(std::memory_order_relaxed) & kFresh) != 0; }
  // Reader thread: takes the newest value if there is one; true when it changed. The slot
  // read until now goes back to the writer, so the reader must be done with it.
  bool update() {
    if (!(mmiddle.load(std::memory_order_relaxed) & kFresh)) {
      return false;
    }
    mfront = static_cast<uint8_t>(mmiddle.exchange(mfront, std::memory_order_acq_rel) & kIndex);
    return true;
  }
  // Reader thread: the value taken by the last update.
  const T& read() const { return mslots[mfront]; }
  // All three slots, for a thread that is both sides at once (before the reader starts
  // or after it has stopped).
  std::array<T, 3>& slots() { return mslots; }

 private:
  static constexpr uint8_t kIndex = 0x3;
  static constexpr uint8_t kFresh = 0x4;
  std::array<T, 3> mslots{};
  std::atomic<uint8_t> mmiddle{1};
  uint8_t mback = 0;
  uint8_t mfront = 2;
};

}  // namespace media
