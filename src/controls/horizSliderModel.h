#pragma once
// Interaction state of the horizontal slider, apart from its painting: value and
// bounds, the handle's place on the track, presses, drags and arrow keys, and the
// `Changed` event with its exact count. customHorizSlider owns one and mirrors the
// handle's place onto its canvas through the hooks. UI thread only.
#include <cstdint>
#include <functional>

class horizSliderModel {
public:
  using Integer = std::int64_t;

  // Raised synchronously at the end of every handle placement; the host reads value().
  std::function<void()> Changed;
  // The handle's Left changed or it must repaint (the control moves its canvas).
  std::function<void()> handleMoved;
  // The whole control must repaint (the progress fill follows the handle).
  std::function<void()> controlRepaint;

  Integer value() const { return mvalue; }
  void setValue(Integer v);
  Integer min() const { return mmin; }
  void setMin(Integer v);
  Integer max() const { return mmax; }
  void setMax(Integer v);
  bool SmallHandle() const { return mSmallHandle; }
  void setSmallHandle(bool v) { mSmallHandle = v; }
  bool FillProgress() const { return mFillProgress; }
  void setFillProgress(bool v) { mFillProgress = v; }

  // Geometry in points. The control keeps width/height current; the model owns the
  // handle's Left and size (its Top is the painters' business).
  Integer width = 342;
  Integer height = 17;
  Integer handleLeft = 36;
  Integer handleSize = 19;

  bool boolMouseDown = false;
  bool boolFocus = false;

  // Container events, x in the control's coordinates; the press is always taken.
  bool MouseDown(Integer x);
  void MouseDrag(Integer x);
  void MouseUp();
  // Handle events, x in the handle's coordinates.
  bool canHandle_MouseDown();
  void canHandle_MouseDrag(Integer x);
  void canHandle_MouseUp();
  // Framework key code; true when the key was used.
  bool canHandle_KeyDown(int code);
  void canHandle_GotFocus() { boolFocus = true; }
  void canHandle_LostFocus() { boolFocus = false; }
  void Open();

private:
  Integer travel() const { return width - handleSize - 1; }
  // The bound that the value may not pass: max, or min when the bounds are crossed
  // (the zoom slider's min follows the overview's width and may pass its max).
  Integer upperBound() const { return mmax < mmin ? mmin : mmax; }
  void positionHandle(Integer x, bool recalculate);
  void calculateValue();
  void setPositionFromValue();
  void checkBounds();
  void raiseChanged();

  Integer mvalue = 0;
  Integer mmin = 0;
  Integer mmax = 100;
  bool mSmallHandle = false;
  bool mFillProgress = false;
  bool boolInternal = false;
};
