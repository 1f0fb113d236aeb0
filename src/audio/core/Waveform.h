#pragma once

#include "platform/framework/FolderItem.h"
#include "platform/framework/Picture.h"

#include <QString>

#include <memory>

namespace sys {
class ChildProcess;
}

// The two waveform pictures of the loaded track and their disk cache in
// "Cantavo 2"/"Cache", keyed by the MD5 of the file's contents and by the
// appearance. GUI thread only; a request runs inside the track load.
namespace Waveform {

// Hex MD5 of the last requested file: the stem of its cache names.
extern QString filestub;
// The last requested file.
extern fw::FolderItem fileWave;
// False after every request; kept for the helper-application path.
extern bool runningThread;
// The waveform helper application's task last launched; kept, never used again.
extern std::shared_ptr<sys::ChildProcess> helperTask;

// The hash of `file`'s contents, made while it was loaded: the next request for that
// file takes it in place of reading the file again.
void setFileHash(const fw::FolderItem& file, const QString& hash);

// Makes (or reads from the cache) both pictures of `file` into
// general::picCurrentWave and general::picCurrentDetails. Renders from
// playerModule::player, which must have just loaded this file. Always leaves
// both pictures set; no error escapes (placeholders on failure).
void waveformHelper(const fw::FolderItem& file);

// The loaded track's pictures drawn again in the appearance now in force
// (general::boolIsDarkMode): from that appearance's cache pair, or rendered;
// both views repaint. Nothing happens without a loaded track.
void appearanceChanged();

// New placeholders: 3000 × 31 and 10000 × 1400, white, 0xC3C3C3 centre line.
std::shared_ptr<fw::Picture> drawEmpty();
std::shared_ptr<fw::Picture> drawEmptyDetails();

}  // namespace Waveform
