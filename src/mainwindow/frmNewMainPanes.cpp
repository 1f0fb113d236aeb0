// The main window's pane layout: every pass computes the panes with paneLayout and
// puts the controls there; resizes keep the splitter at its distance from the right
// edge; the splitter follows a drag; the sidebar scrolls by its scroller and the
// wheel; the slide animation steps the panes.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/paneLayout.h"
#include "platform/framework/DesktopHabits.h"
#include "platform/framework/MouseCursor.h"
#include "platform/media/AUPlayerMBS.h"

#include <QSize>

namespace {

void put(fw::Control& c, const QRect& r) { c.setBounds(r.x(), r.y(), r.width(), r.height()); }

// Each new size the panes are arranged for goes to the debug log: the
// controls' places follow from it and the pane layout (the desktop tests
// place the pointer so).
void logArrangedSize(int width, int height) {
  static QSize logged;
  if (logged == QSize(width, height)) return;
  logged = QSize(width, height);
  modReusableMethods::debug(QStringLiteral("Panes arranged for %1 x %2").arg(width).arg(height));
}

}  // namespace

void frmNewMain::arrangePane(bool) {
  paneLayout::PaneInput in;
  in.width = Width();
  in.height = Height();
  in.boolInit = general::boolInit;
  in.txtBarLeft = txtBar.Left();
  in.settingsHolderLeft = settingsHolder.Left();
  in.SettingsSidebarVisible = SettingsSidebar.Visible();
  in.sliderZoomValue = static_cast<int>(sliderZoom.value());
  in.sliderZoomMin = static_cast<int>(sliderZoom.min());
  const paneLayout::PaneLayout out = paneLayout::arrangePane(in);
  if (!out.arranged) return;
  logArrangedSize(in.width, in.height);
  boolResizing = true;

  put(PagePanel1, out.PagePanel1);
  put(lstNewPlaylist, out.lstNewPlaylist);
  put(settingsHolder, out.settingsHolder);
  put(txtBar, out.txtBar);
  put(canWaveform, out.canWaveform);
  if (out.sidebarArranged) {
    put(settingsScroller, out.settingsScroller);
    settingsScroller.setMax(out.scroller.max);
    settingsScroller.setMin(0);
    settingsScroller.setValue(0);  // raises Changed: the sidebar back at its top
    settingsScroller.setContentHeight(out.scroller.contentHeight);
    settingsScroller.setVisible(out.settingsScrollerVisible);
    const QLine& l = out.lineSidebar;
    lineSidebar.setPoints(l.x1(), l.y1(), l.x2(), l.y2());
  } else {
    settingsScroller.setVisible(false);
  }
  lineSidebar.setVisible(out.lineSidebarVisible);
  put(sliderZoom, out.sliderZoom);
  put(butZoomIn, out.butZoomIn);
  put(butZoomOut, out.butZoomOut);
  // The slider raises its value to the new minimum; the detail view is never
  // narrower than the overview, and an unzoomed one stays unzoomed.
  sliderZoom.setMin(out.sliderZoomMin);
  if (sliderZoom.value() != out.sliderZoomValue) sliderZoom.setValue(out.sliderZoomValue);
  QRect details = out.canWaveformDetails;
  details.setWidth(static_cast<int>(sliderZoom.value()));
  details.moveLeft(out.canWaveformDetails.left() - scrWave.Value());
  put(canWaveformDetails, details);
  put(scrWave, out.scrWave);
  scrWave.setMaximum(static_cast<int>(sliderZoom.value()) - out.canWaveform.width());
  lstNewPlaylist.setColumnWidths(out.ColumnWidths);

  updatePlayheadDetails(true);
  setPlayhead(general::intCurrentPlayPosition);
  boolResizing = false;
}

void frmNewMain::doResizing() {
  txtBar.setLeft(paneLayout::resizedSplitterLeft(Width(), static_cast<int>(intKeepBar)));
  arrangePane(true);
  if (playerModule::playerReady && playerModule::player) {
    general::intCurrentPlayPosition = playerModule::player->CurrentTime();
    setPlayhead(general::intCurrentPlayPosition);
  }
}

void frmNewMain::doResized() {
  txtBar.setLeft(paneLayout::resizedSplitterLeft(Width(), static_cast<int>(intKeepBar)));
  arrangePane(true);
  boolFullscreen = FullScreen();
  if (playerModule::playerReady && playerModule::player) {
    general::intCurrentPlayPosition = playerModule::player->CurrentTime();
    setPlayhead(general::intCurrentPlayPosition);
  }
}

void frmNewMain::Event_Resizing() {
  doResizing();
  CanvasBar.Refresh();
}

void frmNewMain::Event_Resized() {
  doResized();
  CanvasBar.Refresh();
}

// --- the splitter -----------------------------------------------------------

bool frmNewMain::txtBar_MouseDown(int, int) { return true; }

void frmNewMain::txtBar_MouseDrag(int x, int) {
  const paneLayout::SplitterDrag drag = paneLayout::dragSplitter(txtBar.Left(), x, Width());
  txtBar.setLeft(drag.txtBarLeft);
  intKeepBar = drag.intKeepBar;
  arrangePane(true);
}

void frmNewMain::txtBar_MouseEnter() { txtBar.setMouseCursor(fw::MouseCursor::SplitterEastWest); }

// --- scrolling --------------------------------------------------------------

void frmNewMain::settingsScroller_Changed() {
  SettingsSidebar.setTop(paneLayout::sidebarTop(static_cast<int>(settingsScroller.value())));
}

bool frmNewMain::SettingsSidebar_MouseWheel(int, int, int, int) {
  const fw::WheelMotion wheel = fw::currentWheel();
  doScrollSettings(paneLayout::wheelScroll(wheel.pixelsY, wheel.linesY), true);
  return true;
}

void frmNewMain::doScrollSettings(int delta, bool) {
  settingsScroller.setValue(settingsScroller.value() + delta);
}

void frmNewMain::doScrollDetails(int delta) { scrWave.setValue(scrWave.Value() + delta); }

// --- the slide animation ----------------------------------------------------

void frmNewMain::toggleLibrary() {
  slide.toggleLibrary(Width());
  tmrAnimate.setRunMode(fw::Timer::RunModes::Multiple);
}

void frmNewMain::toggleSettings() { slide.toggleSettings(txtBar.Left()); }

void frmNewMain::tmrAnimate_Action() {
  paneSlide::Panes panes{Width(), static_cast<int>(intKeepBar), settingsHolder.Left(),
                         txtBar.Left(), settingsScroller.Visible()};
  const paneSlide::Tick tick = slide.tmrAnimate_Action(panes);
  settingsHolder.setLeft(panes.settingsHolderLeft);
  txtBar.setLeft(panes.txtBarLeft);
  // Later layout passes place the splitter from its distance to the right edge.
  intKeepBar = panes.intKeepBar;
  if (tick.layoutPasses > 0) {
    arrangePane(true);
  } else {
    settingsScroller.setVisible(panes.settingsScrollerVisible);
  }
  for (const QString& line : tick.debugLines) modReusableMethods::debug(line);
  if (!slide.timerOn) tmrAnimate.setRunMode(fw::Timer::RunModes::Off);
}
