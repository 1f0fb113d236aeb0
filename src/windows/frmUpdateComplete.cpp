/*
 * Builds the restart notice from a constexpr design table, then adapts it to the outcome of the
 * upgrade. The constructor applies the table at full size and wires the button; fill() reads
 * general::strUpdateErrors and sets the list's visibility and the window's height, so the error
 * text must be complete before the notice is shown. The button and a plain close both lead to
 * requestShutdown(), and mEnding tells the close handler which of the two came first.
 */
#include "windows/frmUpdateComplete.h"

#include "app/general.h"
#include "app/shutdown.h"
#include "platform/framework/Design.h"

namespace frmUpdateCompleteDesign {

using namespace fw::design;

struct Design {
  Label Label1;
  Label Label2;
  TextArea textErrors;
  PushButton PushButton1;
};

// Laid out for the notice's full height of 400; with no errors it is 180.
inline constexpr Design kDesign{
    .Label1 = {.place = {"Label1", "", {20, 20, 560, 34}},
               .text = "Library Updated",
               .textSize = 20},
    .Label2 = {.place = {"Label2", "", {20, 66, 634, 68}, kLockLTR},
               .text = "In order to use your new library you must restart Cantavo 2.\n\n"
                       "Click the button below to close Cantavo 2 and then manually restart it in "
                       "the normal way.",
               .multiline = true},
    .textErrors = {.place = {"textErrors", "", {20, 146, 634, 202}, kLockLTR}, .readOnly = true},
    .PushButton1 = {.place = {"PushButton1", "", {491, 363, 163, 20}, kLockRB},
                    .caption = "Close Cantavo 2",
                    .isDefault = true},
};

inline constexpr int kWidth = 674;
inline constexpr int kHeightWithErrors = 400;
inline constexpr int kHeightWithout = 180;

}  // namespace frmUpdateCompleteDesign

frmUpdateComplete::frmUpdateComplete() {
  using namespace frmUpdateCompleteDesign;
  setFrame(Frame::Sheet);
  // The full height is set before the controls are placed, because their positions are measured
  // against it. At 400 the button's top is 37 above the bottom edge; its bottom lock keeps that
  // distance, so at 180 it lands at 143, just below Label2, which ends at 66 + 68 = 134.
  setBounds(Left(), Top(), kWidth, kHeightWithErrors);
  setMinWidth(64);
  setMinHeight(64);
  fw::design::apply(Label1, kDesign.Label1);
  fw::design::apply(Label2, kDesign.Label2);
  fw::design::apply(textErrors, kDesign.textErrors);
  fw::design::apply(PushButton1, kDesign.PushButton1);
  PushButton1.Action = [this] { PushButton1_Action(); };
}

void frmUpdateComplete::fill() {
  using namespace frmUpdateCompleteDesign;
  if (!general::strUpdateErrors.isEmpty()) {
    textErrors.setText(
        QStringLiteral("The following errors were encountered whilst updating the library:\n\n") +
        general::strUpdateErrors);
    textErrors.setVisible(true);
    setHeight(kHeightWithErrors);
  } else {
    textErrors.setVisible(false);
    setHeight(kHeightWithout);
  }
}

void frmUpdateComplete::Event_Open() { fill(); }

void frmUpdateComplete::ShowWithin(fw::Window& parent) {
  fill();
  fw::Window::ShowWithin(parent);
}

void frmUpdateComplete::PushButton1_Action() {
  // Set ahead of Hide(), so that a close event brought on by hiding already finds it true.
  mEnding = true;
  Hide();
  requestShutdown();
}

// The button has already asked for the end: its close must not ask again (a
// second request would close whatever main window comes next).
void frmUpdateComplete::Event_Close() {
  if (!mEnding) {
    requestShutdown();
  }
}
