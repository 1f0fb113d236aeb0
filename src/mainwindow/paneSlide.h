#pragma once
// The pane slide animation as a model driven by the timer tick: each tick of `tmrAnimate`
// steps the sidebar holder and the splitter 50 points towards their targets and lays the
// window out again, until both stand at their targets or the run is forced to stop. The
// window holds one and applies the panes after each tick; the model does the arithmetic.
// Nothing in the program starts a run yet.
#include <QStringList>

namespace paneSlide {

inline constexpr int step = 50;
// A run is forced to end on the tick that takes its counter past this.
inline constexpr int maxTicks = 100;

// The window state a tick reads and moves.
struct Panes {
  int width = 0;       // the window's
  int intKeepBar = 0;  // where each layout pass places the splitter from
  int settingsHolderLeft = 0;
  int txtBarLeft = 0;
  bool settingsScrollerVisible = true;
};

struct Tick {
  int layoutPasses = 0;  // how often the tick laid the window out (`doResizing`)
  QStringList debugLines;
};

class Animation {
 public:
  int intLibraryTarget = 550;
  int intSettingsTarget = 0;
  int intKeepLibrary = 550;
  int intAnimateCount = 0;
  bool boolAnimationComplete = true;
  bool timerOn = false;  // `tmrAnimate` firing repeatedly

  // Target the splitter at `intKeepLibrary` from the right edge, as far as the layout's
  // limits allow, and start the timer with a fresh count.
  void toggleLibrary(int width);
  // Target the splitter where it stands; starts nothing.
  void toggleSettings(int txtBarLeft) { intLibraryTarget = txtBarLeft; }
  // One step (`tmrAnimate_Action`).
  Tick tmrAnimate_Action(Panes& panes);
};

// One step of `from` towards `to`.
int stepTowards(int from, int to);

}  // namespace paneSlide
