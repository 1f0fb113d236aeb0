#pragma once

#include "controls/flatButtonText.h"
#include "platform/framework/widgets/PopupArrow.h"

#include <QPoint>

#include <memory>

// The dropdown button: the flat push button drawn as a popup button, its
// caption at the left cut short with "…" where it does not fit, and a small
// arrow pointing down at its right edge (drawn normally while the pointer is
// over the button, dimmed otherwise). It holds no menu: its host answers
// Click by showing its own menu at menuPosition() and then sets Caption.
// Press, release, repeat, latch and Space-key handling are the flat button's.
//
// Setting Caption empties the cache of rendered looks and repaints, also for
// the same text; every other setter keeps the cached looks, as on the flat
// button.
// GUI thread only.
class customDropdown : public flatButtonText {
 public:
  explicit customDropdown(fw::Window& host);
  explicit customDropdown(fw::Control& host);
  ~customDropdown() override;

  void setCaption(const QString& v) override;

  // Where the host's menu opens: the screen point of the button's bottom-left
  // corner, so the menu's top-left corner meets the button's bottom edge.
  QPoint menuPosition() const { return ToScreen(0, Height()); }

  fw::PopupArrow& PopupArrow1() { return *mPopupArrow1; }

  void MouseEnter() override;
  void MouseExit() override;
  void Event_Resized() override;

 protected:
  void drawCaption(fw::Graphics& bg, int W, int H, int s) override;

 private:
  void construct();
  std::unique_ptr<fw::PopupArrow> mPopupArrow1;
};
