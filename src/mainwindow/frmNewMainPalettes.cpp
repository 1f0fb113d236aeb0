// The main window's palettes: the focused and the inactive push, each in the dark or
// light form of the current appearance, and the backing scale factor the painters read.
#include "app/general.h"
#include "app/pictures.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/windowPalettes.h"

namespace {

// A push runs with general::boolThemeSet False, so no control caches a look
// painted half in the old colours; it turns True only when every target holds
// its new colour. An error in a setter leaves it False (nothing is cached
// until the next complete push).
template <class Push>
void push(bool focused, Push&& assign) {
  general::boolThemeSet = false;
  general::intFocus = windowPalettes::intFocusFor(focused);
  assign(windowPalettes::windowPalette(focused, general::boolIsDarkMode));
  general::boolThemeSet = true;
}

}  // namespace

void frmNewMain::setTheme(int64_t) {
  push(true, [this](const windowPalettes::WindowPalette& p) {
    resetImageCaches();
    applyPalette(p);
  });
}

void frmNewMain::setThemeNoFocus(int64_t) {
  push(false, [this](const windowPalettes::WindowPalette& p) {
    resetImageCaches();
    applyPalette(p);
    BackColor = backgroundColour;  // kept, not painted: the window has no back colour
  });
}

// Every custom control of the window keys its cached looks by theme index and
// focus but not by appearance: all of them start afresh, so a switch between
// dark and light never shows a look of the other appearance.
std::array<borderlessButton*, 7> frmNewMain::paletteButtons() {
  return {&butFF, &butLoop, &butPlay, &butRW, &butShuffle, &butZoomIn, &butZoomOut};
}

void frmNewMain::resetImageCaches() {
  for (borderlessButton* b : paletteButtons()) {
    b->resetCache();
  }
  sliderZoom.resetCache();
  settingsScroller.resetCache();
}

void frmNewMain::applyPalette(const windowPalettes::WindowPalette& p) {
  general::libListboxColor = p.libListboxColor;
  titleColour = p.titleColour;
  titleShadowColour = p.titleShadowColour;
  boolTitleShadow = p.boolTitleShadow;
  midColour = p.midColour;
  endColour = p.endColour;
  toolbarBorderBottom = p.toolbarBorderBottom;
  sidebarBackground = p.sidebarBackground;
  useSidebarImage = p.useSidebarImage;
  blankSettingsColor = p.blankSettingsColor;
  colButtonImage = p.colButtonImage;
  backgroundColour = p.backgroundColour;

  labTime.setTextColor(p.labTime);
  labTimeShadow.setTextColor(p.labTimeShadow);
  labTrack.setTextColor(p.labTrack);
  labTrackShadow.setTextColor(p.labTrackShadow);
  labTotalTime.setTextColor(p.labTotalTime);
  lineSidebar.setBorderColor(p.lineSidebar);
  linePlayhead.setBorderColor(p.linePlayhead);
  linePlayheadDetails.setBorderColor(p.linePlayheadDetails);

  for (borderlessButton* b : paletteButtons()) {
    b->setImageColor(p.imageColor);
    b->setImageColorHighlight(p.imageColorHighlight);
  }
  const windowPalettes::SliderColours& z = p.sliderZoom;
  sliderZoom.setBorderColor(z.borderColor);
  sliderZoom.setBorderShadowColor(z.borderShadowColor);
  sliderZoom.setFillColor(z.fillColor);
  sliderZoom.setGradientStart(z.gradientStart);
  sliderZoom.setGradientEnd(z.gradientEnd);
  sliderZoom.setHandleBorder(z.handleBorder);
  sliderZoom.setGradientHighlightStart(z.gradientHighlightStart);
  sliderZoom.setGradientHighlightEnd(z.gradientHighlightEnd);
  sliderZoom.FillProgressColour = z.FillProgressColour;
  const QColor& s = p.settingsScroller;
  settingsScroller.setBorderColor(s);
  settingsScroller.setBorderShadowColor(s);
  settingsScroller.setFillColor(s);
  settingsScroller.setGradientStart(s);
  settingsScroller.setGradientEnd(s);
  settingsScroller.setHandleBorder(s);
  settingsScroller.setGradientHighlightStart(s);
  settingsScroller.setGradientHighlightEnd(s);
  for (const windowPalettes::SidebarColour& c : p.SettingsSidebar) {
    SettingsSidebar.setThemeColour(QString::fromLatin1(c.name), c.colour);
  }
  // The palette gives every button its plain icon colour; the repeat button
  // shows general::intRepeat again on top of it.
  showRepeatState();
  // The lists' own colours (text, heading, below the rows) follow the
  // appearance as the system's do.
  lstNewPlaylist.setDarkAppearance(general::boolIsDarkMode);
  lstLibrary.setDarkAppearance(general::boolIsDarkMode);
  // Where nothing draws, the content shows the desktop's window colour of the
  // appearance, as the window does with no back colour of its own.
  setBackColor(windowPalettes::desktopWindowColour(general::boolIsDarkMode));
}

// Repeat off: the plain icon in colButtonImage; repeat all: the plain icon in
// the highlight; repeat one: the single-repeat icon in the highlight.
void frmNewMain::showRepeatState() {
  const bool one = general::intRepeat == 2;
  butLoop.setImage(one ? pictures::loopSingle() : pictures::loopNew());
  butLoop.setRetinaImage(one ? pictures::loopSingleX2() : pictures::loopX2());
  butLoop.setImageColor(general::intRepeat == 0 ? colButtonImage : butPlay.imageColorHighlight());
  butLoop.Invalidate();
}

float frmNewMain::isRetina() const { return windowPalettes::isRetina(ScaleFactor()); }
