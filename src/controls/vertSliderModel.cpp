/*
 * Turns slider values into handle places and back, on a stored value that runs opposite to the
 * public one. setValue stores, clamps and then places the handle; a drag places the handle first,
 * and calculateValue reads the value from handleTop. Clamping writes mvalue directly, so neither
 * path loops back into the other.
 */
#include "controls/vertSliderModel.h"

#include "controls/handleTravel.h"

void vertSliderModel::setValue(Integer v) {
  // With a maximum of 100, setValue(30) stores 70 and value() reads 30 again.
  mvalue = mmax - v;
  checkBounds();
  setPositionFromValue();
}

void vertSliderModel::checkBounds() {
  if (mvalue < mmin) {
    mvalue = mmin;
  }
  if (mvalue > mmax) {
    mvalue = mmax;
  }
}

void vertSliderModel::setPositionFromValue() {
  const Integer pct = handleTravel::percentOfRange(mvalue - mmin, mmax - mmin);
  positionHandle(handleTravel::positionFromPercent(travel(), pct), false);
}

void vertSliderModel::calculateValue() {
  const Integer pct = handleTravel::percentOfTravel(handleTop, travel());
  mvalue = handleTravel::valueFromPercent(mmax - mmin, pct, mmin);
  checkBounds();
}

void vertSliderModel::positionHandle(Integer pos, bool byUser) {
  if (pos < 1) {
    mvalue = mmin;
    byUser = false;
    pos = 1;
  }
  if (pos > height - handleSize) {
    pos = height - handleSize;
  }
  handleTop = pos;
  handlePlaced();
  if (byUser) {
    calculateValue();
  }
  if (Changed) {
    Changed();
  }
}

bool vertSliderModel::MouseDown(Integer y) {
  boolMouseDown = true;
  MouseDrag(y);
  return true;
}

void vertSliderModel::MouseDrag(Integer y) { positionHandle(centredOn(y), true); }

void vertSliderModel::canHandle_MouseDrag(Integer y) {
  positionHandle(centredOn(y + handleTop), true);
}

bool vertSliderModel::canHandle_KeyDown(int code) {
  if (!boolFocus) {
    return false;
  }
  if (code == 28 || code == 30) {  // left, up: the value grows towards the top
    setValue(value() + 1);
    return true;
  }
  if (code == 29 || code == 31) {  // right, down
    setValue(value() - 1);
    return true;
  }
  return false;
}

void vertSliderModel::Open() {
  if (mSmallHandle) {
    // Must come before the placing, since travel() depends on it: a height of 300 then leaves 284.
    handleSize = 15;
  }
  checkBounds();
  setPositionFromValue();
}
