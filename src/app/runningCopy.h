#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/framework/FolderItem.h"

// One running copy of the program per data folder and per library. The data
// folder (which holds the preferences) is held from before anything in it is
// read, for the program's life; the library folder from before anything in it
// is read, for as long as it is the library in use. A later start on the same folders brings the
// running copy's main window to the front and ends with status 0; when it cannot reach it, it says
// that the library is in use and ends with status 1. GUI thread.
namespace runningCopy {

// The data folder held (made when missing): nullopt, go on starting; else the
// status this start ends with (the running copy was asked, or told about).
// bringToFront is what this copy does when a later start asks for it.
std::optional<int> claimDataFolder(std::function<void()> bringToFront);

// The library folder (general::fileLibrary) held, made first when it is
// missing; a start whose library another copy holds ends here, as above,
// before anything in it is read.
void claimLibrary();

// The library moved at run time: the lock moves to `library` (an existing
// folder) and the folder used before is let go. False, the lock staying where
// it was, when another copy holds `library`: the caller must not use it.
bool moveLibrary(const fw::FolderItem& library);

// The library folder this copy holds (its canonical path), or empty.
QString heldLibrary();

// The text shown when the running copy cannot be reached.
inline constexpr const char* kInUse = "This library is in use by another copy of Cantavo 2.";

}  // namespace runningCopy
