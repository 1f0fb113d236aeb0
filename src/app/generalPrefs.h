#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

#include "platform/framework/FolderItem.h"

// The preference model: the stored properties of general, playerModule and
// modReusableMethods, one row each (generalPrefs.cpp), loaded from and saved
// to the preferences store, and the one-time upgrade from the older
// settings.txt. A preference whose default is its variable's initial value
// takes it from the shared state's list (general.h). GUI thread only.
namespace general {

// Tags of the store outside the model: the library layout ("old" until the
// older layout is converted, then "new") and the user's equaliser presets.
inline const QString kLibraryLayoutTag = QStringLiteral("library");
inline const QString kEQPresetsTag = QStringLiteral("EQPresets");

// "Cantavo 2"/"prefs" and "Cantavo 2"/"settings.txt".
fw::FolderItem prefsFile();
fw::FolderItem olderSettingsFile();

// Every preference into the shared state (defaults where the store has no
// value), then the user's equaliser presets.
void loadPrefs();
// Every tag into the store, in one transaction; a failure is logged.
void savePrefs();
// Loads the stored preferences again, or, while the store holds no saved
// model yet, takes over settings.txt; the older file is deleted only once
// its values are safely in the store.
void upgradePrefs();

// A preference whose variable another module owns: the model keeps its row
// (tag, default, older key) and takes the variable from that module. The
// audio core defines playerPrefBindings() (audio/core/playerPrefs.cpp) with
// the player's own (Jump, countdownPlay, countdownTrack, renderer).
struct PrefBinding {
  const char* tag;
  int64_t* number = nullptr;
  bool* flag = nullptr;
};
std::span<const PrefBinding> playerPrefBindings();

// The model's tags, in the order they are saved.
QStringList preferenceTags();
// Preference `tag`'s variable as the store holds it ("1" or "0" for a switch),
// and a text of that form taken into the variable (numbers and switches read
// by prefsNumber). An unknown tag raises fw::NilObjectException.
QString preferenceText(const QString& tag);
void setPreferenceText(const QString& tag, const QString& text);

// The stored-number reading of the model: the leading decimal number of the
// text truncated toward zero, 0 when there is none.
qint64 prefsNumber(const QString& text);

}  // namespace general
