/*
 * Flattens the typed design into one constant array of uniform rows, so callers can walk or look
 * up controls without knowing their types. The overloads of add shape a row by the design's type,
 * makeRows fixes the order, and controls() and find() read the result. It is all computed at
 * compile time, so the spans and pointers handed out stay valid for the whole process.
 */
#include "mainwindow/mainWindowLayout.h"

#include <array>

namespace mainWindowLayout {
namespace {

// One row of the control list from a control's design, by kind.
struct Rows {
  // Exactly full after makeRows: one more add would index past the end, which constant evaluation
  // rejects.
  std::array<ControlDesign, 52> rows{};
  int count = 0;

  constexpr void add(const ControlDesign& row) {
    rows[static_cast<size_t>(count)] = row;
    // Overwrites the 0 the other overloads pass, so the first row gets 1 and the last 52.
    rows[static_cast<size_t>(count)].number = count + 1;
    ++count;
  }
  constexpr void add(const ThreadDesign& d) {
    add({0, d.name, "", ControlKind::Thread, {}, {}, true, -1});
  }
  constexpr void add(const fw::design::Timer& d) {
    add({0, d.name, "", ControlKind::Timer, {}, {}, true, -1});
  }
  // A line has end points instead of a box, so bounds and locks stay empty.
  constexpr void add(const fw::design::Line& d) {
    add({0, d.name, d.parent, ControlKind::Line, {}, {}, d.visible, -1});
  }
  template <class Boxed>
  constexpr void add(const Boxed& d) {
    const fw::design::Place& p = d.place;
    add({0, p.name, p.parent, ControlKind::Box, p.bounds, p.locks, p.visible, p.tabIndex});
  }
};

// Keep this in the member order of Design; the assertion below checks the count, not the order.
constexpr Rows makeRows(const Design& d) {
  Rows r;
  r.add(d.threadImport1);
  r.add(d.tmrReorder);
  r.add(d.canWaveform);
  r.add(d.labGenerate);
  r.add(d.linePlayhead);
  r.add(d.canPlayhead);
  r.add(d.tmrWavePoll);
  r.add(d.tmrScroll);
  r.add(d.tmrFullscreen);
  r.add(d.tmrEditLine);
  r.add(d.tmrButtonHold);
  r.add(d.tmrClickHold);
  r.add(d.tmrSearch);
  r.add(d.tmrEditLib);
  r.add(d.tmrInit);
  r.add(d.PagePanel1);
  r.add(d.scrWave);
  r.add(d.canWaveformDetails);
  r.add(d.Line4);
  r.add(d.Line3);
  r.add(d.linePlayheadDetails);
  r.add(d.canPlayheadDetails);
  r.add(d.canCountdown);
  r.add(d.tmrCountdown);
  r.add(d.tmrWaveWait);
  r.add(d.settingsHolder);
  r.add(d.SettingsSidebar);
  r.add(d.Rectangle2);
  r.add(d.sliderZoom);
  r.add(d.butZoomIn);
  r.add(d.butZoomOut);
  r.add(d.labTotalTime);
  r.add(d.lineSidebar);
  r.add(d.settingsScroller);
  r.add(d.tmrAnimate);
  r.add(d.CanvasBar);
  r.add(d.txtTitleShadow);
  r.add(d.txtTitle);
  r.add(d.canToolbarHolder);
  r.add(d.butFF);
  r.add(d.butPlay);
  r.add(d.butRW);
  r.add(d.butShuffle);
  r.add(d.butLoop);
  r.add(d.labTimeShadow);
  r.add(d.labTrackShadow);
  r.add(d.labTrack);
  r.add(d.labTime);
  r.add(d.txtSearch);
  r.add(d.lstLibrary);
  r.add(d.lstNewPlaylist);
  r.add(d.txtBar);
  return r;
}

constexpr Rows kRows = makeRows(kDesign);
static_assert(kRows.count == 52, "mainWindowLayout: every control of the design listed once");

}  // namespace

std::span<const ControlDesign> controls() { return kRows.rows; }

const ControlDesign* find(const QString& name) {
  for (const ControlDesign& row : kRows.rows) {
    // The match is exact, including letter case.
    if (name == QLatin1String(row.name)) return &row;
  }
  return nullptr;
}

}  // namespace mainWindowLayout
