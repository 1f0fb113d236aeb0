#pragma once
// The detail view's time selection and the Selection menu's operations on it, as pure
// functions. -1 in either edge means no selection.
class LoopView;

namespace detailSelection {

struct Selection {
  double in = -1;   // intQuickIn
  double out = -1;  // intQuickOut
  bool exists() const { return in != -1 && out != -1; }
};

// What a press on the detail view leaves when it ends: the edges in order.
Selection ordered(Selection s);
// The selection moved back / forward by its own length, kept within a track of
// `trackLength` seconds (a length that cannot scale keeps the moved times).
Selection jumpedBackward(Selection s, double trackLength);
Selection jumpedForward(Selection s, double trackLength);
// Whether the jumps act: a track loaded, the detail panel on page 1, a selection.
bool jumpAllowed(bool trackLoaded, int pageValue, Selection s);
// Whether the Selection menu's items are enabled.
bool menuEnabled(Selection s);
// Copies the selection into loop `index` (clear, mark in, mark out); nothing without one.
void copyToLoop(LoopView& view, Selection s, int index);

}  // namespace detailSelection
