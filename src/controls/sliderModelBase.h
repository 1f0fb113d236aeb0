#pragma once
// What the horizontal and the vertical slider's models share: the host hooks, the
// control's size and the handle's, the small-handle and progress-fill switches, the
// press and focus flags, and the releases, which only end the press and repaint the
// handle. Where the handle stands and how a value maps onto the track stay with
// horizSliderModel and vertSliderModel (the vertical one counts from the top). UI
// thread only.
#include "controls/handleTravel.h"

#include <cstdint>
#include <functional>

class sliderModelBase {
 public:
  using Integer = std::int64_t;

  // Raised synchronously at the end of every handle placement; the host reads value().
  std::function<void()> Changed;
  // The handle moved along the track or it must repaint (the control moves its canvas).
  std::function<void()> handleMoved;
  // The whole control must repaint (the progress fill follows the handle).
  std::function<void()> controlRepaint;

  bool SmallHandle() const { return mSmallHandle; }
  void setSmallHandle(bool v) { mSmallHandle = v; }
  bool FillProgress() const { return mFillProgress; }
  void setFillProgress(bool v) { mFillProgress = v; }

  // Geometry in points. The control keeps width/height current; the model owns the
  // handle's size and its place along the track.
  Integer width;
  Integer height;
  Integer handleSize = 19;

  bool boolMouseDown = false;
  bool boolFocus = false;

  void MouseUp() { release(); }
  bool canHandle_MouseDown() {
    boolMouseDown = true;
    return true;
  }
  void canHandle_MouseUp() { release(); }
  void canHandle_GotFocus() { boolFocus = true; }
  void canHandle_LostFocus() { boolFocus = false; }

 protected:
  sliderModelBase(Integer initialWidth, Integer initialHeight)
      : width(initialWidth), height(initialHeight) {}

  // The handle's leading edge for a press at pos along the track: the handle centred
  // on the pointer.
  Integer centredOn(Integer pos) const {
    return handleTravel::trunc(static_cast<double>(pos) - static_cast<double>(handleSize) / 2.0);
  }
  // Tells the control that the handle stands somewhere new; the fill follows it.
  void handlePlaced() {
    if (handleMoved) {
      handleMoved();
    }
    if (mFillProgress && controlRepaint) {
      controlRepaint();
    }
  }

  bool mSmallHandle = false;
  bool mFillProgress = false;

 private:
  void release() {
    boolMouseDown = false;
    if (handleMoved) {
      handleMoved();
    }
  }
};
