/*
 * Maps an edited title, artist or album cell to its dictionary entry and decides when its editor
 * may open. A press records the cell and starts the timer; pointer movement, leaving or a clear
 * gives the edit up. When the timer fires, the record is copied, wiped and checked against the
 * identifier the row holds now.
 */
#include "library/trackEdit.h"

#include <cstdlib>

#include "app/general.h"
#include "app/trackFields.h"
#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Timer.h"

namespace trackEdit {

QString keyOf(const QString& id, int column) {
  switch (column) {
    case 1:
      return id;
    case 3:
      return trackFields::trackKey(id, trackFields::Field::artist);
    case 4:
      return trackFields::trackKey(id, trackFields::Field::album);
    default:
      return QString();
  }
}

namespace {

bool blankTitle(int column, const QString& text) { return column == 1 && text.trimmed().isEmpty(); }

}  // namespace

bool writeBack(fw::Dictionary& dic, const QString& id, int column, const QString& text) {
  const QString key = keyOf(id, column);
  // The title entry stands for the track itself: once it is gone, an artist or album edit is
  // dropped too, so no field is written for a removed track.
  if (key.isEmpty() || !general::isTrackKey(id) || !dic.HasKey(id) || blankTitle(column, text)) {
    return false;
  }
  const QVariant* stored = dic.find(key);
  // Exact comparison: a change of letter case is an edit too.
  if (stored && stored->toString() == text) {
    return false;
  }
  dic.setValue(key, text);
  general::boolDirty = true;
  return true;
}

QString committedText(const fw::Dictionary& dic, const QString& id, int column,
                      const QString& text) {
  if (!blankTitle(column, text) || !general::isTrackKey(id)) {
    return text;
  }
  const QVariant* stored = dic.find(id);
  return stored != nullptr ? stored->toString() : text;
}

}  // namespace trackEdit

PendingEdit::PendingEdit(fw::Timer& timer) : mTimer(timer) {}

void PendingEdit::arm(bool on) {
  mTimer.setRunMode(on ? fw::Timer::RunModes::Multiple : fw::Timer::RunModes::Off);
}

void PendingEdit::press(const fw::ListBox& list, int row, int column) {
  if (row >= 0 && row < list.RowCount() && row == list.ListIndex() &&
      (column == 1 || column == 3 || column == 4)) {
    lastClickedRow = row;
    lastClickedColumn = column;
    lastClickedID = list.CellTag(row, 0).toString();
    // No coordinates come with a press, so the start point is the last one move stored. From editX
    // 100, a move to 105 keeps the edit and 106 drops it.
    editX = playlistX;
    editY = playlistY;
    arm(true);
  } else {
    clear();
  }
}

void PendingEdit::move(int x, int y) {
  playlistX = x;
  playlistY = y;
  if (mTimer.RunMode() != fw::Timer::RunModes::Off &&
      (std::abs(editX - x) > 5 || std::abs(editY - y) > 5)) {
    clear();
  }
}

bool PendingEdit::leave() {
  if (mTimer.RunMode() == fw::Timer::RunModes::Off) {
    return false;
  }
  clear();
  return true;
}

void PendingEdit::release() {
  // After pauseForMenu the cell is still recorded, so a release starts the timer again; after
  // clear it stays off.
  if (pending()) {
    arm(true);
  }
}

void PendingEdit::clear() {
  lastClickedRow = -1;
  lastClickedColumn = -1;
  lastClickedID.clear();
  arm(false);
}

void PendingEdit::pauseForMenu() { arm(false); }

PendingEdit::Fired PendingEdit::fire(const fw::ListBox& list, int* row, int* column) {
  const bool was = pending();
  const QString id = lastClickedID;
  *row = static_cast<int>(lastClickedRow);
  *column = static_cast<int>(lastClickedColumn);
  // Must follow the copies above, since it resets those fields; it also stops the timer, which
  // runs in Multiple mode.
  clear();
  if (!was) {
    return Fired::Nothing;
  }
  // The row pressed on must still hold the track it held then.
  const bool same = *row >= 0 && *row < list.RowCount() && list.CellTag(*row, 0).toString() == id;
  return same ? Fired::Edit : Fired::RowsMoved;
}
