#pragma once

// The equaliser preset table general::arrayEQPresets: rows 0 to 17 the
// built-in presets, made at every start and never stored; the user's rows
// after them, stored under the preference tag "EQPresets" as
// name "#,#" values, entries joined by "#~#". GUI thread only.
namespace general {

// The table becomes exactly the 18 built-in rows.
void populateEQPrefs();
// Appends the stored user rows behind the rows already there.
void loadEQPresets();
// Stores rows 18 onwards (the empty text when there are none).
void saveEQPresets();

}  // namespace general
