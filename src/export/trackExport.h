#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>

// The entry of the track export, which the File menu's hidden "Export as
// M4A..." item calls. GUI thread only.
namespace playerModule {

// Asks for the target file and exports the loaded track into it in the
// export window, shown modally; returns when the window has closed. Does
// nothing while no track is loaded. A target that is the track's own file,
// or that exists and is not a file, is refused with a message and no window.
void exportM4ATrack();

// Whether the export's component is available: always.
bool checkCLI();

// Why `target` cannot take an export of `source`: the refusal's message, or
// empty when it can.
QString exportTargetProblem(const fw::FolderItem& source, const fw::FolderItem& target);

}  // namespace playerModule
