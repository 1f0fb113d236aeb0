#pragma once
// The main window's pane layout as pure functions: `arrangePane` computes, from the window's
// size, the splitter's position, the sidebar holder and the zoom slider's value, where every
// control it places goes; the splitter drag, the resize placement and the sidebar scrolling
// rules are here too. The window applies the results to its controls.
#include "mainwindow/mainWindowLayout.h"

#include <QLine>
#include <QRect>
#include <QString>

namespace paneLayout {

// Fixed sizes the layout relies on, from the window's design.
inline constexpr int CanvasBarHeight = mainWindowLayout::kDesign.CanvasBar.place.bounds.height;
inline constexpr int settingsHolderWidth =
    mainWindowLayout::kDesign.settingsHolder.place.bounds.width;
inline constexpr int settingsHolderTop = mainWindowLayout::kDesign.settingsHolder.place.bounds.top;
inline constexpr int SettingsSidebarHeight =
    mainWindowLayout::kDesign.SettingsSidebar.place.bounds.height;
inline constexpr int settingsScrollerWidth =
    mainWindowLayout::kDesign.settingsScroller.place.bounds.width;
inline constexpr int txtBarWidth = mainWindowLayout::kDesign.txtBar.place.bounds.width;
inline constexpr int lstNewPlaylistTop = mainWindowLayout::kDesign.lstNewPlaylist.place.bounds.top;
// Smallest left of the splitter, and smallest gap from its right edge to the window's.
inline constexpr int splitterMinLeft = 550;
inline constexpr int splitterRightGap = 100;
// The track list's column widths: the mark column, the title filling the rest
// of the list inside its vertical scroll bar, nine empty columns.
inline constexpr const char* kTrackListColumns = "18,*,0,0,0,0,0,0,0,0,0";
// Points of sidebar scrolling per line of wheel movement: one row of the sidebar's captions.
inline constexpr int wheelLine = 20;

// What a layout pass reads.
struct PaneInput {
  int width = 0;   // the window's
  int height = 0;  // the window's
  bool boolInit = false;
  int txtBarLeft = 0;  // before the limits
  int settingsHolderLeft = 0;
  bool SettingsSidebarVisible = false;  // hidden while no track is loaded
  int sliderZoomValue = 0;
  int sliderZoomMin = 0;  // the slider's minimum before the pass (0 before the first)
};

// The scroller's range after a pass, as the scroller holds it: a negative maximum pulls the
// minimum and the value down with it.
struct ScrollerRange {
  int min = 0;
  int max = 0;
  int value = 0;
  int contentHeight = 0;
};

// What a layout pass sets.
struct PaneLayout {
  bool arranged = false;  // false when the pass returned at once (`general.boolInit`)
  // canWaveformDetails is given at scroll value 0; the zoom handler moves it by the scroll
  // bar's value.
  QRect txtBar, PagePanel1, canWaveform, canWaveformDetails, scrWave, lstNewPlaylist;
  QRect settingsHolder, settingsScroller, sliderZoom, butZoomIn, butZoomOut;
  // Whether the sidebar step ran (the holder is not slid out to the left); when it did not,
  // the scroller keeps its range and the sidebar its top.
  bool sidebarArranged = false;
  bool settingsScrollerVisible = false;
  bool lineSidebarVisible = false;
  QLine lineSidebar;
  ScrollerRange scroller;
  int SettingsSidebarTop = 0;
  int sliderZoomMin = 0;
  // After the pass: raised to the new minimum, and an unzoomed view (the value at the old
  // minimum) kept unzoomed when the overview grows narrower.
  int sliderZoomValue = 0;
  int scrWaveMaximum = 0;
  QString ColumnWidths;
};

// The splitter's left after its limits at window width `width`; the right-hand limit wins.
int splitterLimits(int left, int width);
// One layout pass.
PaneLayout arrangePane(const PaneInput& in);

// The overview's top at window height `height`: it is locked to the window's bottom edge.
int canWaveformTop(int height);

// The splitter's place on every resize: `intKeepBar` points from the right edge.
int resizedSplitterLeft(int width, int intKeepBar);
// A splitter drag by `x` (relative to the label): the label's centre follows the pointer;
// `intKeepBar` records the position before the limits.
struct SplitterDrag {
  int txtBarLeft;
  int intKeepBar;
};
SplitterDrag dragSplitter(int txtBarLeft, int x, int width);

// The scroller's range when the holder is `holderHeight` high (value reset to the top).
ScrollerRange sidebarScrollerRange(int holderHeight);
// The scroller's value after adding `delta`, kept within its range.
int scrolledValue(const ScrollerRange& range, int delta);
// The sidebar scrolling for one wheel event (positive = down): a touchpad's `pixels` as they
// come; else `lines` (a notch is the desktop's lines per notch) of wheelLine points each.
int wheelScroll(int pixels, double lines);
// The scrolling (positive = down) that brings the rows `top` … `bottom` into the view
// `viewTop` … `viewBottom` (one coordinate system), with a few points to spare; the top
// wins when they do not fit; 0 when they show already.
int scrollToShow(int top, int bottom, int viewTop, int viewBottom);
// The sidebar's top for scroller value `value` (`settingsScroller_Changed`); never below its
// unscrolled top.
int sidebarTop(int value);

}  // namespace paneLayout
