#pragma once

#include "platform/framework/FileType.h"
#include "platform/framework/FolderItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace fw {

// One request to the user: a message box or a file dialog.
struct DialogRequest {
  enum class Kind { Message, OpenFile, SaveFile, SelectFolder };
  Kind kind = Kind::Message;
  QString title;
  QString text;           // the message, or the dialog's prompt
  QStringList buttons;    // message boxes; empty = one "OK"
  int defaultButton = 0;  // message boxes: the button Return presses; -1 none
  // Message boxes: the safe answer, the button that Escape and the window's
  // close box press whatever the order of the buttons. -1 names none: a box of
  // one button then takes that button, a box of several answers -1 (dismissed),
  // which a caller takes as "do nothing".
  int cancelButton = -1;
  enum class Icon { None, Stop, Question, Caution, Note };
  Icon icon = Icon::None;  // message boxes
  QString filter;          // file dialogs, Qt filter syntax ("Playlists (*.cvpp)")
  QString defaultName;     // save dialogs
  // Save dialogs: the suffix ("cvpp", no dot) the chosen name is given when it
  // lacks it, so that the program can read the file back. The item of that
  // name is then the target whatever it is: an existing one, a folder (a
  // package) too, is replaced after a question; a folder typed without the
  // suffix is gone into.
  QString suffix;
  bool multipleSelection = false;  // open dialogs: several files may be chosen
  QWidget* parent = nullptr;       // window-modal over this window (a sheet) when set
};

struct DialogAnswer {
  int button = 0;     // index into the buttons; -1 when dismissed
  QString path;       // file dialogs; empty when cancelled
  QStringList paths;  // an open dialog with multipleSelection: every chosen file,
                      // in order (when empty, `path` alone counts)
};

// Every message box and file dialog of the program goes through here. Tests
// install a responder that answers (and records the texts), so no test ever
// blocks in a modal loop. GUI thread only.
class DialogGateway {
 public:
  using Responder = std::function<DialogAnswer(const DialogRequest&)>;
  // An empty responder restores the real dialogs.
  static void setResponder(Responder responder);
  static bool hasResponder();
  static DialogAnswer ask(const DialogRequest& request);
  // True while a real dialog of ask() is on screen (its modal loop runs).
  static bool dialogOpen();
  // Dismisses every real dialog on screen as if the user had cancelled it
  // (button -1, no path); each ask() returns once its loop unwinds. For an
  // ending program: a shutdown request must not wait for an answer.
  static void dismissOpenDialogs();
};

// A message box with one OK button.
void MessageBox(const QString& text);
// A message box with the given buttons; returns the index of the chosen one
// (-1 when dismissed). Return presses the button `defaultButton` (an index),
// none when it is -1: then only a click or Space on a focused button answers.
// Escape and the close box press `cancelButton`, the answer that changes
// nothing (DialogRequest::cancelButton): a question names it.
int MessageBox(const QString& title, const QString& text, const QStringList& buttons,
               QWidget* parent = nullptr, int defaultButton = 0, int cancelButton = -1);

// Message boxes by style number: the sum of a button set, an icon and a
// default-button choice.
namespace MsgBoxStyle {
// Button sets.
constexpr int OK = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
// Icons.
constexpr int Stop = 16;
constexpr int Question = 32;
constexpr int Caution = 48;
constexpr int Note = 64;
// The button Return presses: the first (0, the default), the second, the
// third, or none.
constexpr int DefaultFirst = 0;
constexpr int DefaultSecond = 256;
constexpr int DefaultThird = 512;
constexpr int NoDefault = 768;
}  // namespace MsgBoxStyle
// The answers: the code of the button chosen.
namespace MsgBoxAnswer {
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace MsgBoxAnswer
// The request a style makes: its buttons (captions "OK", "Cancel", "Abort",
// "Retry", "Ignore", "Yes", "No"), icon, default button and cancel button. A
// default-button choice beyond the set's last button means none. The cancel
// button is the answer that changes nothing: Cancel where the set has it, else
// No, else Abort, else OK.
DialogRequest msgBoxRequest(const QString& text, int style, const QString& title = QString());
// Shows the box of that style (window-modal over `parent` when given) and
// returns the answer's code; Escape, the close box and a box dismissed without
// a button (the ending program) answer the cancel button's code.
int MsgBox(const QString& text, int style = MsgBoxStyle::OK, const QString& title = QString(),
           QWidget* parent = nullptr);
// File dialogs: a Nil FolderItem when cancelled.
FolderItem showOpenFileDialog(const QString& filter = QString(), const QString& title = QString());
FolderItem showSaveFileDialog(const QString& filter, const QString& defaultName,
                              const QString& title = QString(), const QString& suffix = QString());
FolderItem selectFolder(const QString& prompt = QString());

// The dialog filter for these file types: one entry per type ("Name (*.a *.b)"),
// "special/any" as every file. Empty text (every file) for no types.
QString fileTypeFilter(const std::vector<FileType>& types);
// An open dialog restricted to the given file types (every file when none).
FolderItem showOpenFileDialog(const std::vector<FileType>& types, const QString& title = QString());
// An open dialog in which several files can be chosen: the chosen files in the
// dialog's order, none when cancelled.
std::vector<FolderItem> showOpenFilesDialog(const std::vector<FileType>& types = {},
                                            const QString& title = QString());

}  // namespace fw
