#pragma once

#include "platform/framework/FolderItem.h"

// The program's own folders: "Cantavo 2" in the application-data folder with
// "Cache", "Temp" and the default library "Library", and the library folder in
// use. GUI thread only.
namespace general {

// <application data>/"Cantavo 2" and its parts (whether they exist or not).
fw::FolderItem appDataFolder();
fw::FolderItem tempFolder();
fw::FolderItem cacheFolder();
fw::FolderItem defaultLibraryFolder();

// Creates the missing data folders and, while general::fileLibrary is Nil,
// sets it to the default library with a fresh bookmark string. Reports
// nothing: a folder that cannot be made stays missing.
void checkCreateFolders();

// Deletes the folder with everything in it: each level's files first, then its
// subfolders, then the folder. 0 on success (nothing there included), else the file
// error code of the first failed delete (with continueOnError, every other item still
// goes). The folder it lies in is opened by its path; below that, everything goes by
// descriptor (fw::removeEntry): links are deleted as files, a folder that is itself a
// link is removed as a link, what a link points to is never touched, and the walk
// never leaves the folder's device. Gives way to the cooperative threads after every
// few dozen items, so a large package does not hold them up.
int DeleteEntireFolder(const fw::FolderItem& folder, bool continueOnError);

// Hooks with no work to do.
void copyLibrary();
void addToPlaylist(const fw::FolderItem& file, bool flag);

}  // namespace general
