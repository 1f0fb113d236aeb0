/*
 * Turns pointer, wheel, scroll bar and zoom events into seeks and scrolling, and keeps both
 * playheads in step with the player. Input on the overview becomes a handle position and then a
 * time; input on the detail view becomes a time directly. Either way the player is moved first,
 * because the detail playhead is placed from the player's own time. Placing it may slide the
 * detail canvas to keep the handle in sight, and the scroll bar is then set to match. The drag
 * flags decide which kind of sliding applies, so handlers set or clear them before seeking.
 */
#include "waveform/waveformViews.h"

#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "waveform/markerList.h"
#include "waveform/waveGeometry.h"

#include <cmath>

namespace {

constexpr int kHandle = waveGeometry::kHandleWidth;

// Drops the fraction, so 3.7 gives 3 and -3.7 gives -3. Infinity and NaN become 0, since
// converting them to int is undefined.
int toward0(double v) { return std::isfinite(v) ? static_cast<int>(std::trunc(v)) : 0; }

}  // namespace

// The handlers capture this object's address, so it must neither move nor die while the controls
// can still raise events.
waveformViews::waveformViews(const Controls& controls) : c(controls) {
  c.canWaveform.onPaintAreas = [this](fw::Graphics& g, const QRegion& a) {
    canWaveform_Paint(g, a);
  };
  c.canWaveformDetails.onPaintAreas = [this](fw::Graphics& g, const QRegion& a) {
    canWaveformDetails_Paint(g, a);
  };
  // Both views fill their ground before drawing: nothing under them needs painting first.
  c.canWaveform.setOpaque(true);
  c.canWaveformDetails.setOpaque(true);
  c.canPlayhead.onPaint = [this](fw::Graphics& g) { canPlayhead_Paint(g); };
  c.canPlayheadDetails.onPaint = [this](fw::Graphics& g) { canPlayheadDetails_Paint(g); };
  c.canWaveform.onMouseDown = [this](int x, int y) { return canWaveform_MouseDown(x, y); };
  c.canWaveform.onMouseDrag = [this](int x, int y) { canWaveform_MouseDrag(x, y); };
  c.canWaveform.onMouseUp = [this](int, int) { canWaveform_MouseUp(); };
  c.canPlayhead.onMouseDown = [this](int x, int y) { return canPlayhead_MouseDown(x, y); };
  c.canPlayhead.onMouseDrag = [this](int x, int y) { canPlayhead_MouseDrag(x, y); };
  c.canPlayhead.onMouseUp = [this](int, int) { canPlayhead_MouseUp(); };
  c.canWaveformDetails.onMouseDown = [this](int x, int y) {
    return canWaveformDetails_MouseDown(x, y);
  };
  c.canWaveformDetails.onMouseDrag = [this](int x, int y) { canWaveformDetails_MouseDrag(x, y); };
  c.canWaveformDetails.onMouseUp = [this](int, int) { canWaveformDetails_MouseUp(); };
  c.canWaveformDetails.onMouseWheel = [this](int, int, int dx, int dy) {
    return canWaveformDetails_MouseWheel(dx, dy);
  };
  // No contextual menu: the construct event adds nothing and is handled.
  c.canWaveformDetails.onConstructContextualMenu = [](fw::MenuItem&, int, int) { return true; };
  c.canPlayheadDetails.onMouseDown = [this](int x, int y) {
    return canPlayheadDetails_MouseDown(x, y);
  };
  c.canPlayheadDetails.onMouseDrag = [this](int x, int y) { canPlayheadDetails_MouseDrag(x, y); };
  c.canPlayheadDetails.onMouseUp = [this](int, int) { canPlayheadDetails_MouseUp(); };
  c.scrWave.ValueChanged = [this] { scrWave_ValueChanged(); };
}

// Painting

bool waveformViews::gateClosed() const {
  // The canvas is left undrawn while the window's width equals general::intLastWidth. A forced
  // repaint, or a canvas that has no window, opens the gate.
  const fw::Window* w = c.canWaveform.Window();
  return w != nullptr && w->Width() == general::intLastWidth && !boolForceRepaint;
}

void waveformViews::canWaveform_Paint(fw::Graphics& g, const QRegion& areas) {
  if (!gateClosed()) {
    wavePainter::paintOverview(g, wavePainter::overviewScene(c.canWaveform.ScaleFactor()),
                               mOverviewPicture, areas);
  }
  boolForceRepaint = false;
}

void waveformViews::canWaveformDetails_Paint(fw::Graphics& g, const QRegion& areas) {
  if (!gateClosed()) {
    wavePainter::paintDetail(g, wavePainter::detailScene(c.canWaveformDetails.ScaleFactor()),
                             mDetailPicture, areas);
  }
  boolForceRepaint = false;
}

void waveformViews::canPlayhead_Paint(fw::Graphics& g) {
  wavePainter::paintPlayhead(g, c.canPlayhead.ScaleFactor());
}

void waveformViews::canPlayheadDetails_Paint(fw::Graphics& g) {
  wavePainter::paintPlayhead(g, c.canPlayheadDetails.ScaleFactor());
}

void waveformViews::paintLoops() {
  c.canWaveform.Invalidate();
  c.canWaveformDetails.Invalidate();
}

// Pointer

bool waveformViews::canWaveform_MouseDown(int x, int y) {
  // A press outside the strip moves nothing but is still reported as handled.
  if (waveGeometry::inOverviewStrip(y)) {
    movePlayhead(waveGeometry::overviewPressHandleLeft(x, c.canWaveform.Left()));
  }
  return true;
}

void waveformViews::canWaveform_MouseDrag(int x, int y) {
  if (!waveGeometry::inOverviewStrip(y)) return;
  // Set before the move, because updatePlayheadDetails reads it to recentre the detail view when
  // playback is stopped. A plain press leaves it alone and so does not recentre.
  general::boolDrag = true;
  movePlayhead(waveGeometry::overviewPressHandleLeft(x, c.canWaveform.Left()));
}

void waveformViews::canWaveform_MouseUp() { general::boolDrag = false; }

bool waveformViews::canPlayhead_MouseDown(int x, int) {
  // The grab point inside the handle; the drag subtracts it so that the handle does not jump to
  // the pointer.
  intLastHead = x;
  return true;
}

void waveformViews::canPlayhead_MouseDrag(int x, int) {
  general::boolDrag = true;
  // x is relative to the handle, which moves during the drag. With the handle at 200, grabbed at 5
  // and the pointer now at 9, the new left edge is 204.
  movePlayhead(x + c.canPlayhead.Left() - intLastHead);
}

void waveformViews::canPlayhead_MouseUp() { general::boolDrag = false; }

bool waveformViews::canWaveformDetails_MouseDown(int x, int) {
  if (!playerModule::playerReady || c.canWaveformDetails.IsContextualClick()) return false;
  setPlayheadDetails(x);
  return true;
}

void waveformViews::canWaveformDetails_MouseDrag(int x, int) {
  if (!playerModule::playerReady) return;
  // Must be set before the seek, so that the edge scrolling for drags applies and the one for
  // playback does not.
  boolDragDetails = true;
  setPlayheadDetails(x);
}

void waveformViews::canWaveformDetails_MouseUp() {
  boolDragDetails = false;
  boolQuick = false;
  selection = detailSelection::ordered(selection);
  updatePlayheadDetails(true);
}

bool waveformViews::canWaveformDetails_MouseWheel(int deltaX, int deltaY) {
  // Shift turns a vertical wheel sideways, as Linux views that scroll both ways do.
  const bool sideways = deltaX == 0 && c.canWaveformDetails.Modifiers().testFlag(Qt::ShiftModifier);
  // Two wheel steps scroll 32 points. A vertical wheel without Shift has a deltaX of 0 and scrolls
  // nothing, yet still counts as handled.
  doScrollDetails((sideways ? deltaY : deltaX) * kWheelPoints);
  return true;
}

bool waveformViews::canPlayheadDetails_MouseDown(int x, int) {
  intLastHeadDetails = x;
  return true;
}

void waveformViews::canPlayheadDetails_MouseDrag(int x, int) {
  boolDragDetails = true;
  // setPlayheadDetails expects an x within the detail canvas, not the handle. Both left edges are
  // read afresh, as the previous drag step may have slid the canvas.
  setPlayheadDetails(waveGeometry::detailHandleDragX(
      x, c.canPlayheadDetails.Left(), intLastHeadDetails, c.canWaveformDetails.Left()));
}

void waveformViews::canPlayheadDetails_MouseUp() {
  boolDragDetails = false;
  updatePlayheadDetails(true);
}

// Scroll bar and zoom

void waveformViews::scrWave_ValueChanged() {
  // Ignores changes that updateScrollDetails makes itself; the canvas is already in place then.
  if (boolUpdatingScroll) return;
  c.canWaveformDetails.setLeft(waveGeometry::detailLeft(c.canWaveform.Left(), c.scrWave.Value()));
  // No following here: during playback it would pull the canvas back to the playhead and undo the
  // user's scrolling.
  updatePlayheadDetails(false);
}

void waveformViews::doScrollDetails(int delta) {
  // Only the bar is set; the canvas moves in scrWave_ValueChanged, so wheel and bar share one
  // path.
  c.scrWave.setValue(waveGeometry::scrolledValue(c.scrWave.Value(), delta, c.scrWave.Maximum()));
}

void waveformViews::sliderZoom_Changed(int value) {
  const int overview = c.canWaveform.Width();
  const int width = waveGeometry::zoomedWidth(value, overview);
  // Width and maximum come first, since moveWavetoHead clamps against the new width and writes a
  // bar value that must fit the new range. It moves the canvas but not the handle, so the playhead
  // is placed last.
  c.canWaveformDetails.setWidth(width);
  c.scrWave.setMaximum(waveGeometry::scrollMaximum(width, overview));
  moveWavetoHead(QStringLiteral("center"));
  updatePlayheadDetails(true);
}

// Playheads

double waveformViews::playTime() const {
  return playerModule::playerReady && playerModule::player ? playerModule::player->CurrentTime()
                                                           : 0.0;
}

double waveformViews::detailOffset(double t) const {
  if (!playerModule::playerReady || !waveGeometry::usableLength(general::intCurrentTime)) return 0;
  // The handle's left edge travels the canvas width less one handle. With a width of 2017, a 17 px
  // handle and a 100 s track, 25 s lies at 500.
  const double o = (c.canWaveformDetails.Width() - kHandle) / general::intCurrentTime * t;
  return std::isfinite(o) ? o : 0;
}

void waveformViews::movePlayhead(double x) {
  const int L = c.canWaveform.Left();
  const int W = c.canWaveform.Width();
  // From here on x is a handle position within the overview's limits. It keeps its fraction for
  // the time calculation and is cut to whole pixels only for placing the controls.
  x = waveGeometry::clampOverviewHandleLeft(x, L, W);
  c.canPlayhead.setBounds(toward0(x), c.canWaveform.Top() + 1, kHandle,
                          waveGeometry::kHandleHeight);
  const int lineX = toward0(x + 8);
  c.linePlayhead.setPoints(lineX, c.canWaveform.Top() + 10, lineX,
                           c.canWaveform.Top() + c.canWaveform.Height() - 1);
  general::intCurrentPlayPosition =
      waveGeometry::overviewHandleTime(x, L, W, general::intCurrentTime);
  // Without a ready player the position is only remembered. Otherwise the clock shows the time the
  // player reports after the seek, not the one requested.
  if (playerModule::playerReady && playerModule::player) {
    playerModule::player->setCurrentTime(general::intCurrentPlayPosition);
    if (showTime) showTime(general::getTimecode(playerModule::player->CurrentTime()));
  }
  markerList::checkOnMarker();
  updatePlayheadDetails(true);
}

void waveformViews::setPlayhead(double t) {
  // The reverse of movePlayhead: a time gives the position. It neither seeks nor touches the
  // detail playhead, so callers do both themselves when needed.
  const int L = c.canWaveform.Left();
  const int T = c.canWaveform.Top();
  const double a =
      waveGeometry::overviewHandleLeft(t, L, c.canWaveform.Width(), general::intCurrentTime);
  const int lineX = toward0(a + 8);
  c.linePlayhead.setPoints(lineX, T + 10, lineX, T + c.canWaveform.Height() - 1);
  c.canPlayhead.setBounds(toward0(a), T + 1, kHandle, waveGeometry::kHandleHeight);
  // The clock shows the loaded track's position, and zero while none is
  // ready (unloaded, or a track still loading after Next or Previous).
  if (showTime) showTime(general::getTimecode(playTime()));
  markerList::checkOnMarker();
}

void waveformViews::setPlayheadDetails(int x) {
  if (!playerModule::player) return;
  const double t =
      waveGeometry::detailTime(x, c.canWaveformDetails.Width(), general::intCurrentTime);
  // The player is moved before updatePlayheadDetails, which asks it for the time.
  playerModule::player->setCurrentTime(t);
  setPlayhead(t);
  updatePlayheadDetails(true);
}

void waveformViews::updatePlayheadDetails(bool follow) {
  const int DL = c.canWaveformDetails.Left();
  const int DT = c.canWaveformDetails.Top();
  const double o = detailOffset(playTime());
  const int P = toward0(DL + o);
  c.canPlayheadDetails.setBounds(P, DT + 13, kHandle, waveGeometry::kHandleHeight);
  const int lineX = toward0(DL + o + kHandle / 2);
  c.linePlayheadDetails.setPoints(lineX,
                                  c.canPlayheadDetails.Top() + waveGeometry::kHandleHeight - 2,
                                  lineX, DT + c.canWaveformDetails.Height());
  // Below this point the canvas may slide. With L = 20 and W = 800, the handle is near an edge
  // when P is under 50 or over 790.
  if (!follow) return;
  const int L = c.canWaveform.Left();
  const int W = c.canWaveform.Width();
  const bool nearEdge = P < L + 30 || P > L + W - 30;
  if (general::boolPlaying && !boolDragDetails && nearEdge) moveWavetoHead(QStringLiteral("play"));
  if (general::boolDrag && !general::boolPlaying && nearEdge) {
    moveWavetoHead(QStringLiteral("center"));
  }
  // Each limit equals the place moveWavetoHead gives the handle: with L = 20 and W = 800, passing
  // 770 brings it back to 770, and falling under 62 brings it to 62. The canvas thus slides only
  // as far as the drag overshoots.
  if (boolDragDetails) {
    if (P > L + W - 50) {
      moveWavetoHead(QStringLiteral("left"));
    } else if (P < L + 42) {
      moveWavetoHead(QStringLiteral("right"));
    }
  }
}

void waveformViews::moveWavetoHead(const QString& where) {
  const int L = c.canWaveform.Left();
  const int W = c.canWaveform.Width();
  const int DW = c.canWaveformDetails.Width();
  // r is the handle's wanted distance from the overview's left edge. 30 stands for "play" and for
  // any word not matched below.
  int r = 30;
  if (where == QLatin1String("center")) r = W / 2;
  if (where == QLatin1String("right")) r = 42;
  if (where == QLatin1String("left")) r = W - 50;
  int F = toward0(L + r - detailOffset(playTime()));
  // Keeps the canvas covering the whole visible span. With L = 20, W = 800 and DW = 2017, F stays
  // between -1197 and 20, so near the track's ends the handle misses its wanted place.
  if (F > L) F = L;
  if (F + DW < L + W) F = L + W - DW;
  if (F != c.canWaveformDetails.Left()) c.canWaveformDetails.setLeft(F);
  updateScrollDetails();
}

void waveformViews::updateScrollDetails() {
  // The flag keeps scrWave_ValueChanged from moving the canvas in answer to this. A canvas at
  // -1080 with the overview at 20 gives a bar value of 1100.
  boolUpdatingScroll = true;
  c.scrWave.setValue(c.canWaveform.Left() - c.canWaveformDetails.Left());
  boolUpdatingScroll = false;
}
