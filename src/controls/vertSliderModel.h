#pragma once
// Interaction state of the vertical slider, apart from its painting. The value counts
// from the top: the stored mvalue runs from min (handle at the top) to max (bottom),
// and value() reads max − mvalue. customVertSlider owns one. UI thread only.
#include <cstdint>
#include <functional>

class vertSliderModel {
public:
  using Integer = std::int64_t;

  // Raised synchronously at the end of every handle placement; the host reads value().
  std::function<void()> Changed;
  // The handle's Top changed or it must repaint.
  std::function<void()> handleMoved;
  // The whole control must repaint (the progress fill follows the handle).
  std::function<void()> controlRepaint;

  Integer value() const { return mmax - mvalue; }
  void setValue(Integer v);
  Integer min() const { return mmin; }
  void setMin(Integer v) { mmin = v; }
  Integer max() const { return mmax; }
  void setMax(Integer v) { mmax = v; }
  bool SmallHandle() const { return mSmallHandle; }
  void setSmallHandle(bool v) { mSmallHandle = v; }
  bool FillProgress() const { return mFillProgress; }
  void setFillProgress(bool v) { mFillProgress = v; }

  Integer width = 17;
  Integer height = 300;
  Integer handleTop = 14;
  Integer handleSize = 19;

  bool boolMouseDown = false;
  bool boolFocus = false;

  bool MouseDown(Integer y);
  void MouseDrag(Integer y);
  void MouseUp();
  bool canHandle_MouseDown();
  void canHandle_MouseDrag(Integer y);
  void canHandle_MouseUp();
  bool canHandle_KeyDown(int code);
  void canHandle_GotFocus() { boolFocus = true; }
  void canHandle_LostFocus() { boolFocus = false; }
  void Open();

private:
  Integer travel() const { return height - handleSize - 1; }
  void positionHandle(Integer pos, bool byUser);
  void calculateValue();
  void setPositionFromValue();
  void checkBounds();

  Integer mvalue = 0;
  Integer mmin = 0;
  Integer mmax = 100;
  bool mSmallHandle = false;
  bool mFillProgress = false;
};
