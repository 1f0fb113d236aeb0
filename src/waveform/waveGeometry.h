#pragma once
// Pixel and time maths of the two waveform views, as pure functions: time to x on either
// canvas, the seek that a press or drag asks for, the overview playhead's bounds, and the
// detail view's zoom and scrolling. A track length that is zero, negative or not finite
// puts every time at the left edge and every position at time 0.

namespace waveGeometry {

// The playhead handles (17 × 20).
inline constexpr int kHandleWidth = 17;
inline constexpr int kHandleHeight = 20;
// The detail canvas is at most this wide (the zoom slider's maximum).
inline constexpr int kMaxDetailWidth = 10000;

// Whether `trackLength` can scale a view.
bool usableLength(double trackLength);

// x on a canvas `canvasWidth` wide for time t: handle width / 2 + max(1, (canvas width −
// handle width) / track length × t).
double timeToX(double t, double canvasWidth, double trackLength);

// Overview. The handle's left edge (window coordinates) for a press at x in the canvas
// (the handle centred under the pointer).
double overviewPressHandleLeft(int x, int overviewLeft);
// The handle's left edge kept between the overview's left + 1 and its right − 17.
double clampOverviewHandleLeft(double handleLeft, int overviewLeft, int overviewWidth);
// The time at a handle left edge, and the handle left edge for a time (within the bounds).
double overviewHandleTime(double handleLeft, int overviewLeft, int overviewWidth,
                          double trackLength);
double overviewHandleLeft(double t, int overviewLeft, int overviewWidth, double trackLength);
// Whether a press or drag at y in the overview seeks (the ruler strip 1 < y < 20).
bool inOverviewStrip(int y);

// Detail view. The time at x on the detail canvas (the handle's centre there), within the
// track.
double detailTime(int x, int detailWidth, double trackLength);
// The detail-canvas x that a drag of the detail handle asks for: the handle's centre when
// the grab point stays under the pointer.
int detailHandleDragX(int x, int handleLeft, int grabX, int detailLeft);

// Zoom and scrolling. The detail width for a slider value (the slider holds it between the
// overview's width and 10000); the scroll bar's maximum; the detail canvas's left edge.
int zoomedWidth(int value, int overviewWidth);
int scrollMaximum(int detailWidth, int overviewWidth);
int detailLeft(int overviewLeft, int scrollValue);
// The scroll value after adding `delta`, kept within 0 … maximum.
int scrolledValue(int value, int delta, int maximum);
// The scroll value that puts detail-canvas x `playX` half the overview's width from the
// visible left edge, as far as the canvas allows.
int centredScroll(double playX, int overviewWidth, int maximum);

}  // namespace waveGeometry
