#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The equaliser preset table general::arrayEQPresets: rows 0 to 17 the
// built-in presets, made at every start and never stored; the user's rows
// after them, stored under the preference tag "EQPresets" as
// name "#,#" values, entries joined by "#~#". GUI thread only.
namespace general {

inline constexpr int kBuiltInEQPresets = 18;
// The range of a band position in a preset's value text.
inline constexpr int kPresetBandMin = 0;
inline constexpr int kPresetBandMax = 2400;

using EQPresetRow = std::array<QString, 2>;  // name, value text

// The table becomes exactly the 18 built-in rows.
void populateEQPrefs();
// Appends the stored user rows behind the rows already there. False when the
// store could not be read: nothing is appended, and saveEQPresets refuses to
// write over the stored presets until a later load reads them.
bool loadEQPresets();
// Stores rows 18 onwards (the empty text when there are none). False when
// nothing was stored: the write failed, or the stored presets were never read.
bool saveEQPresets();

// The stored form of user rows, and the rows of a stored form. An entry is
// split at its first "#,#": one without it keeps its whole text as the name
// and an empty value text, so nothing stored is dropped.
QString eqPresetsStoredText(const std::vector<EQPresetRow>& userRows);
std::vector<EQPresetRow> eqPresetsFromStoredText(const QString& stored);

// Why a preset name cannot be stored (it would run into the separators of
// the stored form), or the empty text when it can.
QString presetNameProblem(const QString& name);

// The ten band positions of a value text, or nothing unless it is exactly
// ten integers in kPresetBandMin … kPresetBandMax joined by ",".
std::optional<std::array<int, 10>> presetBands(const QString& valueText);

// The value text of ten band positions: decimals joined by ",".
QString presetValueText(const std::array<int, 10>& bands);

}  // namespace general
