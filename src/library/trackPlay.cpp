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
  const QString id = list.CellTag(row, 0).toString();
  general::strCurrentPlayID = id;
  if (!playerModule::loadTrack(id, true)) {
    general::intCurrentPlay = -1;
    general::strCurrentPlayID.clear();
    view.resetButtons();
    return false;
  }
  // The window took input while the file decoded: the rows may have moved (a sort, a
  // delete, a search).
  row = list.RowWithTag(0, id);
  general::intCurrentPlay = row;
  view.markPlaying(row);
  playerModule::playTrack();
  return true;
}

}  // namespace trackPlay
