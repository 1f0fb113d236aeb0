#pragma once
// A canvas whose events go to its host: the custom control or window that holds
// it binds each event it handles to one of its own methods (canHandle_Paint,
// canWaveform_MouseDown, …), as the framework binds a child's events to its
// container. An event left unbound behaves as a plain Canvas's. GUI thread only.
#include "platform/framework/Canvas.h"

#include <functional>

class childCanvas : public fw::Canvas {
 public:
  explicit childCanvas(fw::Control& host) : fw::Canvas(host) {}
  explicit childCanvas(fw::Window& host) : fw::Canvas(host) {}

  std::function<void(fw::Graphics&)> onPaint;
  std::function<bool(int x, int y)> onMouseDown;
  std::function<void(int x, int y)> onMouseDrag;
  std::function<void(int x, int y)> onMouseUp;
  std::function<void(int x, int y)> onMouseMove;
  std::function<void()> onMouseEnter;
  std::function<void()> onMouseExit;
  std::function<bool(int x, int y, int deltaX, int deltaY)> onMouseWheel;
  std::function<bool(const QString& key)> onKeyDown;
  std::function<void()> onGotFocus;
  std::function<void()> onLostFocus;

  // Moves or sizes the canvas only when the value differs, so that a paint handler
  // that places its own canvas does not schedule another paint and painting settles.
  void placeLeft(int x) {
    if (Left() != x) setLeft(x);
  }
  void placeTop(int y) {
    if (Top() != y) setTop(y);
  }
  void placeWidth(int w) {
    if (Width() != w) setWidth(w);
  }

  void Paint(fw::Graphics& g, const QRegion&) override {
    if (onPaint) onPaint(g);
  }
  bool MouseDown(int x, int y) override { return onMouseDown ? onMouseDown(x, y) : false; }
  void MouseDrag(int x, int y) override {
    if (onMouseDrag) onMouseDrag(x, y);
  }
  void MouseUp(int x, int y) override {
    if (onMouseUp) onMouseUp(x, y);
  }
  void MouseMove(int x, int y) override {
    if (onMouseMove) onMouseMove(x, y);
  }
  void MouseEnter() override {
    if (onMouseEnter) onMouseEnter();
  }
  void MouseExit() override {
    if (onMouseExit) onMouseExit();
  }
  bool MouseWheel(int x, int y, int deltaX, int deltaY) override {
    return onMouseWheel ? onMouseWheel(x, y, deltaX, deltaY) : false;
  }
  bool KeyDown(const QString& key) override { return onKeyDown ? onKeyDown(key) : false; }
  void GotFocus() override {
    if (onGotFocus) onGotFocus();
  }
  void LostFocus() override {
    if (onLostFocus) onLostFocus();
  }
};

// The framework's character code of a key text (its first character), 0 for none.
inline int keyCode(const QString& key) { return key.isEmpty() ? 0 : key.at(0).unicode(); }
