// The main window's waveform views: the canvases' handlers (waveformViews), the zoom
// slider and buttons, the playheads the audio core places, and the waveform helper's
// timers.
#include "app/general.h"
#include "mainwindow/frmNewMain.h"
#include "waveform/markerList.h"
#include "waveform/waveGeometry.h"

void frmNewMain::bindWaveformHandlers() {
  waveViews.showTime = [this](const QString& time) {
    labTime.setText(time);
    labTimeShadow.setText(time);
  };
  sliderZoom.Changed = [this] { sliderZoom_Changed(); };
  butZoomIn.Click = [this] { butZoomIn_Click(); };
  butZoomOut.Click = [this] { butZoomOut_Click(); };
  tmrFullscreen.Action = [this] { tmrFullscreen_Action(); };
  tmrScroll.Action = [this] { tmrScroll_Action(); };
  waveHelper.picturesShown = [this] {
    labGenerate.setVisible(false);
    canWaveform.Invalidate();
    canWaveformDetails.Invalidate();
  };
}

double frmNewMain::timeToPosition(double t) const {
  return waveGeometry::timeToX(t, canWaveform.Width(), general::intCurrentTime);
}

double frmNewMain::timeToPositionDetails(double t) const {
  return waveGeometry::timeToX(t, canWaveformDetails.Width(), general::intCurrentTime);
}

// ---- what the audio core shows ---------------------------------------------

void frmNewMain::refreshOverview() { canWaveform.Refresh(); }
void frmNewMain::invalidateOverview() { canWaveform.Invalidate(); }
void frmNewMain::invalidateDetails() { canWaveformDetails.Invalidate(); }
void frmNewMain::setPlayhead(double time) { waveViews.setPlayhead(time); }
void frmNewMain::updatePlayheadDetails(bool follow) { waveViews.updatePlayheadDetails(follow); }
void frmNewMain::clearQuickSelection() { waveViews.selection = {}; }
void frmNewMain::cleanMarkers() { markerList::cleanMarkers(); }
void frmNewMain::populateMarkers() { markerList::populateMarkers(); }

// ---- zoom -------------------------------------------------------------------

// Every change of the slider's value ends here: the buttons, the pane layout's new
// minimum and the user's drag.
void frmNewMain::sliderZoom_Changed() {
  waveViews.sliderZoom_Changed(static_cast<int>(sliderZoom.value()));
}

void frmNewMain::butZoomIn_Click() { sliderZoom.setValue(sliderZoom.max()); }

// The slider raises 0 to its minimum, the overview's width.
void frmNewMain::butZoomOut_Click() { sliderZoom.setValue(0); }

// ---- timers -----------------------------------------------------------------

// Started by a caption tag that placed itself; the tags keep their places.
void frmNewMain::tmrFullscreen_Action() { tmrFullscreen.setRunMode(fw::Timer::RunModes::Off); }

// Nothing starts it.
void frmNewMain::tmrScroll_Action() { tmrScroll.setRunMode(fw::Timer::RunModes::Off); }
