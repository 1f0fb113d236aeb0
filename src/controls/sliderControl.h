#pragma once
// What the horizontal and the vertical slider add to handleControl: the small-handle
// and progress-fill switches, the look cache reset, the press on the handle, the
// opening that shrinks a small handle before the model places it, and the painting of
// the track. GUI thread only.
#include "controls/handleControl.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

#include <QRectF>

template <class Model>
class sliderControl : public handleControl<Model> {
  using Base = handleControl<Model>;

 public:
  bool SmallHandle() const { return this->mModel.SmallHandle(); }
  void setSmallHandle(bool v) { this->mModel.setSmallHandle(v); }
  bool FillProgress() const { return this->mModel.FillProgress(); }
  void setFillProgress(bool v) { this->mModel.setFillProgress(v); }

  void Event_Open() override {
    this->syncSize();
    if (this->mModel.SmallHandle()) {
      this->mcanHandle->setWidth(15);
      this->mcanHandle->setHeight(15);
    }
    this->mModel.Open();
  }

 protected:
  using typename Base::Axis;

  sliderControl(fw::Window& host, Axis axis) : Base(host, axis) {}
  sliderControl(fw::Control& host, Axis axis) : Base(host, axis) {}

  // The slider's 19-point handle canvas at (left, top); a press on it starts a drag.
  void createSliderHandle(int left, int top) {
    Base::createHandle(left, top, 19, 19);
    this->mcanHandle->onMouseDown = [this](int, int) { return this->mModel.canHandle_MouseDown(); };
  }

  // Where a slider draws its track and its progress fill, in the pixels of a picture of
  // pw × ph at the given density, for a track of the given thickness.
  struct TrackRects {
    QRectF track;
    QRectF progress;
  };

  // The track is cheap and follows the handle: drawn afresh at every paint, at double
  // density whenever the display is not exactly 1x, then scaled into the control. The
  // track is filled, the progress fill (when switched on) drawn over it in
  // progressColour, and the track outlined last.
  template <class Place>
  void paintTrack(fw::Graphics& g, const QColor& progressColour, Place place) {
    const bool single = this->mKit.ScalingFactor() == 1.0f;
    const int density = single ? 1 : 2;
    const double t = single ? 5 : 10;
    fw::Picture p(g.Width() * density, g.Height() * density);
    const double pw = p.Width();
    const double ph = p.Height();
    const TrackRects r = place(pw, ph, density, t);
    fw::Graphics& pg = p.Graphics();
    pg.setForeColor(this->mfillColor);
    pg.FillRoundRect(r.track.x(), r.track.y(), r.track.width(), r.track.height(), t, t);
    if (this->mModel.FillProgress()) {
      pg.setForeColor(progressColour);
      pg.FillRoundRect(r.progress.x(), r.progress.y(), r.progress.width(), r.progress.height(), t,
                       t);
    }
    pg.setForeColor(this->mborderColor);
    pg.DrawRoundRect(r.track.x(), r.track.y(), r.track.width(), r.track.height(), t, t);
    g.DrawPicture(p, 0, 0, g.Width(), g.Height(), 0, 0, pw, ph);
  }
};
