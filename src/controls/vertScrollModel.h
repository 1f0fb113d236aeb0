#pragma once
// Interaction state of the auto-hiding scroll bar, apart from its painting: value and
// bounds, handle length and place, presses, drags, arrow keys, and the show/fade cycle
// driven by the hide timer. customVertScroll owns one and runs the timer for it through
// the timer hooks; tests fire tmrHideBar_Action() directly. UI thread only.
#include <cstdint>
#include <functional>

class vertScrollModel {
 public:
  using Integer = std::int64_t;

  // Raised synchronously at the end of every handle placement; the host reads value().
  std::function<void()> Changed;
  // The handle's Top, Height or visibility changed, or it must repaint.
  std::function<void()> handleMoved;
  // The whole control must repaint.
  std::function<void()> controlRepaint;
  // Hide timer: run repeatedly with a period (restarting its count), change the period
  // of the running timer, stop it.
  std::function<void(int periodMs)> startHideTimer;
  std::function<void(int periodMs)> setHideTimerPeriod;
  std::function<void()> stopHideTimer;

  Integer value() const { return mvalue; }
  void setValue(Integer v);
  Integer min() const { return mmin; }
  void setMin(Integer v) { mmin = v; }
  Integer max() const { return mmax; }
  void setMax(Integer v);
  Integer contentHeight() const { return mcontentHeight; }
  void setContentHeight(Integer v) { mcontentHeight = v; }
  Integer transparency() const { return mtransparency; }
  void setTransparency(Integer v);

  Integer width = 12;
  Integer height = 300;
  Integer handleTop = 0;
  Integer handleHeight = 12;
  bool handleVisible = true;

  bool boolFocus = false;
  bool boolMouseDown = false;
  bool boolMouseOver = false;
  Integer intFade = 0;
  bool showBar = false;
  Integer XOffset = -1;

  // The transparency (0 opaque … 100 invisible) at which the handle is drawn now.
  Integer handleTransparency() const;

  bool MouseDown(Integer y);
  void MouseDrag(Integer y);
  void MouseUp();
  void MouseEnter();
  void MouseExit();
  bool canHandle_MouseDown(Integer y);
  void canHandle_MouseDrag(Integer y);
  void canHandle_MouseUp();
  bool canHandle_KeyDown(int code);
  void canHandle_GotFocus() { boolFocus = true; }
  void canHandle_LostFocus() { boolFocus = false; }
  void tmrHideBar_Action();
  void Open();

 private:
  Integer travel() const { return height - 1 - handleHeight; }
  void setHandleWidth();
  void setPositionFromValue();
  void positionHandle(Integer newTop, bool recalculate);
  void calculateValue();
  void checkBounds();
  void showTheBar();
  void trackPress(Integer y);

  Integer mvalue = 0;
  Integer mmin = 0;
  Integer mmax = 100;
  Integer mcontentHeight = 0;
  Integer mtransparency = 0;
  bool boolInternal = false;
};
