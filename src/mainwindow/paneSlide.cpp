/*
 * Slides the sidebar holder and the splitter to their targets by one bounded step per timer tick.
 * The holder moves first, then the splitter, and each move ends in a layout pass that places the
 * splitter from intKeepBar again. Panes carries the positions from tick to tick.
 */
#include "mainwindow/paneSlide.h"

#include "mainwindow/paneLayout.h"

#include <cstdlib>

namespace paneSlide {
namespace {

// The splitter's place after `doResizing`: from `intKeepBar`, within the layout's limits.
void doResizing(Panes& panes) {
  panes.txtBarLeft = paneLayout::splitterLimits(
      paneLayout::resizedSplitterLeft(panes.width, panes.intKeepBar), panes.width);
}

}  // namespace

// A gap under one step is closed at once, so the result can't swing around the target: 120 to 0
// gives 70, and 30 to 0 gives 0.
int stepTowards(int from, int to) {
  if (std::abs(to - from) < step) return to;
  return from < to ? from + step : from - step;
}

void Animation::toggleLibrary(int width) {
  // The target gets the same limits as doResizing, which would keep pulling the splitter back from
  // one outside them. At width 1000, 450 is first raised to 550.
  intLibraryTarget = paneLayout::splitterLimits(width - intKeepLibrary, width);
  intAnimateCount = 0;
  timerOn = true;
}

Tick Animation::tmrAnimate_Action(Panes& panes) {
  Tick tick;
  boolAnimationComplete = false;

  if (panes.settingsHolderLeft != intSettingsTarget) {
    panes.settingsHolderLeft = stepTowards(panes.settingsHolderLeft, intSettingsTarget);
    doResizing(panes);
    ++tick.layoutPasses;
  } else {
    panes.settingsScrollerVisible = panes.settingsHolderLeft == 0;
  }

  if (panes.txtBarLeft != intLibraryTarget) {
    panes.txtBarLeft = stepTowards(panes.txtBarLeft, intLibraryTarget);
    // The layout places the splitter from intKeepBar; keep the stepped place there.
    panes.intKeepBar = panes.width - panes.txtBarLeft;
    tick.debugLines << QStringLiteral("Pre = Library target: %1 - Current: %2")
                           .arg(intLibraryTarget)
                           .arg(panes.txtBarLeft);
    doResizing(panes);
    ++tick.layoutPasses;
    tick.debugLines << QStringLiteral("After = Library target: %1 - Current: %2")
                           .arg(intLibraryTarget)
                           .arg(panes.txtBarLeft);
  }

  if (panes.txtBarLeft == intLibraryTarget && panes.settingsHolderLeft == intSettingsTarget) {
    tick.debugLines << QStringLiteral("Animation finished");
    intAnimateCount = 0;
    timerOn = false;
    boolAnimationComplete = true;
  }

  ++intAnimateCount;
  // Ends a run whose target the layout's limits keep out of reach.
  if (intAnimateCount > maxTicks) {
    timerOn = false;
    intAnimateCount = 0;
    boolAnimationComplete = true;
    tick.debugLines << QStringLiteral("Animation force stopped");
  }
  return tick;
}

}  // namespace paneSlide
