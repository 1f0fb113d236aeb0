#include "app/general.h"

#include "platform/framework/Appearance.h"

#include "platform/framework/Dictionary.h"
#include "platform/framework/Picture.h"

namespace general {

namespace {
const QColor kBlack(0, 0, 0);
}

std::shared_ptr<fw::XmlDocument> currentPlaylist;
std::shared_ptr<fw::Dictionary> currentPlaylistDic;
fw::FolderItem currentPlaylistFile;
QString currentPlaylistItem;
bool boolDirty = false;
bool intQuietSave = false;
QString strProgressMessage = QStringLiteral("Saving playlist...");
std::shared_ptr<fw::Dictionary> clipboardPlaylist;
QString strLastCopy;
QString lastEditedItem;

QString strCurrentPlayID;
QString strCurrentPlaylistID;
QString strLoadingPlaylistID;
int64_t intCurrentPlay = 0;
double intCurrentTime = 0.0;
double intCurrentPlayPosition = 0.0;
bool boolPlaying = false;
bool boolPopulating = false;
bool boolDrag = false;
bool boolRandom = false;
int64_t intRepeat = 0;
std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> accesstoken;
std::shared_ptr<fw::Picture> picCurrentWave;
std::shared_ptr<fw::Picture> picCurrentDetails;
fw::FolderItem fileCurrent;
int64_t waveCount = 0;
int64_t intLastWidth = 0;
int64_t intBuffer = 1500;
int64_t intQuality = 0;
std::array<int64_t, 5> intQualityList = {0, 0, 0, 0, 0};
int64_t intMaxCountdown = 3;
int64_t currentMovieWidth = 0;
int64_t currentMovieHeight = 0;
QString strButtonHold;

QStringList arrayMarkerLabels;
QStringList arrayMarkerLocs;
std::vector<std::shared_ptr<labelMarker>> arrayMarkers;
std::array<QColor, 5> loopFill = {kBlack, kBlack, kBlack, kBlack, kBlack};
std::array<QColor, 5> loopBorder = {kBlack, kBlack, kBlack, kBlack, kBlack};

fw::FolderItem fileLibrary;
QString strLibraryBookmark;
std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> libaccesstoken;
bool boolLibUpdate = false;
bool boolLibCopy = true;
QString strUpdateErrors;
bool boolFirstRun = false;
int64_t intLastClickedLib = -1;

bool& boolIsDarkMode = fw::gAppearance.dark;
int64_t& intActiveTheme = fw::gAppearance.theme;
int64_t& intFocus = fw::gAppearance.focus;
bool& boolThemeSet = fw::gAppearance.themeSet;
bool boolHasFocus = false;
QColor libListboxColor(0xE4, 0xE8, 0xED);
bool boolInit = false;
bool boolIntroWindow = false;
bool boolManualShow = false;
bool boolShowIntro = true;

int64_t keyPlay = 0, keyForward = 0, keyBackward = 0, keyPrev = 0, keyNext = 0, keySemiPlus = 0,
        keySemiMin = 0, keyCentPlus = 0, keyCentMin = 0, keyTempoPlus = 0, keyTempoMin = 0,
        keyPlayStart = 0;
int64_t keyNudgeForward = 0, keyNudgeBackward = 0, keyRepeat = 0, keyShuffle = 0, keyZoomIn = 0,
        keyZoomOut = 0;
int64_t keyMarker = 0, keyMarkerNext = 0, keyMarkerPrev = 0, keySelForward = 0, keySelBackward = 0,
        keyCountdown = 0, keyCountdownTrack = 0, keyCountdownPlay = 0;
QStringList arrayKeys = QStringList(256, QString());
int64_t intLastSetKey = 0;

bool boolConfirmLibDel = true;
bool boolConfirmListDel = false;
bool boolUseRemote = false;
bool boolMediaKeys = true;
bool boolExternalLib = false;
QString strLibLocation;
QString strLibBookmark;
QString strVersion;
bool boolAppStore = false;

std::vector<std::array<QString, 2>> arrayEQPresets;

std::vector<fw::FolderItem> arrayImport;
QString importError;
QString strLastImport;
int64_t intTotalImport = 0;
int64_t intCurrentImport = 0;
fw::FolderItem fileImportOldPlaylist;
QString strSearchString;
QString strLastSearch;
int64_t intSearchThread = 0;
QStringList arraySearchResults;
bool boolCancelling = false;
int64_t intExportProgress = 0;

}  // namespace general
