#include "platform/framework/DialogGateway.h"

#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogFolders.h"
#include "platform/framework/EventLoopGone.h"
#include "platform/framework/ModalReturn.h"
#include "platform/framework/Thread.h"
#include "platform/system/SystemLog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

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

// The folder a file dialog of this kind of file last ended in: the open and
// save dialogs of one filter, and the folder selection, each keep their own.
QHash<QString, QString>& lastFolders() {
  static QHash<QString, QString> folders;
  return folders;
}

QString kindOfFile(const DialogRequest& request) {
  return QString::number(static_cast<int>(request.kind)) + QLatin1Char(':') + request.filter;
}

// The desktop's music folder (XDG_MUSIC_DIR), else the home folder.
QString musicFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  return !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath();
}

// `path` ending in "." + `suffix` (letter case ignored), given it when it lacks it.
QString withSuffix(const QString& path, const QString& suffix) {
  if (path.isEmpty() || suffix.isEmpty()) return path;
  const QString ending = QLatin1Char('.') + suffix;
  return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}

// The save dialog of a request with a suffix: the name is given the suffix
// when it lacks it, and an existing item of that name (a package is a folder)
// is the target, replaced after a question, where Qt's own dialog would go
// into a folder. A folder typed without the suffix is gone into.
class SuffixSaveDialog : public QFileDialog {
 public:
  SuffixSaveDialog(QWidget* parent, const DialogRequest& request, const QString& folder)
      : QFileDialog(parent, request.title, folder, request.filter), mSuffix(request.suffix) {
    // Only this dialog's own accept takes a folder as the target.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(mSuffix);
    if (!request.defaultName.isEmpty()) selectFile(request.defaultName);
  }
  QString chosen() const { return mChosen; }

 protected:
  void accept() override {
    const QString typed = selectedFiles().value(0);
    const QFileInfo typedInfo(typed);
    const QString ending = QLatin1Char('.') + mSuffix;
    if (typed.isEmpty() || (typedInfo.isDir() && !typed.endsWith(ending, Qt::CaseInsensitive))) {
      QFileDialog::accept();  // nothing typed, or a folder to go into
      return;
    }
    const QString target = withSuffix(typed, mSuffix);
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink()) {
      const QMessageBox::StandardButton answer = QMessageBox::warning(
          this, windowTitle(),
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      if (answer != QMessageBox::Yes) return;
    }
    mChosen = target;
    QDialog::accept();
  }

 private:
  QString mSuffix;
  QString mChosen;
};

// A message box whose Escape key and close box press the safe button that the
// request names, whatever the order of the buttons; without one they dismiss
// the box unanswered (-1). Qt's own choice (the one button of the reject role,
// none when two have it) would press whichever button happens to stand there.
class GatewayBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  void setSafeButton(QAbstractButton* button) {
    mSafe = button;
    setEscapeButton(button);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (mSafe == nullptr && event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (mSafe == nullptr) {
      QDialog::closeEvent(event);  // rejects: no button
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  QAbstractButton* mSafe = nullptr;
};

// The screen's room for a box over `parent` (the primary screen's without one).
QRect roomFor(const QWidget* parent) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Whether `text` in a message box would stand taller than half the screen: a box as
// tall as a long list has its buttons below the screen, and one past the window
// system's largest is never painted.
bool tooTall(const QString& text, const QFont& font, const QRect& room) {
  const QFontMetrics metrics(font);
  const int width = std::max(200, std::min(480, room.width() / 2));
  const int limit = room.height() / 2;
  int height = 0;
  for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    const int advance = metrics.horizontalAdvance(line.toString());
    height += metrics.lineSpacing() * std::max(1, (advance + width - 1) / width);
    if (height > limit) return true;
  }
  return false;
}

// A message too long for a box of its own height: its text scrolls in a view that fits
// the screen, the buttons below it always in reach. Answers as GatewayBox does: the
// button clicked, Escape and the close box the safe one, or none.
class ScrollingMessage : public QDialog {
 public:
  ScrollingMessage(QWidget* parent, const DialogRequest& request, const QStringList& buttons,
                   const QRect& room)
      : QDialog(parent) {
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("messageText"));
    text->setReadOnly(true);
    text->setPlainText(request.text);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text, 1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    const bool hasDefault = request.defaultButton >= 0 && request.defaultButton < buttons.size();
    for (const QString& caption : buttons) {
      auto* button = new QPushButton(caption, this);
      button->setAutoDefault(false);
      const int index = static_cast<int>(mButtons.size());
      connect(button, &QPushButton::clicked, this, [this, index] {
        mChosen = index;
        accept();
      });
      row->addWidget(button);
      mButtons << button;
    }
    layout->addLayout(row);
    if (hasDefault) {
      mButtons.at(request.defaultButton)->setDefault(true);
      mButtons.at(request.defaultButton)->setFocus();
    }
    if (request.cancelButton >= 0 && request.cancelButton < mButtons.size()) {
      mSafe = request.cancelButton;
    } else if (mButtons.size() == 1) {
      mSafe = 0;  // a notice: Escape acknowledges it
    }
    resize(std::min(560, room.width() * 9 / 10), room.height() * 2 / 3);
  }
  int chosen() const { return mChosen; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Cancel)) {
      answerSafely();
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (mChosen < 0 && mSafe >= 0) mChosen = mSafe;
    QDialog::closeEvent(event);
  }

 private:
  void answerSafely() {
    mChosen = mSafe;
    if (mSafe >= 0) {
      accept();
    } else {
      reject();
    }
  }
  QList<QPushButton*> mButtons;
  int mChosen = -1;
  int mSafe = -1;
};

DialogAnswer showReal(const DialogRequest& request) {
  const OpenDialog open;
  DialogAnswer answer;
  switch (request.kind) {
    case DialogRequest::Kind::Message: {
      QWidget* parent = defaultParent(request.parent);
      const QRect room = roomFor(parent);
      if (tooTall(request.text, QApplication::font("QMessageBox"), room)) {
        const QStringList buttons =
            request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
        ScrollingMessage box(parent, request, buttons, room);
        if (request.parent != nullptr) box.setWindowModality(Qt::WindowModal);
        box.exec();
        answer.button = box.chosen();
        break;
      }
      GatewayBox box(parent);
      if (request.parent != nullptr) box.setWindowModality(Qt::WindowModal);
      box.setWindowTitle(request.title);
      box.setText(request.text);
      const QStringList buttons =
          request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
      switch (request.icon) {
        case DialogRequest::Icon::None:
          break;
        case DialogRequest::Icon::Stop:
          box.setIcon(QMessageBox::Critical);
          break;
        case DialogRequest::Icon::Question:
          box.setIcon(QMessageBox::Question);
          break;
        case DialogRequest::Icon::Caution:
          box.setIcon(QMessageBox::Warning);
          break;
        case DialogRequest::Icon::Note:
          box.setIcon(QMessageBox::Information);
          break;
      }
      const bool hasDefault = request.defaultButton >= 0 && request.defaultButton < buttons.size();
      QList<QPushButton*> made;
      for (const QString& caption : buttons) {
        // The roles place the buttons only: the first accepts, the others
        // reject; Escape is the safe button's alone (GatewayBox). Qt makes an
        // accepting button the default when none is, and a focused button
        // pressed by Return: a box without a default button has no accepting
        // one, and no button that Return presses.
        const QMessageBox::ButtonRole role =
            !made.isEmpty() ? QMessageBox::RejectRole
                            : (hasDefault ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
        QPushButton* button = box.addButton(caption, role);
        button->setAutoDefault(false);
        made << button;
      }
      if (hasDefault) box.setDefaultButton(made.at(request.defaultButton));
      if (request.cancelButton >= 0 && request.cancelButton < made.size()) {
        box.setSafeButton(made.at(request.cancelButton));
      } else if (made.size() == 1) {
        box.setSafeButton(made.first());  // a notice: Escape acknowledges it
      }
      box.exec();
      answer.button =
          static_cast<int>(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
      break;
    }
    case DialogRequest::Kind::OpenFile:
      if (request.multipleSelection) {
        answer.paths =
            QFileDialog::getOpenFileNames(defaultParent(request.parent), request.title,
                                          dialogFolders::startFolder(request), request.filter);
        answer.path = answer.paths.value(0);
      } else {
        answer.path =
            QFileDialog::getOpenFileName(defaultParent(request.parent), request.title,
                                         dialogFolders::startFolder(request), request.filter);
      }
      break;
    case DialogRequest::Kind::SaveFile: {
      const QString folder = dialogFolders::startFolder(request);
      if (!request.suffix.isEmpty()) {
        SuffixSaveDialog dialog(defaultParent(request.parent), request, folder);
        if (dialog.exec() == QDialog::Accepted) answer.path = dialog.chosen();
        break;
      }
      answer.path = QFileDialog::getSaveFileName(
          defaultParent(request.parent), request.title,
          request.defaultName.isEmpty() ? folder : QDir(folder).filePath(request.defaultName),
          request.filter);
      break;
    }
    case DialogRequest::Kind::SelectFolder:
      answer.path = QFileDialog::getExistingDirectory(defaultParent(request.parent), request.text,
                                                      dialogFolders::startFolder(request));
      break;
  }
  if (request.kind != DialogRequest::Kind::Message && !answer.path.isEmpty()) {
    dialogFolders::rememberFolder(request, answer.path);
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
  DialogAnswer answer;
  if (eventLoopGone()) {
    // No box can show any more: the answer that changes nothing, as its Escape would give
    // (none for a box without a safe button), and no file chosen.
    const qsizetype buttons = request.buttons.isEmpty() ? 1 : request.buttons.size();
    if (request.kind == DialogRequest::Kind::Message) {
      sys::SystemLog::write(QStringLiteral("Not shown, the display has gone: ") + request.text);
      answer.button = request.cancelButton >= 0 && request.cancelButton < buttons
                          ? request.cancelButton
                          : (buttons == 1 ? 0 : -1);
    }
    return answer;
  }
  // The question takes only what the user gives once it shows: input held for the windows
  // behind it is dropped.
  BusyCommand::modalOpens();
  if (responder()) {
    answer = responder()(request);
  } else {
    // On a cooperative thread the dialog's modal loop runs on the GUI stack
    // while the thread waits, so the other threads go on.
    const ModalReturn giveBack;
    Thread::RunOnMainStack([&] { answer = showReal(request); });
  }
  if (request.kind == DialogRequest::Kind::SaveFile) {
    answer.path = withSuffix(answer.path, request.suffix);
  }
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
               QWidget* parent, int defaultButton, int cancelButton) {
  DialogRequest request;
  request.title = title;
  request.text = text;
  request.buttons = buttons;
  request.parent = parent;
  request.defaultButton = defaultButton;
  request.cancelButton = cancelButton;
  return DialogGateway::ask(request).button;
}

namespace {

// The buttons of a style's set, each with its answer code.
std::vector<std::pair<QString, int>> msgBoxButtons(int set) {
  const auto b = [](const char* caption, int code) {
    return std::pair<QString, int>(QString::fromLatin1(caption), code);
  };
  switch (set) {
    case MsgBoxStyle::OKCancel:
      return {b("OK", MsgBoxAnswer::OK), b("Cancel", MsgBoxAnswer::Cancel)};
    case MsgBoxStyle::AbortRetryIgnore:
      return {b("Abort", MsgBoxAnswer::Abort), b("Retry", MsgBoxAnswer::Retry),
              b("Ignore", MsgBoxAnswer::Ignore)};
    case MsgBoxStyle::YesNoCancel:
      return {b("Yes", MsgBoxAnswer::Yes), b("No", MsgBoxAnswer::No),
              b("Cancel", MsgBoxAnswer::Cancel)};
    case MsgBoxStyle::YesNo:
      return {b("Yes", MsgBoxAnswer::Yes), b("No", MsgBoxAnswer::No)};
    case MsgBoxStyle::RetryCancel:
      return {b("Retry", MsgBoxAnswer::Retry), b("Cancel", MsgBoxAnswer::Cancel)};
    default:
      return {b("OK", MsgBoxAnswer::OK)};
  }
}

}  // namespace

DialogRequest msgBoxRequest(const QString& text, int style, const QString& title) {
  DialogRequest request;
  request.title = title;
  request.text = text;
  for (const auto& [caption, code] : msgBoxButtons(style & 15)) request.buttons << caption;
  switch (style & (16 | 32 | 64)) {
    case MsgBoxStyle::Stop:
      request.icon = DialogRequest::Icon::Stop;
      break;
    case MsgBoxStyle::Question:
      request.icon = DialogRequest::Icon::Question;
      break;
    case MsgBoxStyle::Caution:
      request.icon = DialogRequest::Icon::Caution;
      break;
    case MsgBoxStyle::Note:
      request.icon = DialogRequest::Icon::Note;
      break;
    default:
      break;
  }
  const int choice = (style & 768) / 256;  // 0 first, 1 second, 2 third, 3 none
  request.defaultButton = choice < request.buttons.size() ? choice : -1;
  // The answer that changes nothing.
  const auto buttons = msgBoxButtons(style & 15);
  request.cancelButton = 0;
  for (const int safe : {MsgBoxAnswer::Cancel, MsgBoxAnswer::No, MsgBoxAnswer::Abort}) {
    const auto at = std::find_if(buttons.begin(), buttons.end(),
                                 [safe](const auto& button) { return button.second == safe; });
    if (at != buttons.end()) {
      request.cancelButton = static_cast<int>(at - buttons.begin());
      break;
    }
  }
  return request;
}

int MsgBox(const QString& text, int style, const QString& title, QWidget* parent) {
  DialogRequest request = msgBoxRequest(text, style, title);
  request.parent = parent;
  const auto buttons = msgBoxButtons(style & 15);
  int chosen = DialogGateway::ask(request).button;
  // Dismissed without a button: the answer that changes nothing.
  if (chosen < 0 || chosen >= static_cast<int>(buttons.size())) chosen = request.cancelButton;
  return buttons[static_cast<size_t>(chosen)].second;
}

FolderItem showOpenFileDialog(const QString& filter, const QString& title) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::OpenFile;
  request.filter = filter;
  request.title = title;
  return itemFor(DialogGateway::ask(request));
}

FolderItem showSaveFileDialog(const QString& filter, const QString& defaultName,
                              const QString& title, const QString& suffix) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::SaveFile;
  request.filter = filter;
  request.defaultName = defaultName;
  request.title = title;
  request.suffix = suffix;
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

namespace dialogFolders {

QString startFolder(const DialogRequest& request) {
  const QString last = lastFolders().value(kindOfFile(request));
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : musicFolder();
}

void rememberFolder(const DialogRequest& request, const QString& chosen) {
  const QFileInfo info(chosen);
  lastFolders()[kindOfFile(request)] = request.kind == DialogRequest::Kind::SelectFolder
                                           ? info.absoluteFilePath()
                                           : info.absolutePath();
}

void forgetFolders() { lastFolders().clear(); }

}  // namespace dialogFolders

}  // namespace fw
