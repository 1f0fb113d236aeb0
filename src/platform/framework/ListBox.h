#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QTableView;
class QWidget;

namespace fw {

// The framework's list control: rows of text cells, each cell with a tag,
// rows that can be made unselectable (headings), one selected row, in-place
// editing of a cell. Row and column indexes count from 0.
//
// GUI thread only. Events run synchronously, also when code changes the
// selection, as the framework's controls do.
class ListBox {
 public:
  explicit ListBox(int columnCount = 1, QWidget* parent = nullptr);
  virtual ~ListBox();
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  QWidget* widget() const;

  int ColumnCount() const { return mColumnCount; }

  // Rows.
  int RowCount() const { return static_cast<int>(mRows.size()); }
  // Appends a row showing text in column 0 (or the cells given) and makes it
  // LastIndex.
  void AddRow(const QString& text);
  void AddRow(QStringList cells);
  int LastIndex() const { return mLastIndex; }
  // A row as the control keeps it: the cells (padded to ColumnCount when
  // added), the tags by column (may be shorter than the row: a missing tag is
  // empty), and whether it can be selected.
  struct Row {
    QStringList cells;
    std::vector<QVariant> tags;
    bool selectable = true;
  };
  // Appends many rows in one batch (the view catches up once); the last one
  // becomes LastIndex.
  void AddRows(std::vector<Row> rows);
  void RemoveRow(int row);
  void DeleteAllRows();
  // Brackets many row changes: the view catches up once at endUpdate.
  void beginUpdate();
  void endUpdate();
  // Moves a row to another position (drag reordering).
  void MoveRow(int from, int to);

  QString Cell(int row, int column) const;
  void setCell(int row, int column, const QString& text);
  QVariant CellTag(int row, int column) const;
  void setCellTag(int row, int column, const QVariant& tag);
  bool RowSelectable(int row) const;
  void setRowSelectable(int row, bool selectable);

  // The selected row, -1 for none. Selecting an unselectable row selects none.
  int ListIndex() const { return mListIndex; }
  void setListIndex(int row);

  int SortedColumn() const { return mSortedColumn; }
  void setSortedColumn(int column) { mSortedColumn = column; }
  int ScrollPosition() const;
  void setScrollPosition(int row);
  bool ScrollBarVertical() const { return mScrollBarVertical; }
  void setScrollBarVertical(bool on);
  bool AutoHideScrollbars() const { return mAutoHide; }
  void setAutoHideScrollbars(bool on);
  bool Visible() const;
  void setVisible(bool visible);

  // Starts in-place editing of a cell; CellAction runs when the edit ends
  // with a changed text.
  void EditCell(int row, int column);

  std::function<void()> Change;                    // the selection changed
  std::function<void(int row, int column)> CellAction;  // an edit was committed

 private:
  class Model;
  void checkRow(int row) const;
  void checkCell(int row, int column) const;

  int mColumnCount;
  std::vector<Row> mRows;
  int mLastIndex = -1;
  int mListIndex = -1;
  int mSortedColumn = -1;
  bool mScrollBarVertical = false;
  bool mAutoHide = false;
  std::unique_ptr<Model> mModel;
  QTableView* mView = nullptr;
  bool mSyncingSelection = false;
  int mUpdateDepth = 0;
};

}  // namespace fw
