#include "windows/frmUpdateComplete.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/general.h"

frmUpdateComplete* frmUpdateComplete::instance() {
  static frmUpdateComplete* window = new frmUpdateComplete();
  return window;
}

frmUpdateComplete::frmUpdateComplete() {
  mWindow = new QDialog(nullptr, Qt::Sheet);
  mWindow->resize(450, 180);
  auto* label = new QLabel(QStringLiteral("Your library has been updated."), mWindow);
  label->setGeometry(20, 20, 410, 40);
  mErrors = new QPlainTextEdit(mWindow);
  mErrors->setReadOnly(true);
  mErrors->setGeometry(20, 70, 410, 260);
  auto* quit = new QPushButton(QStringLiteral("OK"), mWindow);
  quit->setGeometry(350, 140, 80, 28);
  QObject::connect(quit, &QPushButton::clicked, mWindow, [this] {
    Hide();
    QCoreApplication::quit();
  });
}

void frmUpdateComplete::ShowWithin(QWidget* parent) {
  if (parent && mWindow->parentWidget() != parent) {
    mWindow->setParent(parent, mWindow->windowFlags());
  }
  mWindow->setWindowModality(Qt::WindowModal);
  if (!general::strUpdateErrors.isEmpty()) {
    mErrors->setPlainText(
        QStringLiteral("The following errors were encountered whilst updating the library:\n\n") +
        general::strUpdateErrors);
    mErrors->show();
    mWindow->resize(450, 400);
  } else {
    mErrors->clear();
    mErrors->hide();
    mWindow->resize(450, 180);
  }
  mWindow->show();
}

bool frmUpdateComplete::Visible() const { return mWindow && mWindow->isVisible(); }

QString frmUpdateComplete::ErrorText() const { return mErrors->toPlainText(); }

void frmUpdateComplete::Hide() { mWindow->hide(); }
