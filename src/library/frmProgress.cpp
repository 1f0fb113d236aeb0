#include "library/frmProgress.h"

#include "app/general.h"
#include "library/menuState.h"
#include "library/progressHost.h"
#include "platform/framework/EventLoopGone.h"

#include <utility>

namespace {
constexpr qint64 kFrameMs = 16;
}  // namespace

frmProgress::frmProgress() {
  setFrame(Frame::Sheet);
  setTitle(QStringLiteral("Importing Tracks"));
  setBounds(Left(), Top(), 378, 85);
  setResizeable(false);
  mLabel2.setText(QStringLiteral("Saving playlist"));
  mLabel2.setBounds(20, 17, 338, 21);
  mProgressBar1.setBounds(20, 43, 338, 22);
  mSinceYield.start();
}

void frmProgress::ShowWithin(fw::Window& parent) {
  mPendingParent = &parent;
  mSinceOpen.start();
  mSinceYield.restart();
}

bool frmProgress::showWhenDue() {
  if (mPendingParent == nullptr) {
    return true;
  }
  if (mSinceOpen.elapsed() < kShowAfterMs) {
    return false;
  }
  fw::Window& parent = *std::exchange(mPendingParent, nullptr);
  fw::Window::ShowWithin(parent);
  return true;
}

void frmProgress::hideSheet() {
  mPendingParent = nullptr;
  Hide();
}

void frmProgress::Event_Open() {
  mLabel2.setText(general::strProgressMessage);
  general::disableMenus();
}

void frmProgress::Event_Close() {
  general::enableMenus();
  general::intQuietSave = false;
}

void frmProgress::setMaximum(int maximum) {
  mMaximum = maximum;
  mValue = 0;
  mProgressBar1.setMaximum(maximum);
  mProgressBar1.setValue(0);
  showWhenDue();
}

void frmProgress::step(int value) {
  mValue = value;
  if (fw::eventLoopGone()) return;  // nothing shows, and the loop must not run
  // The bar takes the value only once per frame: it repaints on the spot for
  // every value, hundreds of times in a long list. The last value of a run
  // reaches it at the latest when the sheet is read (ProgressBar1) or
  // through the next step after a frame.
  if (mSinceYield.elapsed() >= kFrameMs && showWhenDue()) {
    mSinceYield.restart();
    showValue();
    progressHost::yieldOnce();
  }
}

void frmProgress::showValue() {
  if (mValue <= mMaximum && mProgressBar1.Value() != mValue) {
    mProgressBar1.setValue(mValue);
  }
}

ProgressSheetGuard::ProgressSheetGuard(const QString& message, bool quiet) {
  // Once the display has gone the work runs to its end with no sheet.
  if (quiet || fw::eventLoopGone()) {
    return;
  }
  fw::Window* parent = progressHost::current().sheetParent();
  if (parent == nullptr) {
    return;  // no window to show it in
  }
  mCommand.emplace();
  general::strProgressMessage = message;
  frmProgress::instance().ShowWithin(*parent);
  mActive = true;
}

ProgressSheetGuard::~ProgressSheetGuard() { close(); }

void ProgressSheetGuard::close() {
  if (mActive) {
    mActive = false;
    if (frmProgress* sheet = frmProgress::existing()) {
      sheet->Close();
    }
  }
  mCommand.reset();
}

void ProgressSheetGuard::hideAndKeep() {
  if (frmProgress* sheet = frmProgress::existing(); mActive && sheet) {
    sheet->hideSheet();
  }
  mActive = false;
}

void ProgressSheetGuard::setMaximum(int maximum) {
  if (frmProgress* sheet = frmProgress::existing(); mActive && sheet) {
    sheet->setMaximum(maximum);
  }
}

void ProgressSheetGuard::step(int value) {
  if (frmProgress* sheet = frmProgress::existing(); mActive && sheet) {
    sheet->step(value);
  }
}
