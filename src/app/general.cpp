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
bool boolDirty;
bool intQuietSave;
QString strProgressMessage;
std::shared_ptr<fw::Dictionary> clipboardPlaylist;
QString strLastCopy;
QString lastEditedItem;

QString strCurrentPlayID;
QString strCurrentPlaylistID;
QString strLoadingPlaylistID;
int64_t intCurrentPlay;
double intCurrentTime;
double intCurrentPlayPosition;
bool boolPlaying;
bool boolPopulating;
bool boolDrag;
bool boolRandom;
int64_t intRepeat;
std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> accesstoken;
std::shared_ptr<fw::Picture> picCurrentWave;
std::shared_ptr<fw::Picture> picCurrentDetails;
fw::FolderItem fileCurrent;
int64_t waveCount;
int64_t intLastWidth;
int64_t intBuffer;
int64_t intQuality;
std::array<int64_t, 5> intQualityList;
int64_t intMaxCountdown;
int64_t currentMovieWidth;
int64_t currentMovieHeight;
QString strButtonHold;

QStringList arrayMarkerLabels;
QStringList arrayMarkerLocs;
std::vector<std::shared_ptr<labelMarker>> arrayMarkers;
std::array<QColor, 5> loopFill;
std::array<QColor, 5> loopBorder;

fw::FolderItem fileLibrary;
QString strLibraryBookmark;
std::shared_ptr<securityScopedBookmarks::CFURLSecurityAccess> libaccesstoken;
bool boolLibUpdate;
bool boolLibCopy;
QString strUpdateErrors;
bool boolFirstRun;
int64_t intLastClickedLib;

bool& boolIsDarkMode = fw::gAppearance.dark;
int64_t& intActiveTheme = fw::gAppearance.theme;
int64_t& intFocus = fw::gAppearance.focus;
bool& boolThemeSet = fw::gAppearance.themeSet;
bool boolHasFocus;
QColor libListboxColor;
bool boolInit;
bool boolIntroWindow;
bool boolManualShow;
bool boolShowIntro;

int64_t keyPlay, keyForward, keyBackward, keyPrev, keyNext, keySemiPlus, keySemiMin, keyCentPlus,
    keyCentMin, keyTempoPlus, keyTempoMin, keyPlayStart;
int64_t keyNudgeForward, keyNudgeBackward, keyRepeat, keyShuffle, keyZoomIn, keyZoomOut;
int64_t keyMarker, keyMarkerNext, keyMarkerPrev, keySelForward, keySelBackward, keyCountdown,
    keyCountdownTrack, keyCountdownPlay;
QStringList arrayKeys;
int64_t intLastSetKey;

bool boolConfirmLibDel;
bool boolConfirmListDel;
bool boolUseRemote;
bool boolMediaKeys;
bool boolExternalLib;
QString strLibLocation;
QString strLibBookmark;
QString strVersion;
bool boolAppStore;

std::vector<std::array<QString, 2>> arrayEQPresets;

std::vector<fw::FolderItem> arrayImport;
QString importError;
QString strLastImport;
int64_t intTotalImport;
int64_t intCurrentImport;
fw::FolderItem fileImportOldPlaylist;
QString strSearchString;
QString strLastSearch;
int64_t intSearchThread;
QStringList arraySearchResults;
bool boolCancelling;
int64_t intExportProgress;

void resetState() {
  currentPlaylist = {};
  currentPlaylistDic = {};
  currentPlaylistFile = {};
  currentPlaylistItem = {};
  boolDirty = false;
  intQuietSave = false;
  strProgressMessage = QStringLiteral("Saving playlist...");
  clipboardPlaylist = {};
  strLastCopy = {};
  lastEditedItem = {};
  strCurrentPlayID = {};
  strCurrentPlaylistID = {};
  strLoadingPlaylistID = {};
  intCurrentPlay = 0;
  intCurrentTime = 0.0;
  intCurrentPlayPosition = 0.0;
  boolPlaying = false;
  boolPopulating = false;
  boolDrag = false;
  boolRandom = false;
  intRepeat = 0;
  accesstoken = {};
  picCurrentWave = {};
  picCurrentDetails = {};
  fileCurrent = {};
  waveCount = 0;
  intLastWidth = 0;
  intBuffer = 1500;
  intQuality = 0;
  intQualityList = {0, 0, 0, 0, 0};
  intMaxCountdown = 3;
  currentMovieWidth = 0;
  currentMovieHeight = 0;
  strButtonHold = {};
  arrayMarkerLabels = {};
  arrayMarkerLocs = {};
  arrayMarkers = {};
  loopFill = {kBlack, kBlack, kBlack, kBlack, kBlack};
  loopBorder = {kBlack, kBlack, kBlack, kBlack, kBlack};
  fileLibrary = {};
  strLibraryBookmark = {};
  libaccesstoken = {};
  boolLibUpdate = false;
  boolLibCopy = true;
  strUpdateErrors = {};
  boolFirstRun = false;
  intLastClickedLib = -1;
  boolHasFocus = false;
  libListboxColor = QColor(0xE4, 0xE8, 0xED);
  boolInit = false;
  boolIntroWindow = false;
  boolManualShow = false;
  boolShowIntro = true;
  keyPlay = 0;
  keyForward = 0;
  keyBackward = 0;
  keyPrev = 0;
  keyNext = 0;
  keySemiPlus = 0;
  keySemiMin = 0;
  keyCentPlus = 0;
  keyCentMin = 0;
  keyTempoPlus = 0;
  keyTempoMin = 0;
  keyPlayStart = 0;
  keyNudgeForward = 0;
  keyNudgeBackward = 0;
  keyRepeat = 0;
  keyShuffle = 0;
  keyZoomIn = 0;
  keyZoomOut = 0;
  keyMarker = 0;
  keyMarkerNext = 0;
  keyMarkerPrev = 0;
  keySelForward = 0;
  keySelBackward = 0;
  keyCountdown = 0;
  keyCountdownTrack = 0;
  keyCountdownPlay = 0;
  arrayKeys = QStringList(256, QString());
  intLastSetKey = 0;
  boolConfirmLibDel = true;
  boolConfirmListDel = false;
  boolUseRemote = false;
  boolMediaKeys = true;
  boolExternalLib = false;
  strLibLocation = {};
  strLibBookmark = {};
  strVersion = {};
  boolAppStore = false;
  arrayEQPresets = {};
  arrayImport = {};
  importError = {};
  strLastImport = {};
  intTotalImport = 0;
  intCurrentImport = 0;
  fileImportOldPlaylist = {};
  strSearchString = {};
  strLastSearch = {};
  intSearchThread = 0;
  arraySearchResults = {};
  boolCancelling = false;
  intExportProgress = 0;
  fw::gAppearance = fw::Appearance{};
}

namespace {
// The initial values are set once before main.
[[maybe_unused]] const bool kStateSet = (resetState(), true);
}  // namespace

}  // namespace general
