#pragma once

#include <functional>
#include <optional>

// One running copy of the program per data folder and per library. The data
// folder (which holds the preferences) is held from before anything in it is
// read, the library folder they name from before anything in it is read, both
// for the program's life. A later start on the same folders brings the running
// copy's main window to the front and ends with status 0; when it cannot reach
// it, it says that the library is in use and ends with status 1. GUI thread.
namespace runningCopy {

// The data folder held (made when missing): nullopt, go on starting; else the
// status this start ends with (the running copy was asked, or told about).
// bringToFront is what this copy does when a later start asks for it.
std::optional<int> claimDataFolder(std::function<void()> bringToFront);

// The library folder (general::fileLibrary) held; a start whose library
// another copy holds ends here, as above, before anything in it is read.
void claimLibrary();

// The text shown when the running copy cannot be reached.
inline constexpr const char* kInUse = "This library is in use by another copy of Cantavo 2.";

}  // namespace runningCopy
