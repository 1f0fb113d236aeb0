#pragma once

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <vector>

namespace bench {

// A 400 × 600 window filled by one eleven-column list box with a heading,
// as the track list is set up; `columnWidths` in the list's own notation.
class ListWindow : public fw::Window {
 public:
  explicit ListWindow(const QString& columnWidths) : list(*this, 11) {
    setBounds(0, 0, 400, 600);
    list.setBounds(0, 0, 400, 600);
    list.setHasHeading(true);
    list.setDefaultRowHeight(19);
    list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    list.setColumnWidths(columnWidths);
  }
  fw::ListBox list;
};

// The reference's rows: a plain table model over a vector, as a program that keeps its
// rows in a vector shows them in a view. Each row holds its texts and an identifier.
class VectorModel : public QAbstractTableModel {
 public:
  struct Row {
    QStringList cells;
    QString id;
  };
  explicit VectorModel(int columns) : mColumns(columns) {}
  // Puts `rows` in place of the rows shown (a reset, as a refill is). The rows
  // replaced are handed back, for the caller to free outside what it times: the
  // list box frees the rows it drops on later turns of the event loop.
  std::vector<Row> setRows(std::vector<Row> rows) {
    beginResetModel();
    mRows.swap(rows);
    endResetModel();
    return rows;
  }
  // Removes rows `first` to `last`, one contiguous range, as a model removes rows.
  void removeRange(int first, int last) {
    beginRemoveRows({}, first, last);
    mRows.erase(mRows.begin() + first, mRows.begin() + last + 1);
    endRemoveRows();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : mColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Row& row = mRows[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return row.cells.value(index.column());
    if (role == Qt::UserRole && index.column() == 0) return row.id;
    return {};
  }

 private:
  int mColumns;
  std::vector<Row> mRows;
};

// Lets the list boxes free the rows they dropped (they do so on later turns of the
// event loop), between two timed runs.
inline void freeDroppedRows() {
  for (int i = 0; i < 200; ++i) QApplication::processEvents();
}

// The reference: a plain Qt tree view of the same size over `model`, shown.
inline void showReference(QTreeView& reference, VectorModel& model) {
  reference.setRootIsDecorated(false);
  reference.setUniformRowHeights(true);
  reference.setModel(&model);
  reference.resize(400, 600);
  reference.show();
}

}  // namespace bench
