#pragma once

#include "platform/framework/DialogGateway.h"

#include <QString>

// Where the file dialogs of the gateway start. GUI thread only.
namespace fw::dialogFolders {

// The folder a file dialog of this request starts in: the one the last dialog
// for the same kind of file (the same dialog kind and filter) ended in; the
// first time the desktop's music folder (XDG_MUSIC_DIR), else home.
QString startFolder(const DialogRequest& request);
// Notes the folder of `chosen`, the answer to `request` (a folder selection's
// answer is the folder itself).
void rememberFolder(const DialogRequest& request, const QString& chosen);
// Forgets every folder noted (tests).
void forgetFolders();

}  // namespace fw::dialogFolders
