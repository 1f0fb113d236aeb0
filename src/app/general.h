#pragma once

// The module `general`: the process-wide state that the windows, the player
// and the playlist storage share, and the module's routines. Properties are
// plain namespace variables with their initial values in place before main()
// runs; there are no accessors and no change notifications.
//
// Thread contract: GUI thread only (cooperative fw::Thread runs included,
// which only give way at yield points, so no assignment is seen half done).

#include "platform/framework/FolderItem.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace fw {
class Dictionary;
class Picture;
class XmlDocument;
}  // namespace fw
namespace securityScopedBookmarks {
class CFURLSecurityAccess;
}
class labelMarker;

namespace general {

using QualityList = std::array<int64_t, 5>;
using LoopColours = std::array<QColor, 5>;
// Equaliser presets: rows of {name, ten values joined by ","}; rows 0 … 17
// the built-in presets, the user's after them.
using EQPresetRows = std::vector<std::array<QString, 2>>;

// The shared state, one X(type, name, initial value) per variable: the one
// list that declares them (here), defines them with their initial values
// (general.cpp) and sets them back (resetState). A new variable is one row.
// Shortcut keys are character codes, 0 for none.
// clang-format off
#define CANTAVO_GENERAL_STATE(X) \
  /* Open playlist */ \
  X(std::shared_ptr<fw::XmlDocument>, currentPlaylist, {}) \
  X(std::shared_ptr<fw::Dictionary>, currentPlaylistDic, {}) \
  X(fw::FolderItem, currentPlaylistFile, {}) \
  X(QString, currentPlaylistItem, {}) \
  X(bool, boolDirty, false) \
  X(bool, intQuietSave, false) /* a Boolean despite its prefix */ \
  X(QString, strProgressMessage, QStringLiteral("Saving playlist...")) \
  X(std::shared_ptr<fw::Dictionary>, clipboardPlaylist, {}) \
  X(QString, strLastCopy, {}) \
  X(QString, lastEditedItem, {}) \
  /* Loaded track and playback */ \
  X(QString, strCurrentPlayID, {}) \
  X(QString, strCurrentPlaylistID, {}) \
  X(QString, strLoadingPlaylistID, {}) \
  X(int64_t, intCurrentPlay, 0) \
  X(double, intCurrentTime, 0.0) \
  X(double, intCurrentPlayPosition, 0.0) \
  X(bool, boolPlaying, false) \
  X(bool, boolPopulating, false) \
  X(bool, boolDrag, false) \
  X(bool, boolRandom, false) \
  X(int64_t, intRepeat, 0) \
  X(std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess>, accesstoken, {}) \
  X(std::shared_ptr<fw::Picture>, picCurrentWave, {}) \
  X(std::shared_ptr<fw::Picture>, picCurrentDetails, {}) \
  X(fw::FolderItem, fileCurrent, {}) \
  X(int64_t, waveCount, 0) \
  X(int64_t, intLastWidth, 0) \
  X(int64_t, intBuffer, 1500) \
  X(int64_t, intQuality, 0) \
  X(QualityList, intQualityList, {0, 0, 0, 0, 0}) \
  X(int64_t, intMaxCountdown, 3) \
  X(int64_t, currentMovieWidth, 0) \
  X(int64_t, currentMovieHeight, 0) \
  X(QString, strButtonHold, {}) \
  /* Markers and loops */ \
  X(QStringList, arrayMarkerLabels, {}) \
  X(QStringList, arrayMarkerLocs, {}) \
  X(std::vector<std::shared_ptr<labelMarker>>, arrayMarkers, {}) \
  X(LoopColours, loopFill, {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)}) \
  X(LoopColours, loopBorder, {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)}) \
  /* Library */ \
  X(fw::FolderItem, fileLibrary, {}) \
  X(QString, strLibraryBookmark, {}) \
  X(std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess>, libaccesstoken, {}) \
  X(bool, boolLibUpdate, false) \
  X(bool, boolLibCopy, true) \
  X(QString, strUpdateErrors, {}) \
  X(bool, boolFirstRun, false) \
  X(int64_t, intLastClickedLib, -1) \
  /* Focus and windows (the appearance is the framework's: below) */ \
  X(bool, boolHasFocus, false) \
  X(QColor, libListboxColor, QColor(0xE4, 0xE8, 0xED)) \
  X(bool, boolInit, false) \
  X(bool, boolIntroWindow, false) \
  X(bool, boolManualShow, false) \
  X(bool, boolShowIntro, true) \
  /* Shortcut keys: character codes, 0 for none. */ \
  X(int64_t, keyPlay, 0) \
  X(int64_t, keyForward, 0) \
  X(int64_t, keyBackward, 0) \
  X(int64_t, keyPrev, 0) \
  X(int64_t, keyNext, 0) \
  X(int64_t, keySemiPlus, 0) \
  X(int64_t, keySemiMin, 0) \
  X(int64_t, keyCentPlus, 0) \
  X(int64_t, keyCentMin, 0) \
  X(int64_t, keyTempoPlus, 0) \
  X(int64_t, keyTempoMin, 0) \
  X(int64_t, keyPlayStart, 0) \
  X(int64_t, keyNudgeForward, 0) \
  X(int64_t, keyNudgeBackward, 0) \
  X(int64_t, keyRepeat, 0) \
  X(int64_t, keyShuffle, 0) \
  X(int64_t, keyZoomIn, 0) \
  X(int64_t, keyZoomOut, 0) \
  X(int64_t, keyMarker, 0) \
  X(int64_t, keyMarkerNext, 0) \
  X(int64_t, keyMarkerPrev, 0) \
  X(int64_t, keySelForward, 0) \
  X(int64_t, keySelBackward, 0) \
  X(int64_t, keyCountdown, 0) \
  X(int64_t, keyCountdownTrack, 0) \
  X(int64_t, keyCountdownPlay, 0) \
  X(QStringList, arrayKeys, QStringList(256, QString())) /* 256 entries, one per character code */ \
  X(int64_t, intLastSetKey, 0) \
  /* Switches */ \
  X(bool, boolConfirmLibDel, true) \
  X(bool, boolConfirmListDel, false) \
  X(bool, boolUseRemote, false) \
  X(bool, boolMediaKeys, true) \
  X(bool, boolExternalLib, false) \
  X(QString, strLibLocation, {}) \
  X(QString, strLibBookmark, {}) \
  X(QString, strVersion, {}) \
  X(bool, boolAppStore, false) \
  /* Equaliser presets */ \
  X(EQPresetRows, arrayEQPresets, {}) \
  /* Import, export and search */ \
  X(std::vector<fw::FolderItem>, arrayImport, {}) \
  X(QString, importError, {}) \
  X(QString, strLastImport, {}) \
  X(int64_t, intTotalImport, 0) \
  X(int64_t, intCurrentImport, 0) \
  X(fw::FolderItem, fileImportOldPlaylist, {}) \
  X(QString, strSearchString, {}) \
  X(QString, strLastSearch, {}) \
  X(int64_t, intSearchThread, 0) \
  X(QStringList, arraySearchResults, {}) \
  X(bool, boolCancelling, false) \
  X(int64_t, intExportProgress, 0)
// clang-format on

#define CANTAVO_GENERAL_DECLARE(type, name, ...) extern type name;
CANTAVO_GENERAL_STATE(CANTAVO_GENERAL_DECLARE)
#undef CANTAVO_GENERAL_DECLARE

// Each variable's initial value, as the list gives it: initial::name().
namespace initial {
#define CANTAVO_GENERAL_INITIAL(type, name, ...) \
  inline type name() { return __VA_ARGS__; }
CANTAVO_GENERAL_STATE(CANTAVO_GENERAL_INITIAL)
#undef CANTAVO_GENERAL_INITIAL
}  // namespace initial

// The framework's appearance (fw::gAppearance), which the custom controls
// draw in, under the shared state's names.
extern bool& boolIsDarkMode;
extern int64_t& intActiveTheme;
extern int64_t& intFocus;
extern bool& boolThemeSet;

// Every variable of the list back to its initial value, the framework's
// appearance too. Run once before main; test fixtures call it to start from
// the state of a fresh process.
void resetState();

// Routines used at start-up (each in the file of its area).
void checkCreateFolders();  // library/dataFolders.cpp
void copyLibrary();         // library/dataFolders.cpp
void loadPrefs();           // app/generalPrefs.cpp
void upgradePrefs();        // app/generalPrefs.cpp
void populateEQPrefs();     // app/generalEQPresets.cpp

}  // namespace general
