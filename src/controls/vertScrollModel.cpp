/*
 * Keeps a scroll bar's value and its handle's place in step, whichever of the two changes first. A
 * value set from outside goes through checkBounds and a whole-number percentage to positionHandle;
 * a drag or press goes the other way, from positionHandle through calculateValue into setValue.
 * boolInternal is the one-shot flag that breaks this circle: the next setValue stores its value
 * without moving the handle. Each setValue also shows the bar and restarts the hide timer, whose
 * ticks then fade it out.
 */
#include "controls/vertScrollModel.h"

#include "controls/handleTravel.h"

#include <cmath>

namespace {
constexpr int kWaitMs = 500;
constexpr int kFadeStepMs = 40;
constexpr int kFadeSteps = 10;
constexpr handleTravel::Integer kMinHandle = 30;
}  // namespace

void vertScrollModel::setValue(Integer v) {
  mvalue = v;
  checkBounds();
  // checkBounds may call setValue again to clamp, and that inner call uses up the flag. With a
  // maximum of 100, setValue(150) stores 100 in the inner call, then finds the flag clear here and
  // places the handle for 100.
  if (boolInternal) {
    boolInternal = false;
  } else {
    setPositionFromValue();
  }
  showTheBar();
}

void vertScrollModel::setMax(Integer v) {
  mmax = v;
  setHandleWidth();
  showTheBar();
}

void vertScrollModel::setTransparency(Integer v) {
  mtransparency = v < 0 ? 0 : (v > 100 ? 100 : v);
}

void vertScrollModel::showTheBar() {
  showBar = true;
  intFade = 0;
  if (startHideTimer) {
    startHideTimer(kWaitMs);
  }
  if (handleMoved) {
    handleMoved();
  }
}

void vertScrollModel::setHandleWidth() {
  if (mmax <= mmin) {
    handleVisible = false;
    if (handleMoved) {
      handleMoved();
    }
    return;
  }
  handleVisible = true;
  // The handle's share of the bar is the visible share of the content. An empty or
  // negative content height (or bar height) has no share to show: the minimum length.
  Integer h = kMinHandle;
  if (mcontentHeight > 0 && height > 0) {
    const double ratio = static_cast<double>(mcontentHeight) / static_cast<double>(height);
    // Equals the bar's height squared over the content height: 300 over content of 600 gives 150,
    // while content of 6000 gives 15, raised to 30.
    h = handleTravel::trunc(std::floor(static_cast<double>(height) / ratio));
    if (h < kMinHandle) {
      h = kMinHandle;
    }
  }
  handleHeight = h;
  if (handleMoved) {
    handleMoved();
  }
}

void vertScrollModel::setPositionFromValue() {
  const Integer pct = handleTravel::percentOfRange(mvalue - mmin, mmax - mmin);
  positionHandle(handleTravel::positionFromPercent(travel(), pct), false);
}

void vertScrollModel::positionHandle(Integer newTop, bool recalculate) {
  if (newTop < 1) {
    boolInternal = true;
    setValue(mmin);
    newTop = 1;
    // The value is already mmin, so it is not worked out again from the place.
    recalculate = false;
  }
  // Applied after the lower clamp, so it wins for a handle taller than the bar less one.
  if (newTop > height - handleHeight) {
    newTop = height - handleHeight;
  }
  handleTop = newTop;
  if (handleMoved) {
    handleMoved();
  }
  if (recalculate) {
    calculateValue();
  }
  if (Changed) {
    Changed();
  }
}

void vertScrollModel::calculateValue() {
  // A handle that fills the bar has no travel: it stands at its top place, which
  // reads as the top end of the range (percentOfTravel gives 0 there).
  const Integer pct = handleTravel::percentOfTravel(handleTop, travel());
  boolInternal = true;
  setValue(handleTravel::valueFromPercent(mmax - mmin, pct, mmin));
  checkBounds();
}

void vertScrollModel::checkBounds() {
  if (mmax < mmin) {
    mmin = mmax;
  }
  if (mvalue < mmin) {
    boolInternal = true;
    setValue(mmin);
  }
  if (mmax < mvalue) {
    boolInternal = true;
    setValue(mmax);
  }
}

bool vertScrollModel::canHandle_MouseDown(Integer y) {
  boolMouseDown = true;
  XOffset = y;
  return true;
}

void vertScrollModel::canHandle_MouseDrag(Integer y) {
  // y counts from the handle's own top, which moves with the drag. With handleTop 40 and a grab at
  // 5, a pointer at 12 gives 47.
  positionHandle(y + handleTop - XOffset, true);
}

void vertScrollModel::canHandle_MouseUp() {
  boolMouseDown = false;
  XOffset = -1;
  if (handleMoved) {
    handleMoved();
  }
}

void vertScrollModel::trackPress(Integer y) {
  // An XOffset of -1 means nothing was grabbed, so the handle is centred on the press: y 100 with
  // a handle of 30 gives a top of 85.
  if (XOffset != -1) {
    positionHandle(y - XOffset, true);
  } else {
    positionHandle(
        handleTravel::trunc(static_cast<double>(y) - static_cast<double>(handleHeight) / 2.0),
        true);
  }
}

bool vertScrollModel::MouseDown(Integer y) {
  boolMouseDown = true;
  trackPress(y);
  return true;
}

void vertScrollModel::MouseDrag(Integer y) { trackPress(y); }

void vertScrollModel::MouseUp() {
  boolMouseDown = false;
  XOffset = -1;
  if (handleMoved) {
    handleMoved();
  }
}

void vertScrollModel::MouseEnter() {
  boolMouseOver = true;
  showBar = true;
  intFade = 0;
  if (stopHideTimer) {
    stopHideTimer();
  }
  if (controlRepaint) {
    controlRepaint();
  }
}

void vertScrollModel::MouseExit() {
  boolMouseOver = false;
  intFade = 0;
  if (startHideTimer) {
    startHideTimer(kWaitMs);
  }
  if (handleMoved) {
    handleMoved();
  }
}

bool vertScrollModel::canHandle_KeyDown(int code) {
  if (!boolFocus) {
    return false;
  }
  if (code == 28 || code == 30) {  // left, up
    setValue(value() - 1);
    return true;
  }
  if (code == 29 || code == 31) {  // right, down
    setValue(value() + 1);
    return true;
  }
  return false;
}

void vertScrollModel::tmrHideBar_Action() {
  // The first tick comes after 500 ms and the rest every 40 ms; ten raise intFade to 10 and the
  // eleventh hides the bar, about 900 ms after it was last shown.
  if (intFade == kFadeSteps) {
    if (stopHideTimer) {
      stopHideTimer();
    }
    showBar = false;
  } else {
    if (setHideTimerPeriod) {
      setHideTimerPeriod(kFadeStepMs);
    }
    intFade += 1;
  }
  if (handleMoved) {
    handleMoved();
  }
}

handleTravel::Integer vertScrollModel::handleTransparency() const {
  if (!boolMouseOver && !boolMouseDown && !showBar) {
    return 100;
  }
  const Integer t = mtransparency;
  // Moves from the set transparency towards 100: from 40, step 5 gives 40 + 60 / 10 * 5 = 70.
  return t +
         handleTravel::trunc(static_cast<double>(100 - t) / 10.0 * static_cast<double>(intFade));
}

void vertScrollModel::Open() {
  checkBounds();
  setPositionFromValue();
  setHandleWidth();
}
