// The main window's A-B loops, markers and detail-view selection: the operations over
// src/waveform, the marker menu, and the Selection items' enabled state.
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/media/AUPlayerMBS.h"
#include "waveform/abLoops.h"
#include "waveform/detailSelection.h"
#include "waveform/labelMarker.h"
#include "waveform/markerList.h"
#include "waveform/menuSubClass.h"

namespace {

// What the loop operations show, in the window: the sidebar's loop labels, the views and
// the track-list row of a track.
class WindowLoops : public LoopView {
 public:
  // Keeps a reference to the window, not a copy, so a WindowLoops must not outlive the window it
  // was made for.
  explicit WindowLoops(frmNewMain& window) : w(window) {}
  void setInLabel(int index, const QString& text) override {
    w.SettingsSidebar.setInLabel(index, text);
  }
  void setOutLabel(int index, const QString& text) override {
    w.SettingsSidebar.setOutLabel(index, text);
  }
  void paintLoops() override { w.paintLoops(); }
  int64_t getRowFromID(const QString& id) override { return w.getRowFromID(id); }

 private:
  frmNewMain& w;
};

}  // namespace

// ---- A-B loops ----------------------------------------------------------------

void frmNewMain::markIn(int index, double time) {
  // The adapter lives on the stack for this one call; abLoops reaches the labels, the canvases and
  // the track's row through it. markOut, clearLoop and copyToLoop work the same way.
  WindowLoops view(*this);
  abLoops::markIn(view, index, time);
}

void frmNewMain::markOut(int index, double time) {
  WindowLoops view(*this);
  abLoops::markOut(view, index, time);
}

void frmNewMain::clearLoop(int index) {
  WindowLoops view(*this);
  abLoops::clearLoop(view, index);
}

void frmNewMain::startPlayLoop(int index) { abLoops::startPlayLoop(index); }

// ---- markers ------------------------------------------------------------------

void frmNewMain::addMarker() {
  // markerList supplies the caption and time, and this callback builds the tag for them and hands
  // it back as a shared pointer. The tag's own callbacks capture the window, so it must still
  // exist when they run.
  markerList::addMarker([this](const QString& caption, double time) {
    auto tag = std::make_shared<labelMarker>(canWaveformDetails);
    tag->strCaption = caption;
    tag->intPosition = time;
    // Works the position out afresh on each call, so the result follows the detail canvas's
    // current width, for example after a zoom.
    tag->PositionOf = [this](double t) { return timeToPositionDetails(t); };
    tag->CaptionStored = [this] { markersToDic(); };
    // The first tick of tmrFullscreen switches it off again, so Multiple still gives a single run
    // per start.
    tag->Placed = [this] { tmrFullscreen.setRunMode(fw::Timer::RunModes::Multiple); };
    tag->setTop(canWaveformDetails.Top() + 62);
    // The canvas's own Left is added because the tag is placed in the window's coordinates, not
    // the canvas's.
    tag->setLeft(canWaveformDetails.Left() + tag->leftFor(tag->intTotalWidth()));
    tag->Open();
    return tag;
  });
}

void frmNewMain::deleteAllMarkers() { markerList::deleteAllMarkers(); }

void frmNewMain::markersToDic() { markerList::markersToDic(); }

// Gives back a menu only when returnMenu is set, and the caller then owns it. Null means either
// that no track is ready or that the menu was already popped up here. A -1 in either coordinate
// opens it without a given point.
std::unique_ptr<fw::MenuItem> frmNewMain::markerContextMenu(int x, int y, bool returnMenu) {
  if (!playerModule::playerReady) return nullptr;
  auto root = std::make_unique<fw::MenuItem>(QString(), QStringLiteral("JumpTo"));
  const std::vector<markerList::JumpItem> items = markerList::jumpItems();
  const auto jump = [this](const QString& text) { jumpToMarker(text); };
  for (size_t i = 0; i < items.size(); ++i) {
    root->Append(std::make_unique<menuSubClass>(items[i].text, jump));
    // The separator sets the first item apart, and only when others follow: three items give item,
    // line, item, item, while a single item gets no line.
    if (i == 0 && items.size() > 1) root->AddItem(QStringLiteral("-"));
  }
  if (returnMenu) return root;
  // The chosen item jumps by its own action.
  if (x == -1 || y == -1) {
    root->PopUp();
  } else {
    root->PopUpAt(QPoint(x, y));
  }
  return nullptr;
}

void frmNewMain::jumpToMarker(const QString& itemText) {
  const double time = markerList::jumpTime(itemText);
  // A negative time means the text leads to no position; 0 is a valid target, the start of the
  // track.
  if (time < 0 || !playerModule::playerReady || !playerModule::player) return;
  playerModule::player->setCurrentTime(time);
  // Reads the time back from the player, so the playhead shows where the player really is and not
  // just what was asked for.
  setPlayhead(playerModule::player->CurrentTime());
  moveWavetoHead(QStringLiteral("center"));
  updatePlayheadDetails(true);
}

// ---- the detail selection -----------------------------------------------------

void frmNewMain::copyToLoop(int index) {
  WindowLoops view(*this);
  detailSelection::copyToLoop(view, waveViews.selection, index);
}

namespace {

// A jump of the selection by its own length: only with a track loaded, the detail panel on
// page 1 and a selection.
void jumpSelection(frmNewMain& w,
                   detailSelection::Selection (*jumped)(detailSelection::Selection, double)) {
  // A reference, so the assignment below changes the window's own selection.
  detailSelection::Selection& s = w.waveViews.selection;
  if (!detailSelection::jumpAllowed(playerModule::playerReady, w.PagePanel1.Value(), s)) return;
  // intCurrentTime is the track's length here, not the play position.
  s = jumped(s, general::intCurrentTime);
  w.canWaveformDetails.Invalidate();
}

}  // namespace

void frmNewMain::jumpSelBackward() { jumpSelection(*this, detailSelection::jumpedBackward); }

void frmNewMain::jumpSelForward() { jumpSelection(*this, detailSelection::jumpedForward); }

void frmNewMain::updateSelectMenu() {
  const bool enabled = detailSelection::menuEnabled(waveViews.selection);
  for (const char* name : {"SelectionDeselect", "SelectionJumpBackwards", "SelectionJumpForwards",
                           "SelectionCopyTo"}) {
    // The result is used at once, so each name in the list must belong to an existing menu item.
    menuItem(QString::fromLatin1(name))->setEnabled(enabled);
  }
}
