#pragma once

#include <QString>

#include <cstdint>
#include <span>

#include "platform/framework/FolderItem.h"

// The preference model: the 45 stored properties of general, playerModule
// and modReusableMethods, loaded from and saved to the preferences store,
// and the one-time upgrade from the older settings.txt. GUI thread only.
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
// All 45 tags into the store; a failed write is logged and saving goes on.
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

// The stored-number reading of the model: the leading decimal number of the
// text truncated toward zero, 0 when there is none.
qint64 prefsNumber(const QString& text);

}  // namespace general
