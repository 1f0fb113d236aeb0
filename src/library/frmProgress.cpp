#include "library/frmProgress.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include "app/general.h"
#include "library/progressHost.h"
#include "mainwindow/menuState.h"

namespace {
frmProgress* gInstance = nullptr;
constexpr qint64 kFrameMs = 16;
}  // namespace

frmProgress* frmProgress::instance() {
  if (!gInstance) {
    gInstance = new frmProgress();
  }
  return gInstance;
}

bool frmProgress::exists() { return gInstance != nullptr; }

frmProgress::frmProgress() {
  mWindow = new QDialog(nullptr, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowMinimizeButtonHint);
  mWindow->setWindowTitle(QStringLiteral("Importing Tracks"));
  mWindow->setFixedSize(378, 85);
  mLabel = new QLabel(QStringLiteral("Saving playlist"), mWindow);
  mLabel->setGeometry(20, 17, 338, 21);
  mBar = new QProgressBar(mWindow);
  mBar->setGeometry(20, 43, 338, 22);
  mBar->setTextVisible(false);
  // A maximum of 0 would make Qt animate a busy bar; keep it plainly empty.
  mBar->setMaximum(1);
  mBar->setMinimum(0);
  mBar->setValue(0);
  mSinceYield.start();
}

frmProgress::~frmProgress() { delete mWindow; }

void frmProgress::ShowWithin(QWidget* parent) {
  if (parent && mWindow->parentWidget() != parent) {
    mWindow->setParent(parent, mWindow->windowFlags());
  }
  mWindow->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  if (!mOpen) {
    mOpen = true;
    Event_Open();
  }
  mWindow->show();
  mSinceYield.restart();
}

void frmProgress::Event_Open() {
  mLabel->setText(general::strProgressMessage);
  general::disableMenus();
}

void frmProgress::Event_Close() {
  general::enableMenus();
  general::intQuietSave = false;
}

void frmProgress::Close() {
  if (mOpen) {
    mOpen = false;
    Event_Close();
  }
  if (gInstance == this) {
    gInstance = nullptr;
  }
  delete this;
}

void frmProgress::Hide() { mWindow->hide(); }

bool frmProgress::Visible() const { return mWindow->isVisible(); }

void frmProgress::setMaximum(int maximum) {
  mMaximum = maximum;
  mValue = 0;
  mBar->setMaximum(maximum > 0 ? maximum : 1);
  mBar->setValue(0);
  mBar->repaint();
}

void frmProgress::step(int value) {
  mValue = value;
  // The bar takes the value only once per frame: QProgressBar repaints on
  // the spot for every value that moves it by a pixel, hundreds of times in
  // a long list. The last value of a run reaches it at the latest when the
  // sheet is read (barValue) or through the next step after a frame.
  if (mSinceYield.elapsed() >= kFrameMs) {
    mSinceYield.restart();
    showValue();
    progressHost::yieldOnce();
  }
}

void frmProgress::showValue() const {
  if (mValue <= mMaximum && mBar->value() != mValue) {
    mBar->setValue(mValue);
  }
}

ProgressSheetGuard::ProgressSheetGuard(const QString& message, bool quiet) {
  if (quiet) {
    return;
  }
  general::strProgressMessage = message;
  frmProgress::instance()->ShowWithin(progressHost::mainWindowWidget());
  mActive = true;
}

ProgressSheetGuard::~ProgressSheetGuard() { close(); }

void ProgressSheetGuard::close() {
  if (mActive) {
    mActive = false;
    if (frmProgress::exists()) {
      frmProgress::instance()->Close();
    }
  }
}

void ProgressSheetGuard::hideAndKeep() {
  if (mActive && frmProgress::exists()) {
    frmProgress::instance()->Hide();
  }
  mActive = false;
}

void ProgressSheetGuard::setMaximum(int maximum) {
  if (mActive && frmProgress::exists()) {
    frmProgress::instance()->setMaximum(maximum);
  }
}

void ProgressSheetGuard::step(int value) {
  if (mActive && frmProgress::exists()) {
    frmProgress::instance()->step(value);
  }
}
