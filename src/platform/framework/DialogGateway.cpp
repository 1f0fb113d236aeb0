#include "platform/framework/DialogGateway.h"

#include "platform/framework/Thread.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace fw {

namespace {

DialogGateway::Responder& responder() {
  static DialogGateway::Responder r;
  return r;
}

int gOpenDialogs = 0;  // real dialogs whose modal loop runs

// Counts a real dialog while its modal loop runs.
struct OpenDialog {
  OpenDialog() { ++gOpenDialogs; }
  ~OpenDialog() { --gOpenDialogs; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;
};

QWidget* defaultParent(QWidget* parent) {
  return parent != nullptr ? parent : QApplication::activeWindow();
}

DialogAnswer showReal(const DialogRequest& request) {
  const OpenDialog open;
  DialogAnswer answer;
  switch (request.kind) {
    case DialogRequest::Kind::Message: {
      QMessageBox box(defaultParent(request.parent));
      if (request.parent != nullptr) box.setWindowModality(Qt::WindowModal);
      box.setWindowTitle(request.title);
      box.setText(request.text);
      const QStringList buttons =
          request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
      QList<QAbstractButton*> made;
      for (const QString& caption : buttons) {
        made << box.addButton(caption,
                              made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
      }
      box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
      box.exec();
      answer.button = static_cast<int>(made.indexOf(box.clickedButton()));
      break;
    }
    case DialogRequest::Kind::OpenFile:
      if (request.multipleSelection) {
        answer.paths = QFileDialog::getOpenFileNames(defaultParent(request.parent), request.title,
                                                     QString(), request.filter);
        answer.path = answer.paths.value(0);
      } else {
        answer.path = QFileDialog::getOpenFileName(defaultParent(request.parent), request.title,
                                                   QString(), request.filter);
      }
      break;
    case DialogRequest::Kind::SaveFile:
      answer.path = QFileDialog::getSaveFileName(defaultParent(request.parent), request.title,
                                                 request.defaultName, request.filter);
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

bool DialogGateway::dialogOpen() { return gOpenDialogs > 0; }

void DialogGateway::dismissOpenDialogs() {
  // Innermost first; a dismissed dialog hides at once, so the next modal one
  // comes up as the active modal widget.
  for (int guard = 0; guard < 64; ++guard) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      break;
    }
    dialog->reject();
  }
}

void MessageBox(const QString& text) {
  DialogRequest request;
  request.text = text;
  DialogGateway::ask(request);
}

int MessageBox(const QString& title, const QString& text, const QStringList& buttons,
               QWidget* parent) {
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

FolderItem showSaveFileDialog(const QString& filter, const QString& defaultName,
                              const QString& title) {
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

QString fileTypeFilter(const std::vector<FileType>& types) {
  QStringList entries;
  for (const FileType& type : types) {
    if (type.Name == QLatin1String("special/any")) {
      entries << QStringLiteral("All Files (*)");
      continue;
    }
    QStringList patterns;
    for (const QString& extension : type.Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << QStringLiteral("*.") + extension.trimmed();
    }
    entries << QStringLiteral("%1 (%2)").arg(
        type.Name, patterns.isEmpty() ? QStringLiteral("*") : patterns.join(QLatin1Char(' ')));
  }
  return entries.join(QStringLiteral(";;"));
}

FolderItem showOpenFileDialog(const std::vector<FileType>& types, const QString& title) {
  return showOpenFileDialog(fileTypeFilter(types), title);
}

std::vector<FolderItem> showOpenFilesDialog(const std::vector<FileType>& types,
                                            const QString& title) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::OpenFile;
  request.filter = fileTypeFilter(types);
  request.title = title;
  request.multipleSelection = true;
  const DialogAnswer answer = DialogGateway::ask(request);
  const QStringList paths =
      answer.paths.isEmpty() && !answer.path.isEmpty() ? QStringList{answer.path} : answer.paths;
  std::vector<FolderItem> items;
  for (const QString& path : paths) {
    if (!path.isEmpty()) items.emplace_back(path);
  }
  return items;
}

}  // namespace fw
