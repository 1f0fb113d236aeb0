#include "mainwindow/paneLayout.h"

#include "mainwindow/mainWindowLayout.h"

#include <algorithm>
#include <cmath>

namespace paneLayout {
namespace {

using mainWindowLayout::kDesign;
constexpr int designHeight = kDesign.window.height;

}  // namespace

int canWaveformTop(int height) {
  return kDesign.canWaveform.place.bounds.top + (height - designHeight);
}

int splitterLimits(int left, int width) {
  if (left < splitterMinLeft) left = splitterMinLeft;
  if (width - splitterRightGap < left + txtBarWidth) left = width - txtBarWidth - splitterRightGap;
  return left;
}

PaneLayout arrangePane(const PaneInput& in) {
  PaneLayout out;
  if (in.boolInit) return out;
  out.arranged = true;
  const int dh = in.height - designHeight;

  // Top bands.
  const int panelTop = CanvasBarHeight - 1;
  const int listHeight = in.height - 24 - lstNewPlaylistTop;
  const int overviewTop = canWaveformTop(in.height);
  const int overviewHeight = kDesign.canWaveform.place.bounds.height;
  const int panelHeight = overviewTop - panelTop;

  // Splitter.
  const int barLeft = splitterLimits(in.txtBarLeft, in.width);
  out.txtBar =
      QRect(barLeft, lstNewPlaylistTop, txtBarWidth, kDesign.txtBar.place.bounds.height + dh);

  // Waveform area.
  const int holderLeft = in.settingsHolderLeft;
  const int holderRight = holderLeft + settingsHolderWidth;
  const int panelWidth = barLeft - holderRight;
  const int panelLeft = holderRight - 1;
  out.PagePanel1 = QRect(panelLeft, panelTop, panelWidth, panelHeight);
  out.canWaveform = QRect(panelLeft + 1, overviewTop, panelWidth, overviewHeight);

  // Track list.
  out.lstNewPlaylist = QRect(barLeft, lstNewPlaylistTop, in.width - barLeft, listHeight);

  // Sidebar.
  out.settingsHolder = QRect(holderLeft, settingsHolderTop, settingsHolderWidth, listHeight);
  if (holderLeft < 0) {
    out.settingsScrollerVisible = false;
    out.lineSidebarVisible = false;
  } else {
    out.sidebarArranged = true;
    out.settingsScroller = QRect(settingsHolderWidth - settingsScrollerWidth, settingsHolderTop,
                                 settingsScrollerWidth, listHeight);
    out.scroller = sidebarScrollerRange(listHeight);
    out.SettingsSidebarTop = sidebarTop(out.scroller.value);
    out.settingsScrollerVisible = in.SettingsSidebarVisible;
    out.lineSidebar =
        QLine(holderRight, settingsHolderTop + 2, holderRight, settingsHolderTop + listHeight - 2);
    out.lineSidebarVisible = true;
  }

  // Zoom controls in the bottom bar (their tops follow the bottom edge).
  const fw::design::Rect& slider = kDesign.sliderZoom.place.bounds;
  const fw::design::Rect& zoomIn = kDesign.butZoomIn.place.bounds;
  const fw::design::Rect& zoomOut = kDesign.butZoomOut.place.bounds;
  const int sliderLeft = panelLeft + 30;
  out.sliderZoom = QRect(sliderLeft, slider.top + dh, slider.width, slider.height);
  out.butZoomIn = QRect(sliderLeft + slider.width, zoomIn.top + dh, zoomIn.width, zoomIn.height);
  out.butZoomOut =
      QRect(sliderLeft - zoomOut.width, zoomOut.top + dh, zoomOut.width, zoomOut.height);

  // Detail view: the slider's new minimum raises its value to the overview's width, and its
  // change handler sizes the detail canvas and the scroll bar from the raised value. A view
  // that showed the whole track still does when the window grows narrower: a value at the old
  // minimum follows the minimum down.
  out.sliderZoomMin = panelWidth;
  out.sliderZoomValue = in.sliderZoomValue <= in.sliderZoomMin
                            ? out.sliderZoomMin
                            : std::max(in.sliderZoomValue, out.sliderZoomMin);
  out.scrWaveMaximum = out.sliderZoomValue - panelWidth;
  const fw::design::Rect& details = kDesign.canWaveformDetails.place.bounds;
  const fw::design::Rect& scroll = kDesign.scrWave.place.bounds;
  const fw::design::Rect& panel = kDesign.PagePanel1.place.bounds;
  const int panelBottom = panelTop + panelHeight;
  out.canWaveformDetails = QRect(panelLeft + 1, details.top, out.sliderZoomValue,
                                 panelHeight - (panel.height - details.height));
  out.scrWave =
      QRect(panelLeft, panelBottom - (panel.bottom() - scroll.top), panelWidth, scroll.height);

  // Track list columns: 18, the title filling the rest of the list inside its
  // vertical scroll bar (so no horizontal bar shows), nine empty ones.
  out.ColumnWidths = QString::fromLatin1(kTrackListColumns);
  return out;
}

int resizedSplitterLeft(int width, int intKeepBar) { return width - intKeepBar; }

SplitterDrag dragSplitter(int txtBarLeft, int x, int width) {
  const double centred = (txtBarLeft + x) - txtBarWidth / 2.0;
  const int left = static_cast<int>(std::trunc(centred));
  return {left, width - left};
}

ScrollerRange sidebarScrollerRange(int holderHeight) {
  ScrollerRange r;
  r.max = SettingsSidebarHeight - holderHeight;
  r.min = std::min(0, r.max);
  r.value = std::clamp(0, r.min, r.max);
  r.contentHeight = SettingsSidebarHeight;
  return r;
}

int scrolledValue(const ScrollerRange& range, int delta) {
  return std::clamp(range.value + delta, range.min, range.max);
}

int wheelScroll(int pixels, double lines) {
  if (pixels != 0) return pixels;
  return static_cast<int>(std::lround(lines * wheelLine));
}

int scrollToShow(int top, int bottom, int viewTop, int viewBottom) {
  constexpr int kSpare = 4;
  if (top - kSpare < viewTop) return top - kSpare - viewTop;
  if (bottom + kSpare > viewBottom) {
    return std::min(bottom + kSpare - viewBottom, top - kSpare - viewTop);
  }
  return 0;
}

int sidebarTop(int value) {
  const int top = CanvasBarHeight - value - 2;
  return std::min(top, CanvasBarHeight - 2);
}

}  // namespace paneLayout
