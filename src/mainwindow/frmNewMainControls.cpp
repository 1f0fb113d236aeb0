// The main window's controls: the window's own sizes, then each control's design
// bounds, locks, visibility, tab order and initial values from the design table, and
// only then its handlers, so that what the setters raise during creation reaches no
// handler.
#include "app/pictures.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/RuntimeException.h"

namespace {

namespace design = mainWindowLayout;

const design::ControlDesign& row(const char* name) {
  const design::ControlDesign* r = design::find(QString::fromLatin1(name));
  if (r == nullptr) throw fw::RuntimeException(QStringLiteral("No design for ") + name);
  return *r;
}

QString text(const design::ControlDesign& r, const char* property) {
  return design::property(r, QString::fromLatin1(property)).value_or(QString());
}

int number(const design::ControlDesign& r, const char* property) {
  return text(r, property).toInt();
}

bool flag(const design::ControlDesign& r, const char* property) {
  return text(r, property) == QLatin1String("True");
}

QColor colour(const design::ControlDesign& r, const char* property) {
  return QColor(QStringLiteral("#") + text(r, property));
}

// What every boxed control takes from its row.
void place(fw::Control& c, const char* name) {
  const design::ControlDesign& r = row(name);
  c.setBounds(r.Left, r.Top, r.Width, r.Height);
  c.setLockLeft(r.locks.left);
  c.setLockTop(r.locks.top);
  c.setLockRight(r.locks.right);
  c.setLockBottom(r.locks.bottom);
  c.setVisible(r.Visible);
  c.setTabIndex(r.TabIndex);
  if (design::property(r, QStringLiteral("UseFocusRing"))) c.setUseFocusRing(true);
}

void placeLine(fw::Line& line, const char* name) {
  const design::ControlDesign& r = row(name);
  line.setPoints(number(r, "X1"), number(r, "Y1"), number(r, "X2"), number(r, "Y2"));
  line.setBorderColor(colour(r, "LineColor"));
  line.setBorderWidth(number(r, "BorderWidth"));
  line.setVisible(r.Visible);
}

void setUpTimer(fw::Timer& timer, const char* name) {
  timer.setPeriod(number(row(name), "Period"));
  timer.setRunMode(fw::Timer::RunModes::Off);
}

void setUpLabel(fw::Label& label, const char* name) {
  place(label, name);
  const design::ControlDesign& r = row(name);
  label.setText(text(r, "Text"));
  const QString font = text(r, "TextFont");
  label.setTextFont(font == QLatin1String("System") ? QString() : font);
  label.setTextSize(number(r, "TextSize"));
  label.setTextColor(colour(r, "TextColor"));
  static constexpr Qt::Alignment kAlign[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  label.setAlignment(kAlign[std::clamp(number(r, "TextAlign"), 0, 2)] | Qt::AlignVCenter);
  label.setMultiline(flag(r, "Multiline"));
}

void setUpButton(borderlessButton& b, const char* name, pictures::PicturePtr image,
                 pictures::PicturePtr retina) {
  b.setImage(std::move(image));
  b.setRetinaImage(std::move(retina));
  place(b, name);
  const design::ControlDesign& r = row(name);
  b.setHelpTag(text(r, "HelpTag"));
  b.setLatching(flag(r, "Latching"));
  b.setRepeating(flag(r, "Repeating"));
  b.setImageColor(QColor(0xE3, 0xE3, 0xE3));
  b.setImageColorHighlight(colour(r, "imageColorHighlight"));
}

// The colours both handle controls take from their rows.
template <class Handle>
void setUpHandleColours(Handle& c, const design::ControlDesign& r) {
  c.setBorderColor(colour(r, "borderColor"));
  c.setBorderShadowColor(colour(r, "borderShadowColor"));
  c.setFillColor(colour(r, "fillColor"));
  c.setGradientEnd(colour(r, "gradientEnd"));
  c.setGradientHighlightEnd(colour(r, "gradientHighlightEnd"));
  c.setGradientHighlightStart(colour(r, "gradientHighlightStart"));
  c.setGradientStart(colour(r, "gradientStart"));
  c.setHandleBorder(colour(r, "handleBorder"));
}

}  // namespace

void frmNewMain::Layout() {
  setBounds(Left(), Top(), design::designWidth, design::designHeight);
  setMinWidth(design::MinWidth);
  setMinHeight(design::MinHeight);
  setMaxSize(design::MaxWidth, design::MaxHeight);
  setFrame(Frame::Document);
  setResizeable(true);
  // The desktop's frame keeps its own title; the content draws none.
  setTitle(QStringLiteral("Cantavo 2"));
}

void frmNewMain::CreateControls() {
  setUpTimer(tmrReorder, "tmrReorder");
  place(canWaveform, "canWaveform");
  setUpLabel(labGenerate, "labGenerate");
  placeLine(linePlayhead, "linePlayhead");
  place(canPlayhead, "canPlayhead");
  setUpTimer(tmrWavePoll, "tmrWavePoll");
  setUpTimer(tmrScroll, "tmrScroll");
  setUpTimer(tmrFullscreen, "tmrFullscreen");
  setUpTimer(tmrEditLine, "tmrEditLine");
  setUpTimer(tmrButtonHold, "tmrButtonHold");
  setUpTimer(tmrClickHold, "tmrClickHold");
  setUpTimer(tmrSearch, "tmrSearch");
  setUpTimer(tmrEditLib, "tmrEditLib");
  setUpTimer(tmrInit, "tmrInit");
  place(PagePanel1, "PagePanel1");
  PagePanel1.setValue(0);
  {
    place(scrWave, "scrWave");
    const design::ControlDesign& r = row("scrWave");
    scrWave.setMinimum(number(r, "Minimum"));
    scrWave.setMaximum(number(r, "Maximum"));
    scrWave.setValue(number(r, "Value"));
    scrWave.setLineStep(number(r, "LineStep"));
    scrWave.setPageStep(number(r, "PageStep"));
  }
  place(canWaveformDetails, "canWaveformDetails");
  placeLine(Line4, "Line4");
  placeLine(Line3, "Line3");
  placeLine(linePlayheadDetails, "linePlayheadDetails");
  place(canPlayheadDetails, "canPlayheadDetails");
  place(canCountdown, "canCountdown");
  setUpTimer(tmrCountdown, "tmrCountdown");
  setUpTimer(tmrWaveWait, "tmrWaveWait");
  place(settingsHolder, "settingsHolder");
  place(SettingsSidebar, "SettingsSidebar");
  {
    // Alphabetical, letter case ignored, as the sidebar's setters expect.
    SettingsSidebar.setBalanceValue(50);
    SettingsSidebar.setBypassAll(false);
    SettingsSidebar.setcentValue(0);
    SettingsSidebar.setCheckVisible(true);
    SettingsSidebar.setDropdownFilterText(QString());
    SettingsSidebar.setDropdownText(QString());
    SettingsSidebar.setEnabledEQ(true);
    SettingsSidebar.setEnabledPitch(true);
    SettingsSidebar.setEnabledTempo(true);
    SettingsSidebar.setFilterEnabled(false);
    SettingsSidebar.setFilterLevel(0);
    SettingsSidebar.setsemiValue(0);
    SettingsSidebar.settempoValue(100);
    SettingsSidebar.setTitleBold(false);
    SettingsSidebar.setVolumeValue(50);
  }
  place(Rectangle2, "Rectangle2");
  {
    place(sliderZoom, "sliderZoom");
    const design::ControlDesign& r = row("sliderZoom");
    setUpHandleColours(sliderZoom, r);
    sliderZoom.FillProgressColour = colour(r, "FillProgressColour");
    sliderZoom.setFillProgress(false);
    sliderZoom.setMax(number(r, "max"));
    sliderZoom.setMin(number(r, "min"));
    sliderZoom.setSmallHandle(true);
    sliderZoom.setValue(number(r, "value"));
  }
  setUpButton(butZoomIn, "butZoomIn", pictures::zoomin(), pictures::zoominX2());
  setUpButton(butZoomOut, "butZoomOut", pictures::zoomout(), pictures::zoomoutX2());
  setUpLabel(labTotalTime, "labTotalTime");
  placeLine(lineSidebar, "lineSidebar");
  {
    place(settingsScroller, "settingsScroller");
    const design::ControlDesign& r = row("settingsScroller");
    setUpHandleColours(settingsScroller, r);
    settingsScroller.setContentHeight(number(r, "contentHeight"));
    settingsScroller.setMax(number(r, "max"));
    settingsScroller.setMin(number(r, "min"));
    settingsScroller.setTransparency(number(r, "transparency"));
    settingsScroller.setValue(number(r, "value"));
  }
  setUpTimer(tmrAnimate, "tmrAnimate");
  place(CanvasBar, "CanvasBar");
  setUpLabel(txtTitleShadow, "txtTitleShadow");
  setUpLabel(txtTitle, "txtTitle");
  place(canToolbarHolder, "canToolbarHolder");
  setUpButton(butFF, "butFF", pictures::ff(), pictures::ffx2());
  setUpButton(butPlay, "butPlay", pictures::playNew(), pictures::playX2());
  setUpButton(butRW, "butRW", pictures::rew(), pictures::rewx2());
  setUpButton(butShuffle, "butShuffle", pictures::shuffleNew(), pictures::shuffleX2());
  setUpButton(butLoop, "butLoop", pictures::loopNew(), pictures::loopX2());
  setUpLabel(labTimeShadow, "labTimeShadow");
  setUpLabel(labTrackShadow, "labTrackShadow");
  setUpLabel(labTrack, "labTrack");
  setUpLabel(labTime, "labTime");
  {
    place(txtSearch, "txtSearch");
    const design::ControlDesign& r = row("txtSearch");
    txtSearch.setCueText(text(r, "CueText"));
    txtSearch.setText(QString());
    txtSearch.setTextColor(colour(r, "TextColor"));
    txtSearch.setBackColor(colour(r, "BackColor"));
    txtSearch.setHasBorder(true);
    txtSearch.setLimitText(0);
  }
  {
    place(lstLibrary, "lstLibrary");
    lstLibrary.setSelectionType(fw::ListBox::SelectionType::Single);
    lstLibrary.setRequiresSelection(true);
    lstLibrary.setEnableDrag(false);
    lstLibrary.setEnableDragReorder(true);
    lstLibrary.setColumnsResizable(false);
    lstLibrary.setScrollBarHorizontal(false);
    lstLibrary.setScrollBarVertical(false);
    lstLibrary.setAutoHideScrollbars(true);
    lstLibrary.setBorder(false);
    lstLibrary.setTextFont(QStringLiteral("Lucida Grande"));
  }
  {
    place(lstNewPlaylist, "lstNewPlaylist");
    lstNewPlaylist.setHasHeading(true);
    lstNewPlaylist.setDefaultRowHeight(19);
    lstNewPlaylist.setSelectionType(fw::ListBox::SelectionType::Multiple);
    lstNewPlaylist.setRequiresSelection(false);
    lstNewPlaylist.setColumnsResizable(true);
    lstNewPlaylist.setEnableDrag(true);
    lstNewPlaylist.setEnableDragReorder(true);
    lstNewPlaylist.setScrollBarHorizontal(true);
    lstNewPlaylist.setScrollBarVertical(true);
    lstNewPlaylist.setAutoHideScrollbars(true);
    lstNewPlaylist.setBorder(false);
    lstNewPlaylist.setTextFont(QStringLiteral("Lucida Grande"));
    lstNewPlaylist.setTextSize(11);
  }
  setUpLabel(txtBar, "txtBar");
  for (const auto& [name, c] : std::initializer_list<std::pair<const char*, fw::Control*>>{
           {"canWaveform", &canWaveform},
           {"labGenerate", &labGenerate},
           {"linePlayhead", &linePlayhead},
           {"canPlayhead", &canPlayhead},
           {"PagePanel1", &PagePanel1},
           {"scrWave", &scrWave},
           {"canWaveformDetails", &canWaveformDetails},
           {"Line4", &Line4},
           {"Line3", &Line3},
           {"linePlayheadDetails", &linePlayheadDetails},
           {"canPlayheadDetails", &canPlayheadDetails},
           {"canCountdown", &canCountdown},
           {"settingsHolder", &settingsHolder},
           {"SettingsSidebar", &SettingsSidebar},
           {"Rectangle2", &Rectangle2},
           {"sliderZoom", &sliderZoom},
           {"butZoomIn", &butZoomIn},
           {"butZoomOut", &butZoomOut},
           {"labTotalTime", &labTotalTime},
           {"lineSidebar", &lineSidebar},
           {"settingsScroller", &settingsScroller},
           {"CanvasBar", &CanvasBar},
           {"txtTitleShadow", &txtTitleShadow},
           {"txtTitle", &txtTitle},
           {"canToolbarHolder", &canToolbarHolder},
           {"butFF", &butFF},
           {"butPlay", &butPlay},
           {"butRW", &butRW},
           {"butShuffle", &butShuffle},
           {"butLoop", &butLoop},
           {"labTimeShadow", &labTimeShadow},
           {"labTrackShadow", &labTrackShadow},
           {"labTrack", &labTrack},
           {"labTime", &labTime},
           {"txtSearch", &txtSearch},
           {"lstLibrary", &lstLibrary},
           {"lstNewPlaylist", &lstNewPlaylist},
           {"txtBar", &txtBar}}) {
    mControlsByName[QString::fromLatin1(name)] = c;
  }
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
  bindTrackList();
  bindClipboard();
  txtBar.MouseDown = [this](int x, int y) { return txtBar_MouseDown(x, y); };
  txtBar.MouseDrag = [this](int x, int y) { txtBar_MouseDrag(x, y); };
  txtBar.MouseEnter = [this] { txtBar_MouseEnter(); };
  bindWaveformHandlers();
}
