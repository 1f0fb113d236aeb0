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

// Open playlist
extern std::shared_ptr<fw::XmlDocument> currentPlaylist;
extern std::shared_ptr<fw::Dictionary> currentPlaylistDic;
extern fw::FolderItem currentPlaylistFile;
extern QString currentPlaylistItem;
extern bool boolDirty;
extern bool intQuietSave;  // a Boolean despite its prefix
extern QString strProgressMessage;
extern std::shared_ptr<fw::Dictionary> clipboardPlaylist;
extern QString strLastCopy;
extern QString lastEditedItem;

// Loaded track and playback
extern QString strCurrentPlayID;
extern QString strCurrentPlaylistID;
extern QString strLoadingPlaylistID;
extern int64_t intCurrentPlay;
extern double intCurrentTime;
extern double intCurrentPlayPosition;
extern bool boolPlaying;
extern bool boolPopulating;
extern bool boolDrag;
extern bool boolRandom;
extern int64_t intRepeat;
extern std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> accesstoken;
extern std::shared_ptr<fw::Picture> picCurrentWave;
extern std::shared_ptr<fw::Picture> picCurrentDetails;
extern fw::FolderItem fileCurrent;
extern int64_t waveCount;
extern int64_t intLastWidth;
extern int64_t intBuffer;
extern int64_t intQuality;
extern std::array<int64_t, 5> intQualityList;
extern int64_t intMaxCountdown;
extern int64_t currentMovieWidth;
extern int64_t currentMovieHeight;
extern QString strButtonHold;

// Markers and loops
extern QStringList arrayMarkerLabels;
extern QStringList arrayMarkerLocs;
extern std::vector<std::shared_ptr<labelMarker>> arrayMarkers;
extern std::array<QColor, 5> loopFill;
extern std::array<QColor, 5> loopBorder;

// Library
extern fw::FolderItem fileLibrary;
extern QString strLibraryBookmark;
extern std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> libaccesstoken;
extern bool boolLibUpdate;
extern bool boolLibCopy;
extern QString strUpdateErrors;
extern bool boolFirstRun;
extern int64_t intLastClickedLib;

// Appearance, focus and windows. The first four are the framework's
// appearance (fw::gAppearance), which the custom controls draw in.
extern bool& boolIsDarkMode;
extern int64_t& intActiveTheme;
extern int64_t& intFocus;
extern bool& boolThemeSet;
extern bool boolHasFocus;
extern QColor libListboxColor;
extern bool boolInit;
extern bool boolIntroWindow;
extern bool boolManualShow;
extern bool boolShowIntro;

// Shortcut keys: character codes, 0 for none.
extern int64_t keyPlay, keyForward, keyBackward, keyPrev, keyNext, keySemiPlus, keySemiMin,
    keyCentPlus, keyCentMin, keyTempoPlus, keyTempoMin, keyPlayStart;
extern int64_t keyNudgeForward, keyNudgeBackward, keyRepeat, keyShuffle, keyZoomIn, keyZoomOut;
extern int64_t keyMarker, keyMarkerNext, keyMarkerPrev, keySelForward, keySelBackward, keyCountdown,
    keyCountdownTrack, keyCountdownPlay;
extern QStringList arrayKeys;  // 256 entries, one per character code
extern int64_t intLastSetKey;

// Switches
extern bool boolConfirmLibDel;
extern bool boolConfirmListDel;
extern bool boolUseRemote;
extern bool boolMediaKeys;
extern bool boolExternalLib;
extern QString strLibLocation;
extern QString strLibBookmark;
extern QString strVersion;
extern bool boolAppStore;

// Equaliser presets: rows of {name, ten values joined by ","}; rows 0 … 17
// the built-in presets, the user's after them.
extern std::vector<std::array<QString, 2>> arrayEQPresets;

// Import, export and search
extern std::vector<fw::FolderItem> arrayImport;
extern QString importError;
extern QString strLastImport;
extern int64_t intTotalImport;
extern int64_t intCurrentImport;
extern fw::FolderItem fileImportOldPlaylist;
extern QString strSearchString;
extern QString strLastSearch;
extern int64_t intSearchThread;
extern QStringList arraySearchResults;
extern bool boolCancelling;
extern int64_t intExportProgress;

// Every variable above back to its initial value (the framework's appearance
// too): the one place that holds the initial values, run once before main.
// Test fixtures call it to start from the state of a fresh process. A new
// variable gets its initial value here.
void resetState();

// Routines used at start-up (each in the file of its area).
void checkCreateFolders();  // library/dataFolders.cpp
void copyLibrary();         // library/dataFolders.cpp
void loadPrefs();           // app/generalPrefs.cpp
void upgradePrefs();        // app/generalPrefs.cpp
void populateEQPrefs();     // app/generalEQPresets.cpp

}  // namespace general
