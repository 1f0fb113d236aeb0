#pragma once

#include <QString>

#include <cstdint>

#include "platform/framework/ListBox.h"

// The rows of a track list, read only: one row per listed track, its
// identifier the tag of column 0 and its file name the tag of column 1, the
// cells as the track list shows them (trackRows.h). The saved document, the
// export and the total time are made from them. GUI thread only.
class ListedTracks {
 public:
  virtual ~ListedTracks() = default;
  virtual int trackCount() const = 0;
  // The text of cell `column` of row `row`.
  virtual QString trackCell(int row, int column) const = 0;
  // The tag of column `column` of row `row`, as text.
  virtual QString trackTag(int row, int column) const = 0;
  // The track identifier of row `row`.
  QString trackID(int row) const { return trackTag(row, 0); }
  // The row of the track `id`, -1 for none. An identifier stands on one row; were it on
  // several, this gives one of them (the first, unless the list remembers another).
  virtual int rowOfTrack(const QString& id) const {
    for (int r = 0; r < trackCount(); ++r) {
      if (trackID(r) == id) return r;
    }
    return -1;
  }
  // False while row `row` is a pending list row (fw::ListBox::Row) whose cells
  // are not made yet: reading one makes it.
  virtual bool trackMade(int) const { return true; }
  // The sum of the rows' lengths in microseconds as the list keeps it while rows
  // come and go (fw::ListBox::AmountTotal, each row's amount its length); false
  // when some row came without its length, so that they must be counted.
  virtual bool keptLengthTotal(int64_t*) const { return false; }
};

// The rows of a list box (the window's own list, a test's).
class ListBoxTracks : public ListedTracks {
 public:
  explicit ListBoxTracks(const fw::ListBox& list) : mList(list) {}
  int trackCount() const override { return mList.RowCount(); }
  QString trackCell(int row, int column) const override { return mList.Cell(row, column); }
  QString trackTag(int row, int column) const override {
    return mList.CellTag(row, column).toString();
  }
  bool trackMade(int row) const override { return mList.RowMade(row); }
  int rowOfTrack(const QString& id) const override { return mList.RowWithTag(0, id); }
  bool keptLengthTotal(int64_t* micros) const override {
    if (mList.RowsWithoutAmount() > 0) return false;
    *micros = mList.AmountTotal();
    return true;
  }

 private:
  const fw::ListBox& mList;
};
