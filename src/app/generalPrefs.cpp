#include "app/generalPrefs.h"

#include <QCoreApplication>
#include <QDir>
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
#include "platform/framework/Application.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/NilObjectException.h"

#include <cstring>

namespace general {

namespace {

const QString kNoKey;

// Tags that loadPrefs and upgradePrefs name besides the table.
constexpr const char* kKeyPlayTag = "keyPlay";
constexpr const char* kLibraryPathTag = "librarypath";
constexpr const char* kLibraryBookmarkTag = "librarybookmark";

QString read(const fw::FolderItem& store, const QString& tag, const QString& defaultValue) {
  return modPrefs::prefsRead(tag, store, defaultValue, kNoKey);
}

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

// A preference's variable: a number, a flag (stored 0/1) or a text.
class PrefVar {
 public:
  PrefVar(int64_t* number) : mNumber(number) {}
  PrefVar(bool* flag) : mFlag(flag) {}
  PrefVar(QString* text) : mText(text) {}
  PrefVar(fw::FolderItem* path) : mPath(path) {}

  static QString textOf(int64_t number) { return QString::number(number); }
  static QString textOf(bool flag) { return QString::number(modReusableMethods::boolToInt(flag)); }
  static QString textOf(const QString& text) { return text; }

  QString text() const {
    if (mNumber) return textOf(*mNumber);
    if (mFlag) return textOf(*mFlag);
    if (mText) return *mText;
    return mPath->NativePath();
  }
  // Takes the stored text: numbers and flags through prefsNumber.
  void set(const QString& stored) const {
    if (mNumber) *mNumber = prefsNumber(stored);
    if (mFlag) *mFlag = modReusableMethods::intToBool(prefsNumber(stored));
    if (mText) *mText = stored;
  }
  void clear() const {
    if (mNumber) *mNumber = 0;
    if (mFlag) *mFlag = false;
    if (mText) mText->clear();
  }

 private:
  int64_t* mNumber = nullptr;
  bool* mFlag = nullptr;
  QString* mText = nullptr;
  fw::FolderItem* mPath = nullptr;
};

// The variable another module binds to `tag` (playerPrefBindings).
PrefVar boundVar(const char* tag) {
  for (const PrefBinding& b : playerPrefBindings()) {
    if (std::strcmp(b.tag, tag) == 0) {
      if (b.number != nullptr) return PrefVar(b.number);
      return PrefVar(b.flag);
    }
  }
  throw fw::NilObjectException(QStringLiteral("No variable for the preference ") +
                               QLatin1String(tag));
}

// How loadPrefs treats a tag.
enum class Load {
  Read,     // the stored value, else the default
  Program,  // the stored value, else the time-stretch program's default place
  Hidden,   // never read: the variable is cleared
  Own,      // read by loadPrefs itself after the table
};

// Every preference, in the order the tags are saved: the tag, its variable,
// how it loads and the default then, the name in "Error writing <name> to
// prefs" (nullptr: the tag), and its key and default in the older
// settings.txt (none when the upgrade does not take it over).
struct PrefTag {
  const char* tag;
  PrefVar var;
  Load load;
  QString defaultValue;
  const char* failureName = nullptr;
  const char* olderKey = nullptr;
  const char* olderDefault = nullptr;

  QString failureText() const { return QString::fromLatin1(failureName ? failureName : tag); }
};

// A variable of the shared state and, as the preference's default, its
// initial value there.
#define CANTAVO_FROM_STATE(name) &general::name, Load::Read, PrefVar::textOf(initial::name())

const std::vector<PrefTag>& prefTags() {
  using modReusableMethods::doDebug;
  // clang-format off
  static const std::vector<PrefTag> kTags = {
      {"Quality", &intQuality, Load::Read, "4", nullptr, "quality", "4"},
      {"buffer", CANTAVO_FROM_STATE(intBuffer), "Buffer"},
      {"Remote", &boolUseRemote, Load::Read, "1", nullptr, "remote", "1"},
      {"Intro", CANTAVO_FROM_STATE(boolShowIntro)},
      {"MediaKeys", CANTAVO_FROM_STATE(boolMediaKeys)},
      {"ConfirmLibrary", CANTAVO_FROM_STATE(boolConfirmLibDel), nullptr, "ConfirmLibrary", "1"},
      {"ConfirmList", &boolConfirmListDel, Load::Read, "1", nullptr, "ConfirmList", "1"},
      {"Jump", boundVar("Jump"), Load::Read, "5", nullptr, "jump", "5"},
      {"Countdown", CANTAVO_FROM_STATE(intMaxCountdown), nullptr, "countdown", "3"},
      {"Debug", &doDebug, Load::Read, "0", nullptr, "debug", "0"},
      {kKeyPlayTag, &keyPlay, Load::Read, "32", nullptr, "keyPlay", "32"},
      {"keyForward", &keyForward, Load::Read, "46", nullptr, "keyForward", "46"},
      {"keyBackward", &keyBackward, Load::Read, "44", nullptr, "keyBackward", "44"},
      {"keyPrev", &keyPrev, Load::Read, "28", nullptr, "keyPrev", "28"},
      {"keyNext", &keyNext, Load::Read, "29", nullptr, "keyNext", "29"},
      {"keySemiPlus", &keySemiPlus, Load::Read, "61", nullptr, "keySemiPlus", "61"},
      {"keySemiMin", &keySemiMin, Load::Read, "45", nullptr, "keySemiMin", "45"},
      {"keyCentPlus", &keyCentPlus, Load::Read, "48", nullptr, "keyCentPlus", "48"},
      {"keyCentMin", &keyCentMin, Load::Read, "57", nullptr, "keyCentMin", "57"},
      {"keyTempoPlus", &keyTempoPlus, Load::Read, "93", nullptr, "keyTempoPlus", "93"},
      {"keyTempoMin", &keyTempoMin, Load::Read, "91", nullptr, "keyTempoMin", "91"},
      {"keyPlayStart", &keyPlayStart, Load::Read, "13", nullptr, "keyPlayStart", "13"},
      // The marker, selection and count-in shortcuts are hidden: never loaded.
      {"keyMarker", &keyMarker, Load::Hidden, {}, nullptr, "keyMarker", "77"},
      {"keyMarkerNext", &keyMarkerNext, Load::Hidden, {}, nullptr, "keyMarkerNext", "78"},
      {"keyMarkerPrev", &keyMarkerPrev, Load::Hidden, {}, nullptr, "keyMarkerPrev", "66"},
      {"keySelForward", &keySelForward, Load::Hidden, {}, nullptr, "keySelForward", "88"},
      {"keySelBackward", &keySelBackward, Load::Hidden, {}, nullptr, "keySelBackward", "90"},
      {"keyNudgeForward", &keyNudgeForward, Load::Read, "76", nullptr, "keyNudgeForward", "76"},
      {"keyNudgeBackward", &keyNudgeBackward, Load::Read, "75", nullptr, "keyNudgeBackward", "75"},
      {"keyRepeat", &keyRepeat, Load::Read, "82", nullptr, "keyRepeat", "82"},
      {"keyShuffle", &keyShuffle, Load::Read, "83", nullptr, "keyShuffle", "83"},
      {"keyCountdown", &keyCountdown, Load::Hidden, {}, nullptr, "keyCountdown", "67"},
      {"keyZoomIn", &keyZoomIn, Load::Read, "73", nullptr, "keyZoomIn", "73"},
      {"keyZoomOut", &keyZoomOut, Load::Read, "79", nullptr, "keyZoomOut", "79"},
      {"countdownPlay", boundVar("countdownPlay"), Load::Read, "3", nullptr, "countdownPlay", "3"},
      {"countdownTrack", boundVar("countdownTrack"), Load::Read, "3", nullptr, "countdownTrack", "3"},
      {"keyCountdownTrack", &keyCountdownTrack, Load::Hidden, {}, nullptr, "keyCountdownTrack", "84"},
      {"keyCountdownPlay", &keyCountdownPlay, Load::Hidden, {}, nullptr, "keyCountdownPlay", "80"},
      {"theme", &intActiveTheme, Load::Read, "0", "Theme"},
      {"liblocation", &strLibLocation, Load::Program, {}},
      {"libssb", CANTAVO_FROM_STATE(strLibBookmark)},
      {"externallib", CANTAVO_FROM_STATE(boolExternalLib)},
      {"renderer", boundVar("renderer"), Load::Read, "0"},
      {kLibraryBookmarkTag, &strLibraryBookmark, Load::Own, {}},
      {kLibraryPathTag, &fileLibrary, Load::Own, {}},
  };
  // clang-format on
  return kTags;
}

#undef CANTAVO_FROM_STATE

// Saves the model in one transaction (one set of disk syncs, not one per
// tag); true when it was committed, else nothing of it was stored.
bool saveModel() {
  checkCreateFolders();
  const std::vector<PrefTag>& tags = prefTags();
  std::vector<std::pair<QString, QString>> values;
  values.reserve(tags.size());
  for (const PrefTag& t : tags) {
    values.emplace_back(QString::fromLatin1(t.tag), t.var.text());
  }
  int failedAt = -1;
  if (modPrefs::prefsWriteAll(values, prefsFile(), kNoKey, &failedAt)) {
    modReusableMethods::debug(QStringLiteral("Preferences saved"));
    return true;
  }
  modReusableMethods::debug(failedAt >= 0 ? QStringLiteral("Error writing ") +
                                                tags[static_cast<size_t>(failedAt)].failureText() +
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

namespace {
const PrefTag& prefTag(const QString& tag) {
  for (const PrefTag& t : prefTags()) {
    if (tag == QLatin1String(t.tag)) return t;
  }
  throw fw::NilObjectException(QStringLiteral("No preference ") + tag);
}
}  // namespace

QStringList preferenceTags() {
  QStringList tags;
  for (const PrefTag& t : prefTags()) tags << QString::fromLatin1(t.tag);
  return tags;
}

QString preferenceText(const QString& tag) { return prefTag(tag).var.text(); }

void setPreferenceText(const QString& tag, const QString& text) { prefTag(tag).var.set(text); }

void loadPrefs() {
  modReusableMethods::debug(QStringLiteral("Loading preferences"));
  checkCreateFolders();
  const fw::FolderItem store = prefsFile();
  modReusableMethods::debug(store.Exists() ? QStringLiteral("Preferences file found")
                                           : QStringLiteral("Preferences file not found"));
  // Every tag below, the presets included, from one reading of the store.
  const modPrefs::ReadBatch batch(store);

  for (const PrefTag& t : prefTags()) {
    if (t.load == Load::Hidden) {
      t.var.clear();
    } else if (t.load == Load::Read) {
      t.var.set(read(store, QString::fromLatin1(t.tag), t.defaultValue));
    } else if (t.load == Load::Program) {
      t.var.set(read(store, QString::fromLatin1(t.tag), defaultLibLocation()));
    }
  }
  if (intActiveTheme > 1 || intActiveTheme < 0) {
    intActiveTheme = 0;
  }

  const QString path = read(store, QString::fromLatin1(kLibraryPathTag), fileLibrary.NativePath());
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
    strLibraryBookmark = read(store, QString::fromLatin1(kLibraryBookmarkTag), fresh);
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

  // A store holds a saved model once the play key has a value: every save
  // writes it. Until then the older file, if any, is what the user last had.
  const bool storeHasModel =
      store.Exists() && !read(store, QString::fromLatin1(kKeyPlayTag), QString()).isEmpty();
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
  QList<std::pair<QString, QString>> asked;
  std::vector<const PrefTag*> taken;
  for (const PrefTag& t : prefTags()) {
    if (t.olderKey) {
      asked.append({QString::fromLatin1(t.olderKey), QString::fromLatin1(t.olderDefault)});
      taken.push_back(&t);
    }
  }
  const QStringList found = modReusableMethods::loadFromIniDefaults(older, asked);
  for (size_t i = 0; i < taken.size(); ++i) {
    taken[i]->var.set(found[static_cast<qsizetype>(i)]);
  }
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
