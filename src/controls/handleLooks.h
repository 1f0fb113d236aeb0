#pragma once
// The two looks of a slider's or scroll bar's handle: a rounded shape filled with a
// two-colour gradient, a one-pixel outline in the border colour and transparent around
// it, rendered at the display's density and kept in the control's look cache under "n"
// (normal) and "h" (pressed).
//
// The cache key holds density, theme, focus and letter but neither colours nor size,
// while hosts push new colours at every palette change and the scroll bar's handle
// changes length with its content. A handleLooks therefore remembers what its cached
// looks were rendered from and empties the control's cache when any of it changes, so
// a paint always shows the colours last assigned at the canvas's current size.
// GUI thread only.
#include "controls/drawingKit.h"

#include <QColor>

namespace fw {
class Graphics;
}

class handleLooks {
 public:
  struct Colours {
    QColor gradientStart, gradientEnd, gradientHighlightStart, gradientHighlightEnd, handleBorder;
    bool operator==(const Colours&) const = default;
  };

  // Draws the pressed look (pressed) or the normal look into g, scaled to it. arc is
  // the corner arc in points (the canvas's height on the sliders, the bar's width less
  // two on the scroll bar); vertical runs the gradient top to bottom, else left to right.
  void paint(fw::Graphics& g, drawingKit& kit, const Colours& colours, bool pressed, int arc,
             bool vertical);

 private:
  struct Source {
    Colours colours;
    int width = -1, height = -1, arc = -1;
    bool operator==(const Source&) const = default;
  };
  Source mRendered;
};
