#pragma once
// A canvas of the main window whose events go to handlers bound by its host (the window binds
// canWaveform_Paint, canWaveform_MouseDown, …). An event left unbound behaves as a plain
// Canvas's. GUI thread only.
#include "platform/framework/Canvas.h"
#include "platform/framework/MenuItem.h"

#include <functional>

class waveCanvas : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;

  std::function<void(fw::Graphics&, const QRegion&)> onPaint;
  std::function<bool(int x, int y)> onMouseDown;
  std::function<void(int x, int y)> onMouseDrag;
  std::function<void(int x, int y)> onMouseUp;
  std::function<bool(int x, int y, int deltaX, int deltaY)> onMouseWheel;
  std::function<bool(fw::MenuItem& base, int x, int y)> onConstructContextualMenu;

  void Paint(fw::Graphics& g, const QRegion& areas) override {
    if (onPaint) onPaint(g, areas);
  }
  bool MouseDown(int x, int y) override { return onMouseDown ? onMouseDown(x, y) : false; }
  void MouseDrag(int x, int y) override {
    if (onMouseDrag) onMouseDrag(x, y);
  }
  void MouseUp(int x, int y) override {
    if (onMouseUp) onMouseUp(x, y);
  }
  bool MouseWheel(int x, int y, int deltaX, int deltaY) override {
    return onMouseWheel ? onMouseWheel(x, y, deltaX, deltaY) : false;
  }
  bool ConstructContextualMenu(fw::MenuItem& base, int x, int y) override {
    return onConstructContextualMenu ? onConstructContextualMenu(base, x, y)
                                     : fw::Canvas::ConstructContextualMenu(base, x, y);
  }
};
