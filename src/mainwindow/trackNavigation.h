#pragma once
// Which track-list row the Next and Previous commands go to, as pure functions of what the
// list and the modes show. The commands themselves (load, mark, play) are in
// generalTransport.cpp.

#include <cstdint>
#include <functional>

namespace trackNavigation {

// What the track list shows when a command starts.
struct ListState {
  int rows = 0;               // rows shown (while a search is active, only its results)
  bool hasCurrentId = false;  // general::strCurrentPlayID is not empty
  int currentRow = -1;        // the first row holding that identifier; -1 when none does
  int selectedRow = -1;       // the list's selection index; -1 when nothing is selected
  bool shuffle = false;       // general::boolRandom
  int64_t repeat = 0;         // general::intRepeat: 0 off, 1 all, 2 one
};

enum class Step {
  Nothing,  // an empty list: whatever is loaded goes on as before
  Unload,   // past either end of the list without repeat-all
  Load,     // load (and, when playback ran, play) `row`
};

struct Choice {
  Step step = Step::Nothing;
  int row = -1;
  bool operator==(const Choice&) const = default;
};

// A uniform draw of a row from 0 to rows − 1, both included.
using DrawRow = std::function<int(int rows)>;

// The row after the current one (a random one in shuffle mode). With no current row the
// selected row counts as current; with neither, the first row itself is the target.
Choice next(const ListState& list, const DrawRow& draw);
// The row before the current one; shuffle plays no part. With no current row the selected
// row counts as current, else one past the last row (so the last row is the target).
Choice previous(const ListState& list);

}  // namespace trackNavigation
