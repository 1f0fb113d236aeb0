#pragma once

#include <QPointer>

class QDialog;
class QPlainTextEdit;
class QWidget;

// The notice that ends the library upgrade: the collected errors, if any,
// and one button that quits the application. (The auxiliary windows complete
// its look.)
class frmUpdateComplete {
 public:
  static frmUpdateComplete* instance();
  // Opens within parent; shows general::strUpdateErrors when not empty.
  void ShowWithin(QWidget* parent);
  bool Visible() const;
  QString ErrorText() const;
  void Hide();

 private:
  frmUpdateComplete();
  QPointer<QDialog> mWindow;
  QPlainTextEdit* mErrors = nullptr;
};
