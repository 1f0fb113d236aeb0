#include "platform/framework/DialogGateway.h"

#include "platform/framework/Thread.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace fw {

namespace {

DialogGateway::Responder& responder() {
  static DialogGateway::Responder r;
  return r;
}

QWidget* defaultParent(QWidget* parent) { return parent != nullptr ? parent : QApplication::activeWindow(); }

DialogAnswer showReal(const DialogRequest& request) {
  DialogAnswer answer;
  switch (request.kind) {
    case DialogRequest::Kind::Message: {
      QMessageBox box(defaultParent(request.parent));
      if (request.parent != nullptr) box.setWindowModality(Qt::WindowModal);
      box.setWindowTitle(request.title);
      box.setText(request.text);
      const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
      QList<QAbstractButton*> made;
      for (const QString& caption : buttons) {
        made << box.addButton(caption, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
      }
      box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
      box.exec();
      answer.button = static_cast<int>(made.indexOf(box.clickedButton()));
      break;
    }
    case DialogRequest::Kind::OpenFile:
      answer.path = QFileDialog::getOpenFileName(defaultParent(request.parent), request.title, QString(), request.filter);
      break;
    case DialogRequest::Kind::SaveFile:
      answer.path = QFileDialog::getSaveFileName(defaultParent(request.parent), request.title, request.defaultName,
                                                 request.filter);
      break;
    case DialogRequest::Kind::SelectFolder:
      answer.path = QFileDialog::getExistingDirectory(defaultParent(request.parent), request.text);
      break;
  }
  return answer;
}

FolderItem itemFor(const DialogAnswer& answer) {
  return answer.path.isEmpty() ? FolderItem() : FolderItem(answer.path);
}

}  // namespace

void DialogGateway::setResponder(Responder r) { responder() = std::move(r); }

bool DialogGateway::hasResponder() { return static_cast<bool>(responder()); }

DialogAnswer DialogGateway::ask(const DialogRequest& request) {
  if (responder()) {
    return responder()(request);
  }
  // On a cooperative thread the dialog's modal loop runs on the GUI stack
  // while the thread waits, so the other threads go on.
  DialogAnswer answer;
  Thread::RunOnMainStack([&] { answer = showReal(request); });
  return answer;
}

void MessageBox(const QString& text) {
  DialogRequest request;
  request.text = text;
  DialogGateway::ask(request);
}

int MessageBox(const QString& title, const QString& text, const QStringList& buttons, QWidget* parent) {
  DialogRequest request;
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  request.parent = parent;
  return DialogGateway::ask(request).button;
}

FolderItem showOpenFileDialog(const QString& filter, const QString& title) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::OpenFile;
  request.filter = filter;
  request.title = title;
  return itemFor(DialogGateway::ask(request));
}

FolderItem showSaveFileDialog(const QString& filter, const QString& defaultName, const QString& title) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::SaveFile;
  request.filter = filter;
  request.defaultName = defaultName;
  request.title = title;
  return itemFor(DialogGateway::ask(request));
}

FolderItem selectFolder(const QString& prompt) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::SelectFolder;
  request.text = prompt;
  return itemFor(DialogGateway::ask(request));
}

}  // namespace fw
