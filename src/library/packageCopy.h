#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// File walks over playlist packages that may come from elsewhere.
namespace packageCopy {

// Copies the folder source with everything in it to destination, which must
// not exist yet. Only folders and regular files are copied: symbolic links
// are never followed or copied (a package cannot bring in files from outside
// itself), and nothing else (a FIFO, a device, a socket) is ever opened; the
// paths of what was left out, relative to source, go to skipped (may be
// null). Returns 0 on success, else the framework's file error code of the
// first failure (101 not found, 102 access denied, 105 invalid name, 1
// other); what was copied so far stays. `going`, when given, is asked before each
// file: once it answers false the copy ends there with kStopped.
inline constexpr int kStopped = -1;
int copyFolder(const QString& source, const QString& destination, QStringList* skipped = nullptr,
               const std::function<bool()>& going = {});

// The same into destination, a folder the caller has just made.
int copyFolderInto(const QString& source, const QString& destination,
                   QStringList* skipped = nullptr, const std::function<bool()>& going = {});

// Copies one regular file onto destination (replacing it, never writing through
// a link there); the same codes, and no partial copy stays after a failure.
// A source that is a symbolic link or no regular file is refused (105).
// writeError (may be null) gets the system's error number of a failed
// creation or write of the copy (ENOSPC for a full disk), else 0. `going`, when given, is
// asked between pieces of a few megabytes (it may let the event loop run): once it answers
// false the copy goes and the result is kStopped.
int copyFile(const QString& source, const QString& destination, int* writeError = nullptr,
             const std::function<bool()>& going = {});

// Puts the complete folder `incoming` in the place of `target` (both in one
// folder). What stands at target (a link as a link) is renamed to `aside` first
// (a free name beside it; empty when nothing stands at target), and back should
// incoming not take its place. Before the first rename, everything written into
// incoming is on the disk (each file in it flushed, then each folder, never the
// whole file system); once incoming has the name, so is the name (the folder
// holding both flushed). Only then may the caller remove `aside`: after
// a power loss target holds the old folder whole or the new one whole.
//   done: in place, `aside` may go.
//   placedUnflushed: in place, but the name could not be flushed: keep `aside`.
//   asideFailed: what stands at target could not be moved; nothing changed.
//   notPlaced: incoming could not be flushed or moved; what stood at target is
//     back there. incoming stays in both failures (the caller removes it).
// `going`, when given, is asked between two files flushed (it may let the event loop
// run): false gives the placing up, as notPlaced, nothing renamed.
enum class Placed { done, placedUnflushed, asideFailed, notPlaced };
Placed placeFolder(const QString& incoming, const QString& target, const QString& aside,
                   const std::function<bool()>& going = {});

// True when path is a regular file itself (not a link to one).
bool isRegularFile(const QString& path);

// Test seam: called with each source file just before it is copied.
void setCopyObserverForTest(std::function<void(const QString& sourceFile)> observer);

}  // namespace packageCopy
