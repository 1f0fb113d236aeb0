#include "platform/framework/ListBox.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <iterator>

#include "platform/framework/RuntimeException.h"

namespace fw {

// Qt model over the control's own rows; the rows stay the single source.
class ListBox::Model : public QAbstractTableModel {
 public:
  explicit Model(ListBox& owner) : mOwner(owner) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : mOwner.RowCount();
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : mOwner.mColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
      return {};
    }
    return mOwner.mRows[static_cast<size_t>(index.row())].cells.value(index.column());
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole) {
      return false;
    }
    const QString text = value.toString();
    if (text == mOwner.Cell(index.row(), index.column())) {
      return true;
    }
    mOwner.setCell(index.row(), index.column(), text);
    if (mOwner.CellAction) {
      mOwner.CellAction(index.row(), index.column());
    }
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) {
      return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (mOwner.mRows[static_cast<size_t>(index.row())].selectable) {
      f |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
    return f;
  }
  void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
  void endInsert() { endInsertRows(); }
  void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
  void endRemove() { endRemoveRows(); }
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }
  void cellChanged(int row, int column) {
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i);
  }

 private:
  ListBox& mOwner;
};

ListBox::ListBox(int columnCount, QWidget* parent)
    : mColumnCount(columnCount < 1 ? 1 : columnCount), mModel(std::make_unique<Model>(*this)) {
  mView = new QTableView(parent);
  mView->setModel(mModel.get());
  mView->setSelectionBehavior(QAbstractItemView::SelectRows);
  mView->setSelectionMode(QAbstractItemView::SingleSelection);
  mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mView->verticalHeader()->hide();
  mView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  mView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QObject::connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, mView,
                   [this](const QModelIndex& current, const QModelIndex&) {
                     if (mSyncingSelection) {
                       return;
                     }
                     setListIndex(current.isValid() ? current.row() : -1);
                   });
}

ListBox::~ListBox() {
  // The view belongs to its parent widget when it has one; without one it is ours.
  if (mView && !mView->parent()) {
    delete mView;
  } else if (mView) {
    mView->setModel(nullptr);
  }
}

QWidget* ListBox::widget() const { return mView; }

void ListBox::checkRow(int row) const {
  if (row < 0 || row >= RowCount()) {
    throw RuntimeException(QStringLiteral("Row %1 out of bounds").arg(row));
  }
}

void ListBox::checkCell(int row, int column) const {
  checkRow(row);
  if (column < 0 || column >= mColumnCount) {
    throw RuntimeException(QStringLiteral("Column %1 out of bounds").arg(column));
  }
}

void ListBox::AddRow(const QString& text) { AddRow(QStringList{text}); }

void ListBox::AddRow(QStringList cells) {
  Row r;
  r.cells = std::move(cells);
  if (r.cells.size() < mColumnCount) {
    r.cells.resize(mColumnCount);
  }
  const int at = RowCount();
  if (mUpdateDepth > 0) {
    mRows.push_back(std::move(r));
  } else {
    mModel->beginInsert(at);
    mRows.push_back(std::move(r));
    mModel->endInsert();
  }
  mLastIndex = at;
}

void ListBox::AddRows(std::vector<Row> rows) {
  if (rows.empty()) {
    return;
  }
  for (Row& r : rows) {
    if (r.cells.size() < mColumnCount) {
      r.cells.resize(mColumnCount);
    }
  }
  beginUpdate();
  if (mRows.empty()) {
    mRows = std::move(rows);
  } else {
    mRows.insert(mRows.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  endUpdate();
  mLastIndex = RowCount() - 1;
}

void ListBox::beginUpdate() {
  if (mUpdateDepth++ == 0) {
    mModel->beginReset();
  }
}

void ListBox::endUpdate() {
  if (mUpdateDepth > 0 && --mUpdateDepth == 0) {
    mModel->endReset();
  }
}

void ListBox::RemoveRow(int row) {
  checkRow(row);
  mModel->beginRemove(row);
  mRows.erase(mRows.begin() + row);
  mModel->endRemove();
  if (mListIndex == row) {
    setListIndex(-1);
  } else if (mListIndex > row) {
    --mListIndex;
  }
}

void ListBox::DeleteAllRows() {
  const bool hadSelection = mListIndex >= 0;
  beginUpdate();
  mRows.clear();
  endUpdate();
  mLastIndex = -1;
  mListIndex = -1;
  if (hadSelection && Change) {
    Change();
  }
}

void ListBox::MoveRow(int from, int to) {
  checkRow(from);
  checkRow(to);
  if (from == to) {
    return;
  }
  mModel->beginReset();
  Row r = std::move(mRows[static_cast<size_t>(from)]);
  mRows.erase(mRows.begin() + from);
  mRows.insert(mRows.begin() + to, std::move(r));
  mModel->endReset();
}

QString ListBox::Cell(int row, int column) const {
  checkCell(row, column);
  return mRows[static_cast<size_t>(row)].cells.at(column);
}

void ListBox::setCell(int row, int column, const QString& text) {
  checkCell(row, column);
  mRows[static_cast<size_t>(row)].cells[column] = text;
  if (mUpdateDepth == 0) {
    mModel->cellChanged(row, column);
  }
}

QVariant ListBox::CellTag(int row, int column) const {
  checkCell(row, column);
  const std::vector<QVariant>& tags = mRows[static_cast<size_t>(row)].tags;
  return static_cast<size_t>(column) < tags.size() ? tags[static_cast<size_t>(column)] : QVariant();
}

void ListBox::setCellTag(int row, int column, const QVariant& tag) {
  checkCell(row, column);
  std::vector<QVariant>& tags = mRows[static_cast<size_t>(row)].tags;
  if (tags.size() <= static_cast<size_t>(column)) {
    tags.resize(static_cast<size_t>(column) + 1);
  }
  tags[static_cast<size_t>(column)] = tag;
}

bool ListBox::RowSelectable(int row) const {
  checkRow(row);
  return mRows[static_cast<size_t>(row)].selectable;
}

void ListBox::setRowSelectable(int row, bool selectable) {
  checkRow(row);
  mRows[static_cast<size_t>(row)].selectable = selectable;
}

void ListBox::setListIndex(int row) {
  if (row < -1 || row >= RowCount()) {
    throw RuntimeException(QStringLiteral("Row %1 out of bounds").arg(row));
  }
  if (row >= 0 && !mRows[static_cast<size_t>(row)].selectable) {
    row = -1;
  }
  const bool changed = row != mListIndex;
  mListIndex = row;
  mSyncingSelection = true;
  if (row < 0) {
    mView->selectionModel()->clearSelection();
  } else {
    mView->selectionModel()->setCurrentIndex(
        mModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  mSyncingSelection = false;
  if (changed && Change) {
    Change();
  }
}

int ListBox::ScrollPosition() const { return mView->verticalScrollBar()->value(); }

void ListBox::setScrollPosition(int row) { mView->verticalScrollBar()->setValue(row); }

void ListBox::setScrollBarVertical(bool on) {
  mScrollBarVertical = on;
  mView->setVerticalScrollBarPolicy(!on ? Qt::ScrollBarAlwaysOff
                                        : (mAutoHide ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOn));
}

void ListBox::setAutoHideScrollbars(bool on) {
  mAutoHide = on;
  setScrollBarVertical(mScrollBarVertical);
}

bool ListBox::Visible() const { return !mView->isHidden(); }

void ListBox::setVisible(bool visible) { mView->setVisible(visible); }

void ListBox::EditCell(int row, int column) {
  checkCell(row, column);
  mView->edit(mModel->index(row, column));
}

}  // namespace fw
