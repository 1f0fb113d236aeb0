#include "controls/customDropdown.h"

#include "platform/framework/Graphics.h"

#include <cmath>

customDropdown::customDropdown(fw::Window& host) : flatButtonText(host) { construct(); }
customDropdown::customDropdown(fw::Control& host) : flatButtonText(host) { construct(); }
customDropdown::~customDropdown() = default;

void customDropdown::construct() {
  mPopupArrow1 = std::make_unique<fw::PopupArrow>(static_cast<fw::Control&>(*this));
  mPopupArrow1->setFacing(fw::PopupArrow::Facing::South);
  mPopupArrow1->setMouseTransparent(true);
  mPopupArrow1->setLockLeft(false);
  mPopupArrow1->setLockRight(true);
  mPopupArrow1->setTabIndex(1);
  mPopupArrow1->setEnabled(false);
  setBounds(0, 0, 146, 18);
  Event_Resized();
}

void customDropdown::setCaption(const QString& v) {
  mCaption = v;
  emptyCache();
  requestRepaint();
}

void customDropdown::MouseEnter() {
  mPopupArrow1->setEnabled(true);
  flatButtonText::MouseEnter();
}

void customDropdown::MouseExit() {
  mPopupArrow1->setEnabled(false);
  flatButtonText::MouseExit();
}

void customDropdown::Event_Resized() {
  flatButtonText::Event_Resized();
  // The arrow keeps its size and its distance from the right edge.
  if (mPopupArrow1) mPopupArrow1->setBounds(Width() - 15, 8, 10, 10);
}

// Left-aligned at 8 points, on one line: what does not fit in the button less
// its arrow is cut off with an ellipsis.
void customDropdown::drawCaption(fw::Graphics& bg, int W, int H, int s) {
  if (mCaption.isEmpty()) return;
  const double th = std::trunc(bg.StringHeight(mCaption, 5000));
  bg.DrawString(mCaption, 8.0 * s, H / 2.0 + th / 4.0 + 1, W - 23.0 * s);
}
