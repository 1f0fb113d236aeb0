#pragma once

// The module `FileTypes`: the two file types the program registers at start,
// before the application object exists.

#include "platform/framework/FileType.h"

#include <memory>
#include <vector>

namespace FileTypes {

extern std::shared_ptr<fw::FileType> pAny;
extern std::shared_ptr<fw::FileType> pPlaylistFolder;
extern std::vector<std::shared_ptr<fw::FileType>> pAllFileTypes;

// Any file ("special/any"): the main window accepts drops of this type.
std::shared_ptr<fw::FileType> Any();
// The playlist package: a folder with the extension "cvpp".
std::shared_ptr<fw::FileType> PlaylistFolder();
// Makes and registers both types, any-file type first.
void Initialize();

}  // namespace FileTypes
