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
  QString text;                    // the message, or the dialog's prompt
  QStringList buttons;             // message boxes; empty = one "OK"
  QString filter;                  // file dialogs, Qt filter syntax ("Playlists (*.cvpp)")
  QString defaultName;             // save dialogs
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
// (-1 when dismissed).
int MessageBox(const QString& title, const QString& text, const QStringList& buttons,
               QWidget* parent = nullptr);
// File dialogs: a Nil FolderItem when cancelled.
FolderItem showOpenFileDialog(const QString& filter = QString(), const QString& title = QString());
FolderItem showSaveFileDialog(const QString& filter, const QString& defaultName,
                              const QString& title = QString());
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
