#pragma once

#include <QString>

#include <cstdint>

namespace fw {
class Dictionary;
class ListBox;
class Timer;
}  // namespace fw

// In-place editing of the track list's title, artist and album cells.
// GUI thread only.
namespace trackEdit {

// The dictionary key that cell `column` of track `id` edits: the title
// (column 1), the artist (3), the album (4); empty for any other column.
QString keyOf(const QString& id, int column);

// Stores an edited cell's text under its key when it differs from the stored
// text, letter case included (a title corrected from "yesterday" to
// "Yesterday" is kept), and marks the playlist changed. False when nothing
// was stored: another column, a track no longer in dic, the same text, or a
// title left empty (or only blanks): no edit leaves a track without a title.
bool writeBack(fw::Dictionary& dic, const QString& id, int column, const QString& text);

// What cell `column` of track `id` shows once an edit of it to `text` is
// committed: `text`, except for an empty or blank title, which gives way to
// the stored one.
QString committedText(const fw::Dictionary& dic, const QString& id, int column,
                      const QString& text);

}  // namespace trackEdit

// The delayed in-place edit: a press on the title, artist or album cell of
// the row that is already selected arms the edit timer; the editor opens
// when it fires, unless the pointer moved more than 5 pixels or left the
// list, or a double-click or a drag came first. The timer is the window's (750 ms); this switches
// it and keeps the pending cell, the track pressed on and the pointer positions.
//
// The edit is meant for the track under the pointer at the press, not for a row number:
// rows that move meanwhile (a long list's sort landing) put another track under the
// pointer, and the edit is then given up rather than opened on that track.
class PendingEdit {
 public:
  explicit PendingEdit(fw::Timer& timer);

  // A press on cell (row, column) of `list` (its track list: the track identifier is the
  // column-0 tag), before the press changes the selection.
  void press(const fw::ListBox& list, int row, int column);
  // The pointer moved to x, y (list coordinates).
  void move(int x, int y);
  // The mouse button was released.
  void release();
  // The pointer left the list (on its way to a click elsewhere): while the timer runs,
  // nothing is pending any more. True when that gave up an edit.
  bool leave();
  // A double-click, or the start of a row drag: nothing is pending.
  void clear();
  // The context menu opens: the timer stops, the cell stays recorded.
  void pauseForMenu();
  // What the timer's firing finds: nothing pending; a cell to edit (its row still holds
  // the track pressed on); or a pending cell whose row holds another track now, or none
  // (the rows moved, or the track went): that edit is given up.
  enum class Fired { Nothing, Edit, RowsMoved };
  // The timer fired: Edit with the cell to edit in `list`. Nothing is pending afterwards.
  Fired fire(const fw::ListBox& list, int* row, int* column);

  bool pending() const { return lastClickedRow >= 0 || lastClickedColumn >= 0; }

  int64_t lastClickedRow = -1;
  int64_t lastClickedColumn = -1;
  // The track of the pending cell (empty: none).
  QString lastClickedID;
  int editX = 0, editY = 0;
  int playlistX = 0, playlistY = 0;

 private:
  void arm(bool on);
  fw::Timer& mTimer;
};
