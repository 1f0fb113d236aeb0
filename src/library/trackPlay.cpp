#include "library/trackPlay.h"

#include "app/general.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "platform/framework/ListBox.h"

namespace trackPlay {

bool playRow(const fw::ListBox& list, int row) {
  if (row < 0 || row >= list.RowCount()) {
    return false;
  }
  struct PopulatingDown {
    ~PopulatingDown() { general::boolPopulating = false; }
  } populatingDown;
  PlayerView& view = playerView::current();
  general::boolPopulating = true;
  view.blankCurrentPlayIcon();  // while strCurrentPlayID still names the former track
  general::intCurrentPlay = row;
  general::strCurrentPlayID = list.CellTag(row, 0).toString();
  if (!playerModule::loadTrack(general::strCurrentPlayID)) {
    general::intCurrentPlay = -1;
    general::strCurrentPlayID.clear();
    view.resetButtons();
    return false;
  }
  view.markPlaying(row);
  playerModule::playTrack();
  return true;
}

}  // namespace trackPlay
