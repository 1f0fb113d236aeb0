#pragma once

#include "platform/framework/Timer.h"

// The playback clock: a hidden object holding the 100 ms timer `tmrPlay`
// that follows the player while it plays. It owns general::boolPlaying,
// which is True exactly while the timer runs.
//
// GUI thread only. The tick reads the player's published position; the
// player never calls back into it.
class frmPlayer {
 public:
  // The single clock, made on first use; it lives until the program ends.
  static frmPlayer& instance();

  // Runs the clock (general::boolPlaying True) and applies the track's
  // adjustments again. Calling it while running sets the same state again.
  void startTimer();
  // Stops the clock (general::boolPlaying False). The player is not touched.
  void stopTimer();

  // The clock: Period 100 ms, RunMode Off or Multiple. Tests fire it with
  // tmrPlay.Fire() instead of waiting.
  fw::Timer tmrPlay;

  // One tick: stores the position, moves the playheads and handles the end
  // of the track. Catches everything: an error stops the whole transport.
  void tmrPlay_Action();

 private:
  frmPlayer();
  void tick();
  // After an error in a tick: the whole transport stops, sound included.
  void fullStop() noexcept;
};
