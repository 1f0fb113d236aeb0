#pragma once

#include <QString>

#include <functional>

namespace fw {

// Paths in the classic colon-separated form of older Mac systems ("Macintosh
// HD:Users:me:Music:song.mp3"), as version-1 playlists store them, mapped to
// native paths. The rules:
//   - The text must be absolute: the volume name, then ":" and the names of
//     the folders and the file. A text without ":" or starting with ":" (a
//     relative path) is refused.
//   - One ":" at the end (a folder) is dropped; any other empty name ("::",
//     the classic step to the parent folder) is refused.
//   - A "/" inside a name is that name's own character; it becomes ":" in the
//     native name (as the Mac's own file system shows it).
//   - A name that would be "." or ".." natively, or holds NUL, is refused.
//   - The volume is looked up (volumeRoot); a volume not found there is the
//     start-up volume, "/".
// A refused path gives empty text.
namespace ClassicPath {

// The folder where a volume of that name is mounted, or empty text.
using VolumeLookup = std::function<QString(const QString& volumeName)>;

QString toNative(const QString& classicPath, const VolumeLookup& volumeRoot);

// The default lookup: the first folder of /Volumes/<name>, /media/$USER/<name>
// and /run/media/$USER/<name> that exists.
QString mountedVolumeRoot(const QString& volumeName);

}  // namespace ClassicPath

}  // namespace fw
