#include "app/generalPrefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <cmath>
#include <limits>
#include <utility>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/securityScopedBookmarks.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Application.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/NilObjectException.h"

namespace general {

namespace {

const QString kNoKey;

QString read(const fw::FolderItem& store, const QString& tag, const QString& defaultValue) {
  return modPrefs::prefsRead(tag, store, defaultValue, kNoKey);
}

qint64 readNumber(const fw::FolderItem& store, const QString& tag, const QString& defaultValue) {
  return prefsNumber(read(store, tag, defaultValue));
}

bool readFlag(const fw::FolderItem& store, const QString& tag, const QString& defaultValue) {
  return modReusableMethods::intToBool(readNumber(store, tag, defaultValue));
}

QString num(int64_t v) { return QString::number(v); }
QString flag(bool v) { return QString::number(modReusableMethods::boolToInt(v)); }

// The time-stretch program beside the running executable.
QString defaultLibLocation() {
  fw::FolderItem exe;
  if (fw::Application* app = fw::Application::registered()) {
    exe = app->ExecutableFile();
  } else {
    exe = fw::FolderItem(QCoreApplication::applicationFilePath());
  }
  return exe.Parent().Child(QStringLiteral("soundstretch")).NativePath();
}

// The 45 tags in the order they are written, each with the text of its
// property.
struct SavedTag {
  const char* tag;
  const char* failureName;  // the name in "Error writing <name> to prefs"
  QString value;
};

std::vector<SavedTag> modelValues() {
  return {
      {"Quality", "Quality", num(intQuality)},
      {"buffer", "Buffer", num(intBuffer)},
      {"Remote", "Remote", flag(boolUseRemote)},
      {"Intro", "Intro", flag(boolShowIntro)},
      {"MediaKeys", "MediaKeys", flag(boolMediaKeys)},
      {"ConfirmLibrary", "ConfirmLibrary", flag(boolConfirmLibDel)},
      {"ConfirmList", "ConfirmList", flag(boolConfirmListDel)},
      {"Jump", "Jump", num(playerModule::intJump)},
      {"Countdown", "Countdown", num(intMaxCountdown)},
      {"Debug", "Debug", num(modReusableMethods::doDebug)},
      {"keyPlay", "keyPlay", num(keyPlay)},
      {"keyForward", "keyForward", num(keyForward)},
      {"keyBackward", "keyBackward", num(keyBackward)},
      {"keyPrev", "keyPrev", num(keyPrev)},
      {"keyNext", "keyNext", num(keyNext)},
      {"keySemiPlus", "keySemiPlus", num(keySemiPlus)},
      {"keySemiMin", "keySemiMin", num(keySemiMin)},
      {"keyCentPlus", "keyCentPlus", num(keyCentPlus)},
      {"keyCentMin", "keyCentMin", num(keyCentMin)},
      {"keyTempoPlus", "keyTempoPlus", num(keyTempoPlus)},
      {"keyTempoMin", "keyTempoMin", num(keyTempoMin)},
      {"keyPlayStart", "keyPlayStart", num(keyPlayStart)},
      {"keyMarker", "keyMarker", num(keyMarker)},
      {"keyMarkerNext", "keyMarkerNext", num(keyMarkerNext)},
      {"keyMarkerPrev", "keyMarkerPrev", num(keyMarkerPrev)},
      {"keySelForward", "keySelForward", num(keySelForward)},
      {"keySelBackward", "keySelBackward", num(keySelBackward)},
      {"keyNudgeForward", "keyNudgeForward", num(keyNudgeForward)},
      {"keyNudgeBackward", "keyNudgeBackward", num(keyNudgeBackward)},
      {"keyRepeat", "keyRepeat", num(keyRepeat)},
      {"keyShuffle", "keyShuffle", num(keyShuffle)},
      {"keyCountdown", "keyCountdown", num(keyCountdown)},
      {"keyZoomIn", "keyZoomIn", num(keyZoomIn)},
      {"keyZoomOut", "keyZoomOut", num(keyZoomOut)},
      {"countdownPlay", "countdownPlay", num(playerModule::intCountdownPlay)},
      {"countdownTrack", "countdownTrack", num(playerModule::intCountdownTrack)},
      {"keyCountdownTrack", "keyCountdownTrack", num(keyCountdownTrack)},
      {"keyCountdownPlay", "keyCountdownPlay", num(keyCountdownPlay)},
      {"theme", "Theme", num(intActiveTheme)},
      {"liblocation", "liblocation", strLibLocation},
      {"libssb", "libssb", strLibBookmark},
      {"externallib", "externallib", flag(boolExternalLib)},
      {"renderer", "renderer", flag(playerModule::boolUseNewRender)},
      {"librarybookmark", "librarybookmark", strLibraryBookmark},
      {"librarypath", "librarypath", fileLibrary.NativePath()},
  };
}

// Saves the model in one transaction (one set of disk syncs, not one per
// tag); true when it was committed, else nothing of it was stored.
bool saveModel() {
  checkCreateFolders();
  const std::vector<SavedTag> tags = modelValues();
  std::vector<std::pair<QString, QString>> values;
  values.reserve(tags.size());
  for (const SavedTag& t : tags) {
    values.emplace_back(QString::fromLatin1(t.tag), t.value);
  }
  int failedAt = -1;
  if (modPrefs::prefsWriteAll(values, prefsFile(), kNoKey, &failedAt)) {
    return true;
  }
  modReusableMethods::debug(
      failedAt >= 0 ? QStringLiteral("Error writing ") +
                          QString::fromLatin1(tags[static_cast<size_t>(failedAt)].failureName) +
                          QStringLiteral(" to prefs")
                    : QStringLiteral("Error saving the preferences"));
  return false;
}

}  // namespace

fw::FolderItem prefsFile() { return appDataFolder().Child(QStringLiteral("prefs")); }
fw::FolderItem olderSettingsFile() { return appDataFolder().Child(QStringLiteral("settings.txt")); }

qint64 prefsNumber(const QString& value) {
  const double v = std::trunc(leadingNumber(value));
  if (!std::isfinite(v)) {
    return 0;
  }
  if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(v);
}

void loadPrefs() {
  modReusableMethods::debug(QStringLiteral("Loading preferences"));
  checkCreateFolders();
  const fw::FolderItem store = prefsFile();
  modReusableMethods::debug(store.Exists() ? QStringLiteral("Preferences file found")
                                           : QStringLiteral("Preferences file not found"));

  modReusableMethods::doDebug = readNumber(store, "debug", "0");
  intQuality = readNumber(store, "quality", "4");
  boolUseRemote = readFlag(store, "remote", "1");
  boolMediaKeys = readFlag(store, "mediakeys", "1");
  boolShowIntro = readFlag(store, "intro", "1");
  intBuffer = readNumber(store, "buffer", "1500");
  boolConfirmLibDel = readFlag(store, "ConfirmLibrary", "1");
  boolConfirmListDel = readFlag(store, "ConfirmList", "1");
  playerModule::intJump = readNumber(store, "jump", "5");
  intMaxCountdown = readNumber(store, "countdown", "3");
  playerModule::intCountdownPlay = readNumber(store, "countdownPlay", "3");
  playerModule::intCountdownTrack = readNumber(store, "countdownTrack", "3");
  keyPlay = readNumber(store, "keyPlay", "32");
  keyForward = readNumber(store, "keyForward", "46");
  keyBackward = readNumber(store, "keyBackward", "44");
  keyPrev = readNumber(store, "keyPrev", "28");
  keyNext = readNumber(store, "keyNext", "29");
  keySemiPlus = readNumber(store, "keySemiPlus", "61");
  keySemiMin = readNumber(store, "keySemiMin", "45");
  keyCentPlus = readNumber(store, "keyCentPlus", "48");
  keyCentMin = readNumber(store, "keyCentMin", "57");
  keyTempoPlus = readNumber(store, "keyTempoPlus", "93");
  keyTempoMin = readNumber(store, "keyTempoMin", "91");
  keyPlayStart = readNumber(store, "keyPlayStart", "13");
  // The marker, selection and count-in shortcuts are hidden: never read.
  keyMarker = 0;
  keyMarkerNext = 0;
  keyMarkerPrev = 0;
  keySelForward = 0;
  keySelBackward = 0;
  keyNudgeForward = readNumber(store, "keyNudgeForward", "76");
  keyNudgeBackward = readNumber(store, "keyNudgeBackward", "75");
  keyRepeat = readNumber(store, "keyRepeat", "82");
  keyShuffle = readNumber(store, "keyShuffle", "83");
  keyCountdown = 0;
  keyCountdownTrack = 0;
  keyCountdownPlay = 0;
  keyZoomIn = readNumber(store, "keyZoomIn", "73");
  keyZoomOut = readNumber(store, "keyZoomOut", "79");
  strLibLocation = read(store, "liblocation", defaultLibLocation());
  strLibBookmark = read(store, "libssb", QString());
  boolExternalLib = readFlag(store, "externallib", "0");
  playerModule::boolUseNewRender = readFlag(store, "renderer", "0");
  intActiveTheme = readNumber(store, "theme", "0");
  if (intActiveTheme > 1 || intActiveTheme < 0) {
    intActiveTheme = 0;
  }

  const QString path = read(store, "librarypath", fileLibrary.NativePath());
  try {
    // Only a whole native path names a folder; a relative one would land
    // wherever the program happens to run.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
      throw fw::NilObjectException();
    }
    fw::FolderItem folder(path);
    if (!folder.IsValid()) {
      throw fw::NilObjectException();
    }
    fileLibrary = folder;
    const QString fresh = securityScopedBookmarks::createBookmarkData(fileLibrary);
    strLibraryBookmark = read(store, "librarybookmark", fresh);
  } catch (...) {
    fileLibrary = defaultLibraryFolder();
    if (!fileLibrary.Exists()) {
      fileLibrary.CreateAsFolder();
    }
    strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fileLibrary);
    fw::MessageBox(
        QStringLiteral(
            "Your Cantavo library can not be found. Reverting to the default library location.") +
        QStringLiteral("\n\nExpected to find the library here: \n") + path);
  }

  loadEQPresets();
  modReusableMethods::debug(QStringLiteral("Preferences Loaded"));
}

void savePrefs() { saveModel(); }

void upgradePrefs() {
  checkCreateFolders();
  const fw::FolderItem store = prefsFile();
  fw::FolderItem older = olderSettingsFile();

  // A store holds a saved model once "keyplay" has a value: every save writes
  // it. Until then the older file, if any, is what the user last had.
  const bool storeHasModel = store.Exists() && !read(store, "keyplay", QString()).isEmpty();
  if (storeHasModel) {
    loadPrefs();
    if (older.Exists()) {
      older.Delete();
    }
    return;
  }
  if (!older.Exists()) {
    // A new store: read it once more (the user's presets go behind the
    // built-in ones) and seed it with the model's defaults.
    loadPrefs();
    saveModel();
    return;
  }

  modReusableMethods::debug(QStringLiteral("Loading preferences for upgrade"));
  modReusableMethods::debug(QStringLiteral("Preferences file found"));
  // The older file is read once for all of its keys, whatever its size.
  static const std::pair<const char*, const char*> kOlderKeys[] = {
      {"debug", "0"},
      {"quality", "4"},
      {"remote", "1"},
      {"ConfirmLibrary", "1"},
      {"ConfirmList", "1"},
      {"jump", "5"},
      {"countdown", "3"},
      {"countdownPlay", "3"},
      {"countdownTrack", "3"},
      {"keyPlay", "32"},
      {"keyForward", "46"},
      {"keyBackward", "44"},
      {"keyPrev", "28"},
      {"keyNext", "29"},
      {"keySemiPlus", "61"},
      {"keySemiMin", "45"},
      {"keyCentPlus", "48"},
      {"keyCentMin", "57"},
      {"keyTempoPlus", "93"},
      {"keyTempoMin", "91"},
      {"keyPlayStart", "13"},
      {"keyMarker", "77"},
      {"keyMarkerNext", "78"},
      {"keyMarkerPrev", "66"},
      {"keySelForward", "88"},
      {"keySelBackward", "90"},
      {"keyNudgeForward", "76"},
      {"keyNudgeBackward", "75"},
      {"keyRepeat", "82"},
      {"keyShuffle", "83"},
      {"keyCountdown", "67"},
      {"keyCountdownTrack", "84"},
      {"keyCountdownPlay", "80"},
      {"keyZoomIn", "73"},
      {"keyZoomOut", "79"},
  };
  QList<std::pair<QString, QString>> asked;
  for (const auto& [key, def] : kOlderKeys) {
    asked.append({QString::fromLatin1(key), QString::fromLatin1(def)});
  }
  const QStringList found = modReusableMethods::loadFromIniDefaults(older, asked);
  QHash<QString, QString> values;
  for (qsizetype i = 0; i < asked.size(); ++i) {
    values.insert(asked[i].first, found[i]);
  }
  auto number = [&](const char* key) {
    Q_ASSERT(values.contains(QString::fromLatin1(key)));
    return prefsNumber(values.value(QString::fromLatin1(key)));
  };
  auto flag = [&](const char* key) { return modReusableMethods::intToBool(number(key)); };
  modReusableMethods::doDebug = number("debug");
  intQuality = number("quality");
  boolUseRemote = flag("remote");
  boolConfirmLibDel = flag("ConfirmLibrary");
  boolConfirmListDel = flag("ConfirmList");
  playerModule::intJump = number("jump");
  intMaxCountdown = number("countdown");
  playerModule::intCountdownPlay = number("countdownPlay");
  playerModule::intCountdownTrack = number("countdownTrack");
  keyPlay = number("keyPlay");
  keyForward = number("keyForward");
  keyBackward = number("keyBackward");
  keyPrev = number("keyPrev");
  keyNext = number("keyNext");
  keySemiPlus = number("keySemiPlus");
  keySemiMin = number("keySemiMin");
  keyCentPlus = number("keyCentPlus");
  keyCentMin = number("keyCentMin");
  keyTempoPlus = number("keyTempoPlus");
  keyTempoMin = number("keyTempoMin");
  keyPlayStart = number("keyPlayStart");
  keyMarker = number("keyMarker");
  keyMarkerNext = number("keyMarkerNext");
  keyMarkerPrev = number("keyMarkerPrev");
  keySelForward = number("keySelForward");
  keySelBackward = number("keySelBackward");
  keyNudgeForward = number("keyNudgeForward");
  keyNudgeBackward = number("keyNudgeBackward");
  keyRepeat = number("keyRepeat");
  keyShuffle = number("keyShuffle");
  keyCountdown = number("keyCountdown");
  keyCountdownTrack = number("keyCountdownTrack");
  keyCountdownPlay = number("keyCountdownPlay");
  keyZoomIn = number("keyZoomIn");
  keyZoomOut = number("keyZoomOut");
  modReusableMethods::debug(QStringLiteral("Preferences loaded for upgrade"));

  // The older file goes only once its values are safely in the store.
  if (saveModel()) {
    older.Delete();
  } else {
    modReusableMethods::debug(
        QStringLiteral("Keeping settings.txt: the preferences could not be saved"));
  }
}

}  // namespace general
