#include "controls/horizSliderModel.h"

#include "controls/handleTravel.h"

void horizSliderModel::setValue(Integer v) {
  mvalue = v;
  checkBounds();
  if (boolInternal) {
    // The store came from the handle's own position or from a clamp: the handle is
    // where it belongs already.
    boolInternal = false;
    return;
  }
  setPositionFromValue();
}

void horizSliderModel::setMin(Integer v) {
  mmin = v;
  checkBounds();
  setPositionFromValue();
}

void horizSliderModel::setMax(Integer v) {
  mmax = v;
  checkBounds();
  setPositionFromValue();
}

void horizSliderModel::setPositionFromValue() {
  const Integer pct = handleTravel::percentOfRange(mvalue - mmin, upperBound() - mmin);
  positionHandle(handleTravel::positionFromPercent(travel(), pct), false);
}

void horizSliderModel::calculateValue() {
  const Integer pct = handleTravel::percentOfTravel(handleLeft, travel());
  boolInternal = true;
  setValue(handleTravel::valueFromPercent(mmax - mmin, pct, mmin));
  checkBounds();
}

void horizSliderModel::checkBounds() {
  // With crossed bounds both steps would undo each other without end; measuring the
  // upper step against the larger bound pins the value to min instead.
  if (mvalue < mmin) {
    boolInternal = true;
    setValue(mmin);
    setPositionFromValue();
  }
  if (mvalue > upperBound()) {
    boolInternal = true;
    setValue(upperBound());
    setPositionFromValue();
  }
}

void horizSliderModel::positionHandle(Integer x, bool recalculate) {
  if (x < 1) {
    boolInternal = true;
    setValue(mmin);
    recalculate = false;
    x = 1;
  }
  if (x > width - handleSize) {
    x = width - handleSize;
  }
  handleLeft = x;
  handlePlaced();
  if (recalculate) {
    calculateValue();
  }
  raiseChanged();
}

void horizSliderModel::raiseChanged() {
  if (Changed) {
    Changed();
  }
}

bool horizSliderModel::MouseDown(Integer x) {
  boolMouseDown = true;
  positionHandle(centredOn(x), true);
  return true;
}

void horizSliderModel::MouseDrag(Integer x) { positionHandle(centredOn(x), true); }

void horizSliderModel::canHandle_MouseDrag(Integer x) {
  positionHandle(centredOn(handleLeft + x), true);
}

bool horizSliderModel::canHandle_KeyDown(int code) {
  if (!boolFocus) {
    return false;
  }
  Integer step = 0;
  if (code == 28 || code == 31) {  // left, down
    step = -1;
  } else if (code == 29 || code == 30) {  // right, up
    step = 1;
  } else {
    return false;
  }
  setValue(value() + step);
  return true;
}

void horizSliderModel::Open() {
  if (mSmallHandle) {
    handleSize = 15;
  }
  checkBounds();
  setPositionFromValue();
}
