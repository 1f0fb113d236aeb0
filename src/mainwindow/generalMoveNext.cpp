/*
 * Picks the playlist row to go to, makes it current, loads it and marks it, then resumes playing
 * only if sound was running beforehand.
 */
#include "mainwindow/generalTransport.h"

#include "app/general.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "mainwindow/trackList.h"
#include "platform/framework/Random.h"

namespace general {

void moveNext(PlayerView& view) {
  libPlaylist& list = MainLists::instance().lstNewPlaylist;
  const bool wasPlaying = boolPlaying;
  view.blankCurrentPlayIcon();
  const int rows = list.RowCount();
  int next = -1;
  if (intCurrentPlay < 0 && list.ListIndex() < 0) {
    next = 0;
  } else if (boolRandom && rows > 0) {
    next = static_cast<int>(fw::Random().InRange(0, rows - 1));
  } else {
    next = static_cast<int>(intCurrentPlay) + 1;
    if (next >= rows) {
      // With 5 rows and row 4 current, next is 5: an intRepeat of 1 wraps to row 0, any other
      // value unloads.
      if (intRepeat == 1 && rows > 0) {
        next = 0;
      } else {
        playerModule::unloadTrack();
        return;
      }
    }
  }
  // Catches the empty list, where the first branch still chose 0, before CellTag is asked for a
  // row.
  if (next >= rows) {
    playerModule::unloadTrack();
    return;
  }
  intCurrentPlay = next;
  strCurrentPlayID = list.CellTag(next, 0).toString();
  playerModule::playerReady = false;
  if (!playerModule::loadTrack(strCurrentPlayID)) {
    playerModule::unloadTrack();
    return;
  }
  view.markPlaying(next);
  if (wasPlaying) playerModule::playTrack();
}

}  // namespace general
