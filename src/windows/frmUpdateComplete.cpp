#include "windows/frmUpdateComplete.h"

#include "app/general.h"
#include "platform/framework/Application.h"

frmUpdateComplete::frmUpdateComplete() {
  setFrame(Frame::Sheet);
  setBounds(Left(), Top(), 450, 180);
  mLabel.setText(QStringLiteral("Your library has been updated."));
  mLabel.setBounds(20, 20, 410, 40);
  mErrors.setReadOnly(true);
  mErrors.setBounds(20, 70, 410, 260);
  mOK.setCaption(QStringLiteral("OK"));
  mOK.setBounds(350, 140, 80, 28);
  mOK.setDefault(true);
  mOK.Action = [this] {
    Hide();
    if (fw::Application* application = fw::Application::registered()) application->Quit();
  };
}

void frmUpdateComplete::ShowWithin(fw::Window& parent) {
  if (!general::strUpdateErrors.isEmpty()) {
    mErrors.setText(
        QStringLiteral("The following errors were encountered whilst updating the library:\n\n") +
        general::strUpdateErrors);
    mErrors.setVisible(true);
    setBounds(Left(), Top(), 450, 400);
    mOK.setTop(360);
  } else {
    mErrors.setText(QString());
    mErrors.setVisible(false);
    setBounds(Left(), Top(), 450, 180);
    mOK.setTop(140);
  }
  fw::Window::ShowWithin(parent);
}
