// The main window's controls: the window's own sizes, then each control's design
// bounds, locks, visibility, tab order and initial values from the design table, and
// only then its handlers, so that what the setters raise during creation reaches no
// handler.
#include "mainwindow/frmNewMain.h"

#include "app/general.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/paneLayout.h"
#include "platform/framework/DesktopHabits.h"

namespace {

using mainWindowLayout::kDesign;

}  // namespace

void frmNewMain::Layout() {
  // The program's one menu bar first: the window keeps its content size below it.
  setMenuBar(&MenuBar1::instance());
  const mainWindowLayout::WindowDesign& d = kDesign.window;
  setBounds(Left(), Top(), d.width, d.height);
  setMinWidth(d.minWidth);
  setMinHeight(d.minHeight);
  setMaxSize(d.maxWidth, d.maxHeight);
  setFrame(Frame::Document);
  setResizeable(true);
  // The desktop's frame keeps its own title; the content draws none.
  setTitle(QString::fromUtf8(d.title));
}

void frmNewMain::CreateControls() {
  // Applies a control's design and registers it under its name; timers take
  // their design only.
  const auto make = [this](auto& c, const auto& design) {
    apply(c, design);  // found beside the design's struct
    if constexpr (requires { design.place.name; }) {
      mControlsByName[QString::fromLatin1(design.place.name)] = &c;
    } else if constexpr (requires { design.x1; }) {
      mControlsByName[QString::fromLatin1(design.name)] = &c;
    }
  };
  make(tmrReorder, kDesign.tmrReorder);
  make(canWaveform, kDesign.canWaveform);
  make(labGenerate, kDesign.labGenerate);
  make(linePlayhead, kDesign.linePlayhead);
  make(canPlayhead, kDesign.canPlayhead);
  make(tmrWavePoll, kDesign.tmrWavePoll);
  make(tmrScroll, kDesign.tmrScroll);
  make(tmrFullscreen, kDesign.tmrFullscreen);
  make(tmrEditLine, kDesign.tmrEditLine);
  make(tmrButtonHold, kDesign.tmrButtonHold);
  make(tmrClickHold, kDesign.tmrClickHold);
  make(tmrSearch, kDesign.tmrSearch);
  make(tmrEditLib, kDesign.tmrEditLib);
  make(tmrInit, kDesign.tmrInit);
  make(PagePanel1, kDesign.PagePanel1);
  make(scrWave, kDesign.scrWave);
  make(canWaveformDetails, kDesign.canWaveformDetails);
  make(Line4, kDesign.Line4);
  make(Line3, kDesign.Line3);
  make(linePlayheadDetails, kDesign.linePlayheadDetails);
  make(canPlayheadDetails, kDesign.canPlayheadDetails);
  make(canCountdown, kDesign.canCountdown);
  make(tmrCountdown, kDesign.tmrCountdown);
  make(tmrWaveWait, kDesign.tmrWaveWait);
  make(settingsHolder, kDesign.settingsHolder);
  make(SettingsSidebar, kDesign.SettingsSidebar);
  make(Rectangle2, kDesign.Rectangle2);
  make(sliderZoom, kDesign.sliderZoom);
  make(butZoomIn, kDesign.butZoomIn);
  make(butZoomOut, kDesign.butZoomOut);
  make(labTotalTime, kDesign.labTotalTime);
  make(lineSidebar, kDesign.lineSidebar);
  make(settingsScroller, kDesign.settingsScroller);
  make(tmrAnimate, kDesign.tmrAnimate);
  make(CanvasBar, kDesign.CanvasBar);
  make(txtTitleShadow, kDesign.txtTitleShadow);
  make(txtTitle, kDesign.txtTitle);
  make(canToolbarHolder, kDesign.canToolbarHolder);
  make(butFF, kDesign.butFF);
  make(butPlay, kDesign.butPlay);
  make(butRW, kDesign.butRW);
  make(butShuffle, kDesign.butShuffle);
  make(butLoop, kDesign.butLoop);
  make(labTimeShadow, kDesign.labTimeShadow);
  make(labTrackShadow, kDesign.labTrackShadow);
  make(labTrack, kDesign.labTrack);
  make(labTime, kDesign.labTime);
  // The shadows lie exactly under their texts, at the sizes the texts show in.
  labTimeShadow.followSizeOf(labTime);
  labTrackShadow.followSizeOf(labTrack);
  make(txtSearch, kDesign.txtSearch);
  make(lstLibrary, kDesign.lstLibrary);
  make(lstNewPlaylist, kDesign.lstNewPlaylist);
  make(txtBar, kDesign.txtBar);
  bindHandlers();
}

fw::Control* frmNewMain::control(const QString& name) const {
  const auto it = mControlsByName.find(name);
  return it == mControlsByName.end() ? nullptr : it->second;
}

void frmNewMain::bindHandlers() {
  tmrInit.Action = [this] { tmrInit_Action(); };
  tmrAnimate.Action = [this] { tmrAnimate_Action(); };
  settingsHolder.onPaint = [this](fw::Graphics& g) { settingsHolder_Paint(g); };
  SettingsSidebar.MouseWheelEvent = [this](int x, int y, int dx, int dy) {
    return SettingsSidebar_MouseWheel(x, y, dx, dy);
  };
  // A control of the sidebar that takes the focus (Tab, a click) is scrolled into view: `r`
  // is measured from the sidebar, the sidebar and the holder from the window.
  fw::followFocusInto(SettingsSidebar, [this](const QRect& r) {
    const int top = SettingsSidebar.Top() + r.top();
    const int delta = paneLayout::scrollToShow(top, top + r.height(), settingsHolder.Top(),
                                               settingsHolder.Top() + settingsHolder.Height());
    if (delta != 0) doScrollSettings(delta, false);
  });
  // A press on the sidebar's background is taken, and its drag does nothing.
  SettingsSidebar.MouseDownEvent = [](int, int) { return true; };
  SettingsSidebar.MouseDragEvent = [](int, int) {};
  Rectangle2.onPaint = [this](fw::Graphics& g) { Rectangle2_Paint(g); };
  settingsScroller.Changed = [this] { settingsScroller_Changed(); };
  CanvasBar.onPaint = [this](fw::Graphics& g) { CanvasBar_Paint(g); };
  CanvasBar.onMouseDown = [this](int x, int y) { return CanvasBar_MouseDown(x, y); };
  CanvasBar.onMouseDrag = [this](int x, int y) { CanvasBar_MouseDrag(x, y); };
  CanvasBar.onMouseUp = [this](int x, int y) { CanvasBar_MouseUp(x, y); };
  // The toolbar holder covers the strip but its last row: a press on its
  // background moves the window as one on the strip does (both lie at 0, 0).
  canToolbarHolder.onMouseDown = CanvasBar.onMouseDown;
  canToolbarHolder.onMouseDrag = CanvasBar.onMouseDrag;
  canToolbarHolder.onMouseUp = CanvasBar.onMouseUp;
  txtSearch.TextChange = [this] { txtSearch_TextChange(); };
  // A search is about to be typed: a long playlist's search texts are made meanwhile.
  txtSearch.GotFocus = [this] { trackSearch.prepare(general::currentPlaylistDic); };
  bindTrackList();
  bindClipboard();
  txtBar.MouseDown = [this](int x, int y) { return txtBar_MouseDown(x, y); };
  txtBar.MouseDrag = [this](int x, int y) { txtBar_MouseDrag(x, y); };
  txtBar.MouseEnter = [this] { txtBar_MouseEnter(); };
  bindWaveformHandlers();
  bindTransport();
  bindAdjustments();
}
