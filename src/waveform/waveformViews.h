#pragma once
// The two waveform views at work: the handlers of the overview, the detail view, their
// playhead handles, the scroll bar and the zoom, and the placing of both playheads. It
// drives controls that its host owns (the main window, or a test or bench window) and keeps
// the views' own state (grab points, drag flags, the selection, the scaled pictures).
//
// The playheads are controls laid over the canvases: moving them repaints only the strips
// they leave and enter, and the canvases paint those strips from their scaled pictures.
//
// GUI thread only.
#include "waveform/detailSelection.h"
#include "waveform/waveCanvas.h"
#include "waveform/wavePainter.h"

#include <QString>

#include <functional>

namespace fw {
class Line;
class ScrollBar;
}  // namespace fw

class waveformViews {
 public:
  struct Controls {
    waveCanvas& canWaveform;
    waveCanvas& canWaveformDetails;
    waveCanvas& canPlayhead;
    waveCanvas& canPlayheadDetails;
    fw::Line& linePlayhead;
    fw::Line& linePlayheadDetails;
    fw::ScrollBar& scrWave;
  };
  // Binds the controls' events to the handlers below.
  explicit waveformViews(const Controls& controls);

  // Points of horizontal scrolling per wheel step.
  static constexpr int kWheelPoints = 16;

  // Painting.
  void canWaveform_Paint(fw::Graphics& g, const QRegion& areas);
  void canWaveformDetails_Paint(fw::Graphics& g, const QRegion& areas);
  void canPlayhead_Paint(fw::Graphics& g);
  void canPlayheadDetails_Paint(fw::Graphics& g);

  // Pointer.
  bool canWaveform_MouseDown(int x, int y);
  void canWaveform_MouseDrag(int x, int y);
  void canWaveform_MouseUp();
  bool canPlayhead_MouseDown(int x, int y);
  void canPlayhead_MouseDrag(int x, int y);
  void canPlayhead_MouseUp();
  bool canWaveformDetails_MouseDown(int x, int y);
  void canWaveformDetails_MouseDrag(int x, int y);
  void canWaveformDetails_MouseUp();
  bool canWaveformDetails_MouseWheel(int deltaX, int deltaY);
  bool canPlayheadDetails_MouseDown(int x, int y);
  void canPlayheadDetails_MouseDrag(int x, int y);
  void canPlayheadDetails_MouseUp();

  // Scroll bar and zoom.
  void scrWave_ValueChanged();
  void sliderZoom_Changed(int value);
  void doScrollDetails(int delta);

  // Playheads and seeking.
  void movePlayhead(double x);
  void setPlayhead(double t);
  void setPlayheadDetails(int x);
  void updatePlayheadDetails(bool follow);
  void moveWavetoHead(const QString& where);
  void updateScrollDetails();
  // Both views repainted (a loop change, new pictures).
  void paintLoops();

  // The window's state the views read and write.
  int intLastHead = 0;
  int intLastHeadDetails = 0;
  bool boolDragDetails = false;
  bool boolUpdatingScroll = false;
  bool boolQuick = false;
  bool boolForceRepaint = false;
  detailSelection::Selection selection;  // intQuickIn, intQuickOut
  // The time labels' text while a track is loaded (the host shows it).
  std::function<void(const QString&)> showTime;

  // The scaled pictures (for the tests and the benchmark).
  const wavePainter::ScaledPicture& overviewPicture() const { return mOverviewPicture; }
  const wavePainter::ScaledPicture& detailPicture() const { return mDetailPicture; }

 private:
  bool gateClosed() const;
  double playTime() const;
  double detailOffset(double t) const;

  Controls c;
  wavePainter::ScaledPicture mOverviewPicture;
  wavePainter::ScaledPicture mDetailPicture;
};
