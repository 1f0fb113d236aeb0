#include "platform/framework/ListBox.h"

#include "platform/framework/Clock.h"
#include "platform/framework/DragItem.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/Memory.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/Picture.h"
#include "platform/framework/SortKeys.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace fw {

// A row's parts stay whole when its bytes move (RemoveRows relocates rows).
static_assert(QTypeInfo<QStringList>::isRelocatable);
static_assert(QTypeInfo<QVariant>::isRelocatable);

namespace {
// A change of this many rows or more (a sort, a removal, a fill) leaves enough memory
// freed that its pages are given back once the program is idle.
constexpr size_t kManyRows = 2000;
}  // namespace

// A sort made away from the GUI thread: the texts it reads (QStrings, shared with the
// rows and the dictionary, which only the GUI thread changes: a shared text is copied
// before it is changed), fed to its thread a batch at a time as they are read (the thread
// makes their keys meanwhile, and lets go of them once all are made), then its thread's
// order. Dropping it cancels the feed, which ends its thread soon.
struct ListBox::SortJob {
  int column = -1;
  // A click's: the rows are ordered by the ranks once they land (in the direction asked for
  // then). Otherwise ranking ahead, nothing ordered.
  bool wanted = false;
  // As the reading began: the texts read stand while the rows keep their places and the
  // column its texts; the ranks, while no row is added and the column keeps its texts.
  uint64_t placesVersion = 0;
  uint64_t generation = 0;
  uint64_t columnEdits = 0;
  // The rows' numbers by place as their texts were read.
  std::vector<uint32_t> ids;
  std::unique_ptr<SortKeys::Feed> feed;
  std::optional<KeepMemoryWhileBusy> busy;
  // Written by the thread, read once it has handed the job back: the order, and the ranks
  // of the texts by place in it.
  std::vector<uint32_t> order;
  std::vector<uint32_t> ranks;
  std::exception_ptr error;
  std::thread thread;
  // The thread's hand-back: it sets `finished` and writes to `wakeFd`, which `wake` reads on
  // the window's thread. (A call posted from the thread into Qt's event queue carries data
  // across threads through a lock a race detector cannot see; a descriptor it can.)
  std::atomic<bool> finished{false};
  int wakeFd = -1;
  QSocketNotifier* wake = nullptr;
  // Counts the slices of reading asked for: only the last one asked for runs.
  uint64_t slices = 0;
  ~SortJob() {
    if (wake) {
      // It may be the one whose signal runs now: it goes once that has returned.
      wake->setEnabled(false);
      wake->deleteLater();
    }
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

const std::shared_ptr<Picture> ListBox::RowExtras::kNoPicture;
const std::vector<int> ListBox::RowExtras::kNoOffsets;

// Qt model over the control's own rows; the rows stay the single source. The
// delegate paints the cells, so the model hands out text only for editing.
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
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QString text = mOwner.made(index.row()).cells.value(index.column());
    // What Qt measures of a cell (size hints, key search) need not be longer
    // than a wide screen's line; the editor gets the whole text.
    return role == Qt::EditRole ? text : Graphics::ShowablePart(text, 8192);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return mOwner.mHeadings.value(section);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= mOwner.RowCount()) return false;
    const int r = index.row();
    const int c = index.column();
    mOwner.setCell(r, c, value.toString());
    if (mOwner.CellAction) fw::invoke([&] { mOwner.CellAction(r, c); });
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
  }
  void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
  void endInsert() { endInsertRows(); }
  void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
  void endRemove() { endRemoveRows(); }
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }
  // Rows change places. Said with the hint for columns that did: the rows are all of one
  // height, so the view's row heading (hidden) has nothing of theirs to keep, and it then
  // skips a walk over every row (0.8 ms at 200,000 rows, before the rows could be shown).
  // The column heading keeps its sections through it as it would, by persistent indexes.
  void beginLayout() {
    mOwner.mSelFirst = 0;  // the rows are about to change places
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::HorizontalSortHint);
  }
  void endLayout() { Q_EMIT layoutChanged({}, QAbstractItemModel::HorizontalSortHint); }
  void cellChanged(int row, int column) {
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i);
  }
  void headingChanged(int column) { Q_EMIT headerDataChanged(Qt::Horizontal, column, column); }
  // The rows the model's persistent indexes (the open editor's, the view's current cell)
  // stand on; and each moved to the row `placeOf` gives it, while rows change places.
  std::vector<int> persistentRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : persistentIndexList()) rows.push_back(i.row());
    return rows;
  }
  void movePersistent(const std::function<int(int)>& placeOf) {
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) to << index(placeOf(i.row()), i.column());
    changePersistentIndexList(from, to);
  }

 private:
  ListBox& mOwner;
};

// Paints a cell through the list's paint events with the framework's graphics.
class ListBox::Delegate : public QStyledItemDelegate {
 public:
  Delegate(ListBox& owner, QObject* parent) : QStyledItemDelegate(parent), mOwner(owner) {
    connect(this, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, EndEditHint) { closed(mEditIndex.row(), mEditColumn); });
  }

  // Qt lets go of an editor without closing it when its row goes or the rows are made
  // anew (a removal, a refill): the edit is given up, and the list says its editor closed.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    const bool open = mOpen && editor == mEditor;
    const int row = mEditIndex.row();
    QStyledItemDelegate::destroyEditor(editor, index);
    if (open) closed(row, mEditColumn);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    ListBox& o = mOwner;
    const int r = index.row();
    const int c = index.column();
    const QRect rect = option.rect;
    if (r >= o.RowCount() || rect.width() <= 0 || rect.height() <= 0) return;
    const int w = rect.width();
    const int h = rect.height();
    painter->save();
    painter->translate(rect.topLeft());
    painter->setClipRect(QRect(0, 0, w, h), Qt::IntersectClip);
    Graphics g(painter, w, h);
    bool background = false;
    if (o.CellBackgroundPaint) fw::invoke([&] { background = o.CellBackgroundPaint(g, r, c); });
    const bool selected = r < o.RowCount() && o.row(r).selected;
    const QPalette& pal = o.widget()->palette();
    const QPalette::ColorGroup group =
        o.widget()->hasFocus() ? QPalette::Active : QPalette::Inactive;
    g.setTransparency(0);
    g.setPenSize(1);
    if (selected && !background) {
      g.setForeColor(pal.color(group, QPalette::Highlight));
      g.FillRect(0, 0, w, h);
    }
    if (r >= o.RowCount()) {  // a paint handler removed rows
      painter->restore();
      return;
    }
    const Row& rowData = o.made(r);
    int x = 2;
    if (const std::shared_ptr<Picture>& picture = rowData.extras.picture(); c == 0 && picture) {
      g.DrawPicture(*picture, x, (h - picture->Height()) / 2);
      x += picture->Width() + 4;
    }
    g.setTextFont(o.mTextFont);
    g.setTextSize(o.mTextSize);
    g.setBold(false);
    g.setItalic(false);
    g.setForeColor(
        pal.color(group, selected && !background ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetricsF metrics(g.font());
    const int y = qRound((h - metrics.height()) / 2 + metrics.ascent());
    bool textDone = false;
    if (o.CellTextPaint) fw::invoke([&] { textDone = o.CellTextPaint(g, r, c, x, y); });
    if (!textDone && r < o.RowCount()) {
      const QString text = o.made(r).cells.value(c);
      x += o.CellAlignmentOffset(r, c);
      if (!text.isEmpty()) {
        g.DrawString(text, x, y, qMax(0, w - x - 2));
      }
    }
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    mEditIndex = index;
    mEditColumn = index.column();
    mOpen = true;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) editor->setFont(mOwner.listFont());
    mEditor = editor;
    return editor;
  }

  // The open in-place editor, or nullptr; and the cell it edits.
  QWidget* editor() const { return mOpen ? mEditor.data() : nullptr; }
  QModelIndex editIndex() const { return mOpen ? QModelIndex(mEditIndex) : QModelIndex(); }

 private:
  // The editor closed (or was let go), on row r (-1: its row went) and column c.
  void closed(int r, int c) const {
    if (!mOpen) return;
    mOpen = false;
    mEditIndex = QPersistentModelIndex();
    if (mOwner.CellLostFocus) fw::invoke([&] { mOwner.CellLostFocus(r, c); });
  }

  ListBox& mOwner;
  mutable bool mOpen = false;
  // The edited cell, kept by the model as its rows move, come and go (it becomes invalid
  // when its row goes), so that the edit is committed to the row it was opened on,
  // wherever that row stands by then.
  mutable QPersistentModelIndex mEditIndex;
  mutable int mEditColumn = -1;
  mutable QPointer<QWidget> mEditor;
};

// The table view: mouse, keys, focus and row dragging in the framework's terms.
class ListBox::View : public QTableView {
 public:
  explicit View(ListBox* owner) : mOwner(owner) {}
  // The rows laid out and the scroll bars' ranges set now, not on a later turn of the loop.
  void layOutNow() {
    executeDelayedItemsLayout();
    updateGeometries();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ListBox& o = *mOwner;
    o.mModifiers = e->modifiers();
    const QPoint p = e->position().toPoint();
    const QPoint lp = viewport()->mapTo(this, p);
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    mArmed = false;
    mDragging = false;
    mPendingSingle = -1;
    bool took = false;
    if (o.MouseDown) fw::invoke([&] { took = o.MouseDown(lp.x(), lp.y()); });
    if (took || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)) return;
    const int r = rowAt(p.y());
    const int c = columnAt(p.x());
    if (r < 0 || c < 0) {
      if (r < 0 && !o.mRequiresSelection && o.selectOnly(-1)) o.raiseChange();
      return;
    }
    const QRect cell = visualRect(o.mModel->index(r, c));
    bool consumed = false;
    if (o.CellClick)
      fw::invoke([&] { consumed = o.CellClick(r, c, p.x() - cell.x(), p.y() - cell.y()); });
    if (consumed || r >= o.RowCount() || !o.row(r).selectable) return;
    const bool multiple = o.mSelectionType == SelectionType::Multiple;
    const Qt::KeyboardModifiers m = e->modifiers();
    bool changed = false;
    if (multiple && m.testFlag(Qt::ControlModifier)) {
      changed = o.setRowSelected(r, !o.row(r).selected);
      mAnchor = mEnd = r;
    } else if (multiple && m.testFlag(Qt::ShiftModifier) && mAnchor >= 0 &&
               mAnchor < o.RowCount()) {
      changed = o.selectRange(mAnchor, r);
      mEnd = r;
    } else if (o.row(r).selected) {
      // Keeps a selection of several rows for a drag or a context menu; a
      // plain click selects the row alone when the button goes up.
      if (e->button() == Qt::LeftButton) mPendingSingle = r;
      mAnchor = mEnd = r;
    } else {
      changed = o.selectOnly(r);
      mAnchor = mEnd = r;
    }
    if (changed) o.raiseChange();
    if (e->button() == Qt::LeftButton && r < o.RowCount() && o.row(r).selected &&
        (o.mEnableDrag || o.mEnableDragReorder)) {
      mArmed = true;
      mPressRow = r;
      mPressPos = p;
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    ListBox& o = *mOwner;
    o.mModifiers = e->modifiers();
    const QPoint p = e->position().toPoint();
    const QPoint lp = viewport()->mapTo(this, p);
    if (e->buttons() == Qt::NoButton) {
      if (o.MouseMove) fw::invoke([&] { o.MouseMove(lp.x(), lp.y()); });
      return;
    }
    if (o.MouseDrag) fw::invoke([&] { o.MouseDrag(lp.x(), lp.y()); });
    if (mArmed && !mDragging &&
        (p - mPressPos).manhattanLength() >= QApplication::startDragDistance()) {
      beginDrag();
    }
    if (!mDragging) return;
    if (o.mEnableDrag && (!o.mEnableDragReorder || !viewport()->rect().contains(p))) {
      dragOut();
      return;
    }
    // Near the top or bottom edge the rows scroll, a row per move, so that a
    // drag reaches rows off screen.
    const int edge = o.RowHeight();
    QScrollBar* bar = verticalScrollBar();
    if (p.y() < edge) {
      bar->setValue(bar->value() - 1);
    } else if (p.y() > viewport()->height() - edge) {
      bar->setValue(bar->value() + 1);
    }
    const int position = dropPosition(p);
    if (position != mDropPosition) {
      mDropPosition = position;
      viewport()->update();
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    ListBox& o = *mOwner;
    o.mModifiers = e->modifiers();
    const QPoint p = e->position().toPoint();
    const QPoint lp = viewport()->mapTo(this, p);
    if (mDragging) {
      const bool inside = viewport()->rect().contains(p);
      const int position = dropPosition(p);
      endDrag();
      if (inside && o.mEnableDragReorder) {
        bool refused = false;
        if (o.DragReorderRows) fw::invoke([&] { refused = o.DragReorderRows(position, -1); });
        if (!refused) o.MoveSelectedRows(position);
      }
    } else if (mPendingSingle >= 0 && mPendingSingle < o.RowCount()) {
      if (o.selectOnly(mPendingSingle)) o.raiseChange();
    }
    mPendingSingle = -1;
    mArmed = false;
    if (o.MouseUp) fw::invoke([&] { o.MouseUp(lp.x(), lp.y()); });
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Qt sends press, release, double-click, release: the second press is
    // handled as a press, then DoubleClick follows.
    mousePressEvent(e);
    if (mOwner->DoubleClick) fw::invoke([&] { mOwner->DoubleClick(); });
  }

  void keyPressEvent(QKeyEvent* e) override {
    ListBox& o = *mOwner;
    o.mModifiers = e->modifiers();
    QString key = keyText(e);
    // With Ctrl held X gives control characters as text: a command key
    // reaches the handler as its letter.
    if (e->modifiers().testFlag(Qt::ControlModifier) && e->key() >= Qt::Key_A &&
        e->key() <= Qt::Key_Z) {
      key = QString(QChar(u'a' + (e->key() - Qt::Key_A)));
    }
    bool handled = false;
    if (!key.isEmpty() && o.KeyDown) fw::invoke([&] { handled = o.KeyDown(key); });
    if (handled) {
      e->accept();
      return;
    }
    const int code = keyCodeForQtKey(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
    if (e->modifiers().testFlag(Qt::ShiftModifier) && o.mSelectionType == SelectionType::Multiple &&
        o.ListIndex() >= 0 && extendSelection(code)) {
      e->accept();
      return;
    }
    const int target = keyTarget(code);
    if (target == kNoMove) {
      e->ignore();
      return;
    }
    if (target >= 0) {
      mAnchor = mEnd = target;
      if (o.selectOnly(target)) o.raiseChange();
      scrollTo(o.mModel->index(target, 0));
    }
    e->accept();
  }

  void focusInEvent(QFocusEvent* e) override {
    QTableView::focusInEvent(e);
    viewport()->update();
    if (mOwner->GotFocus) fw::invoke([&] { mOwner->GotFocus(); });
  }
  void focusOutEvent(QFocusEvent* e) override {
    QTableView::focusOutEvent(e);
    viewport()->update();
    if (mOwner->LostFocus) fw::invoke([&] { mOwner->LostFocus(); });
  }
  void enterEvent(QEnterEvent* e) override {
    QTableView::enterEvent(e);
    if (mOwner->MouseEnter) fw::invoke([&] { mOwner->MouseEnter(); });
  }
  void leaveEvent(QEvent* e) override {
    QTableView::leaveEvent(e);
    if (mOwner->MouseExit) fw::invoke([&] { mOwner->MouseExit(); });
  }

 public:
  // The rows this view holds by place for the user's next step: the row a press landed on
  // (a drag's, or the one a release selects alone) and the ends of a Shift selection.
  std::vector<int> heldRows() const {
    std::vector<int> rows;
    for (const int r : {mPressRow, mPendingSingle, mAnchor, mEnd}) {
      if (r >= 0) rows.push_back(r);
    }
    return rows;
  }
  // The rows changed places: each held row goes to where `placeOf` puts the row it named.
  void followRows(const std::function<int(int)>& placeOf) {
    for (int* r : {&mPressRow, &mPendingSingle, &mAnchor, &mEnd}) {
      if (*r >= 0) *r = placeOf(*r);
    }
  }

 protected:
  bool viewportEvent(QEvent* e) override {
    const bool result = QTableView::viewportEvent(e);
    if (e->type() == QEvent::Resize) mOwner->applyColumnWidths();
    return result;
  }

  void paintEvent(QPaintEvent* e) override {
    QTableView::paintEvent(e);
    ListBox& o = *mOwner;
    if (!mDragging || !o.mShowDropIndicator || !o.mEnableDragReorder || mDropPosition < 0) return;
    const int n = o.RowCount();
    const int y = mDropPosition < n ? rowViewportPosition(mDropPosition)
                                    : rowViewportPosition(n - 1) + rowHeight(n - 1) - 1;
    QPainter painter(viewport());
    painter.fillRect(QRect(0, qMax(0, y - 1), viewport()->width(), 2),
                     palette().color(QPalette::Highlight));
  }

 private:
  static constexpr int kNoMove = -2;

  // The first selectable row from r on in steps of `step` (+1 or -1); -1 for none.
  int selectableFrom(int r, int step) const {
    const ListBox& o = *mOwner;
    for (const int n = o.RowCount(); r >= 0 && r < n; r += step) {
      if (o.row(r).selectable) return r;
    }
    return -1;
  }

  // The rows Page Up and Page Down move by: those the view shows, less one
  // that stays in sight.
  int pageRows() const { return qMax(1, viewport()->height() / qMax(1, mOwner->RowHeight()) - 1); }

  // Shift with Up, Down, Page Up, Page Down, Home or End: the selection runs
  // from the anchor (where it started) to an end that the key moves as it
  // would move a single selected row; moving back shrinks it. False when the
  // key is none of these (it is not the selection's).
  bool extendSelection(int code) {
    ListBox& o = *mOwner;
    const int n = o.RowCount();
    // The first and last selected rows, read from the first that may be to the last that
    // is: a long list is not read whole at each key.
    int first = -1, last = -1;
    for (int r = o.mSelFirst, seen = 0; r < n && seen < o.mSelCount; ++r) {
      if (!o.mRows[static_cast<size_t>(r)].selected) continue;
      if (first < 0) first = r;
      last = r;
      ++seen;
    }
    // Which way the key goes, for an anchor or end no longer held.
    int step = 0;
    switch (code) {
      case KeyCode::Up:
      case KeyCode::PageUp:
      case KeyCode::Home:
        step = -1;
        break;
      case KeyCode::Down:
      case KeyCode::PageDown:
      case KeyCode::End:
        step = 1;
        break;
      default:
        return false;
    }
    auto held = [&](int r) { return r >= 0 && r < n && o.row(r).selected; };
    if (!held(mAnchor)) mAnchor = step > 0 ? first : last;
    if (!held(mEnd)) mEnd = step > 0 ? last : first;
    int next = -1;
    switch (code) {
      case KeyCode::Up:
        next = selectableFrom(mEnd - 1, -1);
        break;
      case KeyCode::Down:
        next = selectableFrom(mEnd + 1, 1);
        break;
      case KeyCode::PageUp:
        next = selectableFrom(qMax(0, mEnd - pageRows()), 1);
        break;
      case KeyCode::PageDown:
        next = selectableFrom(qMin(n - 1, mEnd + pageRows()), -1);
        break;
      case KeyCode::Home:
        next = selectableFrom(0, 1);
        break;
      default:  // End
        next = selectableFrom(n - 1, -1);
        break;
    }
    if (next < 0 || next == mEnd) return true;
    mEnd = next;
    if (o.selectRange(mAnchor, mEnd)) o.raiseChange();
    scrollTo(o.mModel->index(mEnd, 0));
    return true;
  }

  // The row a navigation key selects: -1 for none (the key is still the
  // list's), kNoMove when the key is not a navigation key.
  int keyTarget(int code) const {
    const ListBox& o = *mOwner;
    const int n = o.RowCount();
    int first = o.ListIndex();
    int last = first;
    for (int r = n - 1; first >= 0 && r >= first; --r) {
      if (o.row(r).selected) {
        last = r;
        break;
      }
    }
    const int page = pageRows();
    switch (code) {
      case KeyCode::Up:
        return first < 0 ? selectableFrom(n - 1, -1) : selectableFrom(first - 1, -1);
      case KeyCode::Down:
        return selectableFrom(last + 1, 1);
      case KeyCode::Home:
        return selectableFrom(0, 1);
      case KeyCode::End:
        return selectableFrom(n - 1, -1);
      case KeyCode::PageUp:
        return selectableFrom(qMax(0, (first < 0 ? 0 : first) - page), 1);
      case KeyCode::PageDown:
        return selectableFrom(qMin(n - 1, last + page), -1);
      default:
        return kNoMove;
    }
  }

  // Where dragged rows land: before the row under the pointer when it is in
  // that row's upper half, else after it; RowCount below the last row.
  int dropPosition(QPoint p) const {
    const int n = mOwner->RowCount();
    if (n == 0 || p.y() < 0) return 0;
    const int r = rowAt(p.y());
    if (r < 0) return n;
    return p.y() >= rowViewportPosition(r) + rowHeight(r) / 2 ? r + 1 : r;
  }

  void beginDrag() {
    ListBox& o = *mOwner;
    mArmed = false;
    mPendingSingle = -1;
    if (o.mEnableDrag) {
      DragItem drag;
      bool allowed = true;
      if (o.DragRow) {
        fw::invoke([&] { allowed = o.DragRow(drag, mPressRow); });
      } else {
        bool first = true;
        for (int r = 0; r < o.RowCount(); ++r) {
          if (!o.row(r).selected) continue;
          if (!first) drag.AddItem(0, 0, 20, 4);
          first = false;
          drag.setText(o.made(r).cells.value(0));
        }
      }
      if (!allowed) return;
      mOutgoing = std::move(drag);
    }
    mDragging = true;
    mDropPosition = -1;
  }

  void endDrag() {
    mDragging = false;
    mDropPosition = -1;
    viewport()->update();
  }

  // The rows leave the list: a system drag carries the items to other targets.
  void dragOut() {
    endDrag();
    mArmed = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(mOutgoing.toMimeData().release());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }

  ListBox* mOwner;
  bool mArmed = false;
  bool mDragging = false;
  int mPressRow = -1;
  QPoint mPressPos;
  int mPendingSingle = -1;
  int mAnchor = -1;
  int mEnd = -1;  // the moving end of a Shift selection
  int mDropPosition = -1;
  DragItem mOutgoing;
};

ListBox::ListBox(fw::Window& host, int columnCount)
    : Control(host, new View(this)), mColumnCount(columnCount) {
  setUp();
}

ListBox::ListBox(Control& host, int columnCount)
    : Control(host, new View(this)), mColumnCount(columnCount) {
  setUp();
}

void ListBox::setUp() {
  mView = static_cast<View*>(widget());
  if (mColumnCount < 1) mColumnCount = 1;
  mModel = std::make_unique<Model>(*this);
  mHeadings.resize(mColumnCount);
  mMinWidths.assign(static_cast<size_t>(mColumnCount), 0);
  mMaxWidths.assign(static_cast<size_t>(mColumnCount), INT_MAX);
  mColumnEdits.assign(static_cast<size_t>(mColumnCount), 0);
  mView->setModel(mModel.get());
  mView->setItemDelegate(new Delegate(*this, mView));
  mView->setSelectionMode(QAbstractItemView::NoSelection);
  mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mView->setShowGrid(false);
  mView->setWordWrap(false);
  mView->setFocusPolicy(Qt::StrongFocus);
  mView->setMouseTracking(true);
  mView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  mView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* rows = mView->verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = mView->horizontalHeader();
  header->setMinimumSectionSize(0);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->hide();
  QObject::connect(header, &QHeaderView::sectionClicked, mView, [this](int column) {
    bool handled = false;
    if (HeaderPressed) fw::invoke([&] { handled = HeaderPressed(column); });
    if (!handled) {
      if (column == mSortedColumn) {
        mSortDirection = mSortDirection == SortDirection::Ascending ? SortDirection::Descending
                                                                    : SortDirection::Ascending;
      } else {
        mSortedColumn = column;
        mSortDirection = SortDirection::Ascending;
      }
      startSort();
    }
    setSortedColumn(mSortedColumn);  // the header flipped its mark itself: show ours
  });
  QObject::connect(header, &QHeaderView::sectionResized, mView, [this](int column, int, int size) {
    if (column >= mColumnCount) return;
    const int clamped = clampedWidth(column, size);  // the user's resizing stays within the limits
    if (clamped != size) mView->horizontalHeader()->resizeSection(column, clamped);
  });
  applyFont();
  applyScrollBars();
  setBorder(mBorder);
}

ListBox::~ListBox() {
  // A sort's thread ends before the list goes (the event it hands back goes with the list).
  mRankedAhead.clear();
  cancelSort();
  cancelRankingAhead();
  for (const std::shared_ptr<SortJob>& job : mSortThreads) {
    job->feed->cancel();
    if (job->thread.joinable()) job->thread.join();
  }
  // The view and its delegate call back into this object: they go first.
  delete widget();
}

void ListBox::checkRow(int row) const {
  if (row < 0 || row >= RowCount()) {
    throw OutOfBoundsException(QStringLiteral("Row %1 out of bounds").arg(row));
  }
}

void ListBox::checkColumn(int column) const {
  if (column < 0 || column >= mColumnCount) {
    throw OutOfBoundsException(QStringLiteral("Column %1 out of bounds").arg(column));
  }
}

void ListBox::checkCell(int row, int column) const {
  checkRow(row);
  checkColumn(column);
}

// ---- rows ----

void ListBox::AddRow(const QString& text) { AddRow(QStringList{text}); }

void ListBox::AddRow(QStringList cells) {
  Row r;
  r.cells = std::move(cells);
  insertRow(RowCount(), std::move(r));
}

void ListBox::InsertRow(int row, const QString& text) { InsertRow(row, QStringList{text}); }

void ListBox::InsertRow(int row, QStringList cells) {
  if (row < 0 || row > RowCount()) {
    throw OutOfBoundsException(QStringLiteral("Row %1 out of bounds").arg(row));
  }
  Row r;
  r.cells = std::move(cells);
  insertRow(row, std::move(r));
}

void ListBox::countAmount(const Row& r, int sign) {
  if (r.amount == kNoAmount) {
    mRowsWithoutAmount += sign;
  } else {
    mAmountTotal += sign * r.amount;
  }
}

int64_t ListBox::RowAmount(int row) const {
  checkRow(row);
  return this->row(row).amount;
}

void ListBox::setRowAmount(int row, int64_t amount) {
  checkRow(row);
  Row& r = this->row(row);
  countAmount(r, -1);
  r.amount = amount;
  countAmount(r, 1);
}

void ListBox::insertRow(int at, Row r) {
  if (!r.maker && r.cells.size() < mColumnCount) r.cells.resize(mColumnCount);
  if (!r.maker) ++mMadeAtMost;
  r.selected = false;
  countAmount(r, 1);
  rowsChanging();
  if (mUpdateDepth > 0) {
    mRows.insert(mRows.begin() + at, std::move(r));
  } else {
    mModel->beginInsert(at);
    mRows.insert(mRows.begin() + at, std::move(r));
    mModel->endInsert();
  }
  mLastIndex = at;
}

std::vector<ListBox::Row> ListBox::RowStorage(size_t rows) {
  std::vector<Row> fresh;
  fresh.reserve(rows);
  return fresh;
}

void ListBox::AddRows(std::vector<Row> rows) {
  if (rows.empty()) return;
  rowsChanging();
  for (Row& r : rows) {
    if (!r.maker && r.cells.size() < mColumnCount) r.cells.resize(mColumnCount);
    if (!r.maker) ++mMadeAtMost;
    r.selected = false;
    countAmount(r, 1);
  }
  beginUpdate();
  if (mRows.empty()) {
    // The first batch's storage becomes the list's as it is: moving its rows into
    // storage of the list's own would write them all a second time.
    mRows = std::move(rows);
  } else {
    mRows.insert(mRows.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  endUpdate();
  mLastIndex = RowCount() - 1;
}

void ListBox::beginUpdate() {
  if (mUpdateDepth++ == 0) mModel->beginReset();
}

void ListBox::endUpdate() {
  if (mUpdateDepth > 0 && --mUpdateDepth == 0) mModel->endReset();
}

void ListBox::RemoveRow(int row) {
  checkRow(row);
  const bool wasSelected = mRows[static_cast<size_t>(row)].selected;
  rowsRemoving({row});
  countAmount(mRows[static_cast<size_t>(row)], -1);
  if (!mRows[static_cast<size_t>(row)].maker && mMadeAtMost > 0) --mMadeAtMost;
  mModel->beginRemove(row);
  mRows.erase(mRows.begin() + row);
  mModel->endRemove();
  mSelFirst = std::min(mSelFirst, row);
  if (mLastIndex >= RowCount()) mLastIndex = RowCount() - 1;
  if (wasSelected) {
    --mSelCount;
    raiseChange();
  }
}

void ListBox::RemoveRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(rows.begin(), std::lower_bound(rows.begin(), rows.end(), 0));
  rows.erase(std::lower_bound(rows.begin(), rows.end(), RowCount()), rows.end());
  if (rows.empty()) return;
  rowsRemoving(rows);
  const int scroll = ScrollPosition();
  int lostSelected = 0;
  // The row found by its tag stays followed where it stays.
  int found = mFoundByTag.isValid() ? mFoundByTag.row() : -1;
  if (found >= 0) {
    const auto above = std::lower_bound(rows.begin(), rows.end(), found);
    found = above != rows.end() && *above == found ? -1
                                                   : found - static_cast<int>(above - rows.begin());
  }
  beginUpdate();
  // The rows go, and every kept row after the first of them moves up once, to its final
  // place: relocated as bytes (see Row), a stretch of kept rows at a time. Moved one by
  // one, each row was read and written twice with calls out for its parts: a Delete of one
  // row cost about a millisecond for every hundred thousand rows after it.
  Row* const data = mRows.data();
  const size_t count = mRows.size();
  size_t to = static_cast<size_t>(rows.front());
  for (size_t i = 0; i < rows.size();) {
    size_t from = static_cast<size_t>(rows[i]);
    for (; i < rows.size() && static_cast<size_t>(rows[i]) == from; ++i, ++from) {
      lostSelected += data[from].selected ? 1 : 0;
      countAmount(data[from], -1);
      if (!data[from].maker && mMadeAtMost > 0) --mMadeAtMost;
      data[from].~Row();
    }
    const size_t keptUntil = i < rows.size() ? static_cast<size_t>(rows[i]) : count;
    if (keptUntil > from) {
      std::memmove(static_cast<void*>(data + to), static_cast<const void*>(data + from),
                   (keptUntil - from) * sizeof(Row));
    }
    to += keptUntil - from;
  }
  // The places after the last kept row hold nothing of their own now: empty rows there
  // end with the vector's shrinking.
  for (size_t i = to; i < count; ++i) new (static_cast<void*>(data + i)) Row();
  mRows.resize(to);
  mSelFirst = std::min(mSelFirst, rows.front());
  endUpdate();
  if (found >= 0) mFoundByTag = QPersistentModelIndex(mModel->index(found, 0));
  if (rows.size() >= kManyRows) ReleaseFreeMemoryWhenIdle();
  setScrollPosition(std::min(scroll, RowCount()));
  if (mLastIndex >= RowCount()) mLastIndex = RowCount() - 1;
  if (lostSelected > 0) {
    mSelCount -= lostSelected;
    raiseChange();
  }
}

namespace {

// Rows dropped from a list are freed a batch at a time on later turns of the
// event loop: emptying a list of tens of thousands of rows then costs the
// event that did it next to nothing (a search typed over a long list). The
// emptied storage of a long list is freed at once, merged with the blocks freed
// before it: the next fill's batch, made before the list is emptied or after, is
// carved from that space. (Storage kept for a later fill sat beside the batch
// made meanwhile, and the batch went into fresh pages, faulted in each time.)
void freeInBatches(std::shared_ptr<std::vector<ListBox::Row>> rows) {
  constexpr size_t kBatch = 2000;
  rows->resize(rows->size() > kBatch && qApp ? rows->size() - kBatch : 0);
  if (!rows->empty()) {
    QTimer::singleShot(0, qApp, [rows] { freeInBatches(rows); });
  } else if (rows->capacity() > kBatch) {
    std::vector<ListBox::Row>().swap(*rows);
    MergeFreeMemory();
    ReleaseFreeMemoryWhenIdle();
  }
}

}  // namespace

std::vector<ListBox::Row> ListBox::takeAllRows() {
  const bool hadSelection = mSelCount > 0;
  rowsChanging();
  beginUpdate();
  std::vector<Row> old;
  old.swap(mRows);
  mAmountTotal = 0;
  mRowsWithoutAmount = 0;
  mMadeAtMost = 0;
  endUpdate();
  mLastIndex = -1;
  mSelCount = 0;
  mSelFirst = 0;
  if (hadSelection) raiseChange();
  return old;
}

void ListBox::DeleteAllRows() { freeInBatches(std::make_shared<std::vector<Row>>(takeAllRows())); }

ListBox::TakenRows& ListBox::TakenRows::operator=(TakenRows&& other) noexcept {
  if (this != &other) {
    TakenRows dropped(std::move(*this));
    mRows = std::move(other.mRows);
    other.mRows = std::vector<Row>();
    mAmountTotal = other.mAmountTotal;
    mRowsWithoutAmount = other.mRowsWithoutAmount;
    mMadeAtMost = other.mMadeAtMost;
  }
  return *this;
}

ListBox::TakenRows::~TakenRows() {
  if (mRows.capacity() > 0) freeInBatches(std::make_shared<std::vector<Row>>(std::move(mRows)));
}

void ListBox::TakenRows::makePending(const RowMaker& maker) {
  // A long list's rows are looked through only as far as the last one that may be made
  // (most often those shown, near its top).
  for (size_t i = 0; mMadeAtMost > 0 && i < mRows.size(); ++i) {
    Row& r = mRows[i];
    if (r.maker) continue;
    --mMadeAtMost;
    if (!r.cells.isEmpty()) r.cells = QStringList();
    if (r.tags.size() > 1) r.tags.resize(1);
    r.extras = RowExtras();
    r.selectable = true;
    r.maker = &maker;
  }
  mMadeAtMost = 0;
}

ListBox::TakenRows ListBox::TakeRowsOut() {
  // No row before mSelFirst is selected: the selected ones are found from there.
  int selected = mSelCount;
  for (int r = mSelFirst; selected > 0 && r < RowCount(); ++r) {
    if (this->row(r).selected) {
      this->row(r).selected = false;
      --selected;
    }
  }
  TakenRows out;
  out.mAmountTotal = mAmountTotal;
  out.mRowsWithoutAmount = mRowsWithoutAmount;
  out.mMadeAtMost = mMadeAtMost;
  out.mRows = takeAllRows();
  return out;
}

void ListBox::PutRowsBack(TakenRows rows) {
  if (rows.mRows.empty()) return;
  if (!mRows.empty()) {
    AddRows(std::exchange(rows.mRows, {}));
    return;
  }
  rowsChanging();
  beginUpdate();
  mRows = std::exchange(rows.mRows, {});
  mAmountTotal = rows.mAmountTotal;
  mRowsWithoutAmount = rows.mRowsWithoutAmount;
  mMadeAtMost = rows.mMadeAtMost;
  endUpdate();
  mLastIndex = RowCount() - 1;
}

std::vector<ListBox::Row> ListBox::DeleteAllRowsForRefill(size_t rows) {
  // No more than twice the room the new rows need: a long list refilled with a few rows
  // keeps no storage of the long one. Storage short of room is handed over too: its rows
  // are written over all the same, and only the rows beyond them are new.
  if (mRows.capacity() / 2 > rows) {
    DeleteAllRows();
    return {};
  }
  return takeAllRows();
}

void ListBox::Row::reuseAsPending(const RowMaker& rowMaker, QStringView firstTag,
                                  int64_t rowAmount) {
  // A made row's cells, further tags and extras go; a pending row has none to lose.
  if (!cells.isEmpty()) cells = QStringList();
  if (tags.size() != 1) tags.resize(1);
  QVariant& first = tags.front();
  if (first.typeId() == QMetaType::QString) {
    // Written into the text's own memory when it is not shared and has the room;
    // otherwise the text takes memory of its own, and other holders keep theirs.
    static_cast<QString*>(first.data())->setUnicode(firstTag.data(), firstTag.size());
  } else {
    first = QVariant(firstTag.toString());
  }
  extras = RowExtras();
  selectable = true;
  selected = false;
  maker = &rowMaker;
  amount = rowAmount;
}

void ListBox::Row::prefetchForReuse() const noexcept {
  const QVariant& first = tags.front();
  if (first.typeId() == QMetaType::QString) {
    // The text's header (its sharing count and room) lies just before its characters.
    const QChar* text = static_cast<const QString*>(first.constData())->constData();
    __builtin_prefetch(reinterpret_cast<const char*>(text) - 16, 1);
  }
}

void ListBox::MoveRow(int from, int to) {
  checkRow(from);
  checkRow(to);
  if (from == to) return;
  {
    std::vector<uint32_t> order(mRows.size());
    std::iota(order.begin(), order.end(), 0U);
    const auto at = order.begin();
    if (from < to) {
      std::rotate(at + from, at + from + 1, at + to + 1);
    } else {
      std::rotate(at + to, at + from, at + from + 1);
    }
    rowsPermuting(order);
  }
  mModel->beginLayout();
  Row r = std::move(mRows[static_cast<size_t>(from)]);
  mRows.erase(mRows.begin() + from);
  mRows.insert(mRows.begin() + to, std::move(r));
  followRows([&](int x) {
    if (x == from) return to;
    if (from < to && x > from && x <= to) return x - 1;
    if (to < from && x >= to && x < from) return x + 1;
    return x;
  });
  rowsRearranged();
}

void ListBox::MoveSelectedRows(int position) {
  position = qBound(0, position, RowCount());
  if (mSelCount == 0) return;
  std::vector<Row> before;
  std::vector<Row> moved;
  std::vector<Row> after;
  before.reserve(static_cast<size_t>(position));
  moved.reserve(static_cast<size_t>(mSelCount));
  after.reserve(mRows.size() - static_cast<size_t>(position));
  // Where each row held by place goes: its part, and its place within it.
  const std::vector<int> held = heldRows();
  std::vector<std::pair<std::vector<Row>*, size_t>> placed(held.size());
  // The rows' places in the new order, part by part.
  std::vector<uint32_t> order[3];
  for (int r = 0; r < RowCount(); ++r) {
    Row& x = row(r);
    std::vector<Row>& part = x.selected ? moved : (r < position ? before : after);
    order[&part == &before ? 0 : &part == &moved ? 1 : 2].push_back(static_cast<uint32_t>(r));
    if (const auto it = std::lower_bound(held.begin(), held.end(), r);
        it != held.end() && *it == r) {
      placed[static_cast<size_t>(it - held.begin())] = {&part, part.size()};
    }
    part.push_back(std::move(x));
  }
  order[0].insert(order[0].end(), order[1].begin(), order[1].end());
  order[0].insert(order[0].end(), order[2].begin(), order[2].end());
  rowsPermuting(order[0]);
  mModel->beginLayout();
  mRows.clear();
  for (std::vector<Row>* part : {&before, &moved, &after}) {
    std::move(part->begin(), part->end(), std::back_inserter(mRows));
  }
  followRows([&](int r) {
    const auto it = std::lower_bound(held.begin(), held.end(), r);
    if (it == held.end() || *it != r) return r;
    const auto& [part, at] = placed[static_cast<size_t>(it - held.begin())];
    const size_t start = part == &before  ? 0
                         : part == &moved ? before.size()
                                          : before.size() + moved.size();
    return static_cast<int>(start + at);
  });
  rowsRearranged();
}

std::vector<int> ListBox::heldRows() const {
  std::vector<int> rows = mModel->persistentRows();
  const std::vector<int> view = mView->heldRows();
  rows.insert(rows.end(), view.begin(), view.end());
  std::erase_if(rows, [&](int r) { return r < 0 || r >= RowCount(); });
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ListBox::followRows(const std::function<int(int)>& placeOf) {
  mModel->movePersistent(placeOf);
  mView->followRows(placeOf);
}

void ListBox::rowsRearranged() {
  mModel->endLayout();
  mView->viewport()->update();
  // The editor stays where the user is typing: with its row, in sight.
  const auto* delegate = static_cast<const Delegate*>(mView->itemDelegate());
  if (const QModelIndex edited = delegate ? delegate->editIndex() : QModelIndex();
      edited.isValid() && delegate->editor() != nullptr) {
    mView->scrollTo(edited);
  }
}

ListBox::Row& ListBox::made(int r) const {
  // Making a row changes what the list holds, not what it shows: it counts as
  // reading, as answering for a cell does.
  Row& x = const_cast<ListBox*>(this)->row(r);
  if (x.maker) {
    const RowMaker* maker = x.maker;
    const int64_t amount = x.amount;  // counted as given
    x.maker = nullptr;
    ++mMadeAtMost;
    try {
      maker->make(x);
    } catch (...) {
      if (x.cells.size() < mColumnCount) x.cells.resize(mColumnCount);
      x.amount = amount;
      throw;
    }
    if (x.cells.size() < mColumnCount) x.cells.resize(mColumnCount);
    x.amount = amount;
  }
  return x;
}

void ListBox::makeAll() const {
  for (int r = 0; r < RowCount(); ++r) made(r);
}

bool ListBox::RowMade(int row) const {
  checkRow(row);
  return this->row(row).maker == nullptr;
}

QString ListBox::Cell(int row, int column) const {
  checkCell(row, column);
  return made(row).cells.at(column);
}

void ListBox::setCell(int row, int column, const QString& text) {
  checkCell(row, column);
  cellsChanging(column);
  made(row).cells[column] = text;
  if (mUpdateDepth == 0) mModel->cellChanged(row, column);
}

QVariant ListBox::CellTag(int row, int column) const {
  checkCell(row, column);
  const Row& given = this->row(row);
  const Tags& tags =
      given.maker && static_cast<size_t>(column) >= given.tags.size() ? made(row).tags : given.tags;
  return static_cast<size_t>(column) < tags.size() ? tags[static_cast<size_t>(column)] : QVariant();
}

QStringView ListBox::tagText(int r, size_t c) const {
  const Row& given = row(r);
  const Tags& tags = given.maker && c >= given.tags.size() ? made(r).tags : given.tags;
  const QVariant* tag = c < tags.size() ? &tags[c] : nullptr;
  return tag && tag->typeId() == QMetaType::QString
             ? QStringView(*static_cast<const QString*>(tag->constData()))
             : QStringView();
}

int ListBox::RowWithTag(int column, QStringView text) const {
  checkColumn(column);
  const auto c = static_cast<size_t>(column);
  const int last = mFoundByTag.isValid() ? mFoundByTag.row() : -1;
  if (last >= 0 && last < RowCount() && tagText(last, c) == text) return last;
  for (int r = 0; r < RowCount(); ++r) {
    if (tagText(r, c) == text) {
      mFoundByTag = QPersistentModelIndex(mModel->index(r, 0));
      return r;
    }
  }
  mFoundByTag = QPersistentModelIndex();
  return -1;
}

std::vector<QStringView> ListBox::CellTagTexts(const std::vector<int>& rows, int column) const {
  checkColumn(column);
  std::vector<QStringView> texts;
  texts.reserve(rows.size());
  for (const int r : rows) {
    checkRow(r);
    texts.push_back(tagText(r, static_cast<size_t>(column)));
  }
  return texts;
}

std::vector<QStringView> ListBox::CellTagTexts(int column) const {
  checkColumn(column);
  std::vector<QStringView> texts;
  texts.reserve(mRows.size());
  // A long list's array lies in pages the heap takes afresh: mapped at once, not a fault
  // each.
  if (mRows.size() >= kManyRows) MapPagesNow(texts.data(), texts.data() + mRows.size());
  for (int r = 0; r < RowCount(); ++r) texts.push_back(tagText(r, static_cast<size_t>(column)));
  return texts;
}

void ListBox::setCellTag(int row, int column, const QVariant& tag) {
  checkCell(row, column);
  Tags& tags = made(row).tags;
  if (tags.size() <= static_cast<size_t>(column)) tags.resize(static_cast<size_t>(column) + 1);
  tags[static_cast<size_t>(column)] = tag;
}

int ListBox::CellAlignmentOffset(int row, int column) const {
  checkCell(row, column);
  const std::vector<int>& offsets = std::as_const(made(row).extras).alignmentOffsets();
  return static_cast<size_t>(column) < offsets.size() ? offsets[static_cast<size_t>(column)] : 0;
}

void ListBox::setCellAlignmentOffset(int row, int column, int offset) {
  if (CellAlignmentOffset(row, column) == offset) return;  // paint handlers set it every time
  std::vector<int>& offsets = made(row).extras.alignmentOffsets();
  if (offsets.size() <= static_cast<size_t>(column))
    offsets.resize(static_cast<size_t>(column) + 1);
  offsets[static_cast<size_t>(column)] = offset;
  InvalidateCell(row, column);
}

void ListBox::setRowSelectable(int row, bool selectable) {
  checkRow(row);
  this->row(row).selectable = selectable;
  if (!selectable && this->row(row).selected) {
    setRowSelected(row, false);
    raiseChange();
  }
}

void ListBox::setRowPicture(int row, std::shared_ptr<Picture> picture) {
  checkRow(row);
  made(row).extras.setPicture(std::move(picture));
  InvalidateCell(row, 0);
}

// ---- selection ----

void ListBox::setSelectionType(SelectionType type) {
  mSelectionType = type;
  if (type == SelectionType::Single && mSelCount > 1 && selectOnly(ListIndex())) raiseChange();
}

int ListBox::RowAt(int x, int y) const {
  const QPoint p = mView->viewport()->mapFrom(mView, QPoint(x, y));
  return p.y() < 0 ? -1 : mView->rowAt(p.y());
}

ListBox::Pointed ListBox::PointedAt(QPoint at) const {
  Pointed pointed;
  pointed.at = at;
  const QHeaderView* heading = mView->horizontalHeader();
  if (heading->isVisible() && heading->geometry().contains(at)) {
    const QPoint in = heading->mapFrom(mView, at);
    const int column = heading->logicalIndexAt(in.x());
    if (column >= 0) {
      pointed.kind = Pointed::Kind::Heading;
      pointed.column = column;
      pointed.at = QPoint(in.x() - heading->sectionViewportPosition(column), in.y());
    }
    return pointed;
  }
  const QWidget* viewport = mView->viewport();
  const QPoint in = viewport->mapFrom(mView, at);
  if (!viewport->rect().contains(in)) return pointed;
  const int r = mView->rowAt(in.y());
  if (r < 0) return pointed;
  QString identity = CellTag(r, 0).toString();
  if (identity.isEmpty()) return pointed;
  pointed.kind = Pointed::Kind::Row;
  pointed.row = std::move(identity);
  pointed.at = QPoint(in.x(), in.y() - mView->rowViewportPosition(r));
  return pointed;
}

bool ListBox::WhereNow(const Pointed& pointed, QPoint* at) {
  switch (pointed.kind) {
    case Pointed::Kind::Place:
      *at = pointed.at;
      return true;
    case Pointed::Kind::Heading: {
      const QHeaderView* heading = mView->horizontalHeader();
      if (!heading->isVisible() || pointed.column < 0 || pointed.column >= mColumnCount ||
          heading->isSectionHidden(pointed.column) || heading->sectionSize(pointed.column) <= 0) {
        return false;
      }
      const int x = heading->sectionViewportPosition(pointed.column) +
                    std::clamp(pointed.at.x(), 0, heading->sectionSize(pointed.column) - 1);
      *at = heading->mapTo(mView, QPoint(x, pointed.at.y()));
      return true;
    }
    case Pointed::Kind::Row: {
      const int r = RowWithTag(0, pointed.row);
      if (r < 0) return false;
      mView->layOutNow();
      const QWidget* viewport = mView->viewport();
      const int top = mView->rowViewportPosition(r);
      if (top < 0 || top + mView->rowHeight(r) > viewport->height()) {
        mView->scrollTo(mModel->index(r, 0), QAbstractItemView::EnsureVisible);
      }
      const int y = mView->rowViewportPosition(r) +
                    std::clamp(pointed.at.y(), 0, std::max(0, mView->rowHeight(r) - 1));
      *at = viewport->mapTo(mView, QPoint(pointed.at.x(), y));
      return true;
    }
  }
  return false;
}

int ListBox::ListIndex() const {
  if (mSelCount == 0) return -1;
  for (int r = mSelFirst; r < RowCount(); ++r) {
    if (row(r).selected) {
      mSelFirst = r;
      return r;
    }
  }
  return -1;
}

void ListBox::setListIndex(int row) {
  if (row < -1 || row >= RowCount()) {
    throw OutOfBoundsException(QStringLiteral("Row %1 out of bounds").arg(row));
  }
  if (row >= 0 && !this->row(row).selectable) row = -1;
  if (selectOnly(row)) raiseChange();
}

std::vector<int> ListBox::SelectedRows() const {
  std::vector<int> rows;
  rows.reserve(static_cast<size_t>(mSelCount));
  // From the first row that may be selected to the last one that is.
  const size_t count = static_cast<size_t>(mSelCount);
  for (size_t r = static_cast<size_t>(mSelFirst); r < mRows.size() && rows.size() < count; ++r) {
    if (mRows[r].selected) rows.push_back(static_cast<int>(r));
  }
  return rows;
}

bool ListBox::Selected(int row) const {
  checkRow(row);
  return this->row(row).selected;
}

void ListBox::setSelected(int row, bool selected) {
  checkRow(row);
  bool changed = false;
  if (selected && mSelectionType == SelectionType::Single) {
    changed = this->row(row).selectable && selectOnly(row);
  } else {
    changed = setRowSelected(row, selected);
  }
  if (changed) raiseChange();
}

bool ListBox::setRowSelected(int row, bool selected) {
  Row& r = this->row(row);
  if (r.selected == selected || (selected && !r.selectable)) return false;
  r.selected = selected;
  mSelCount += selected ? 1 : -1;
  if (selected && row < mSelFirst) mSelFirst = row;
  InvalidateCell(row, -1);
  return true;
}

bool ListBox::selectOnly(int row) {
  bool changed = false;
  if (mSelCount > (row >= 0 && this->row(row).selected ? 1 : 0)) {
    for (int r = mSelFirst; r < RowCount() && mSelCount > 0; ++r) {
      if (r != row && this->row(r).selected) changed |= setRowSelected(r, false);
    }
  }
  if (row >= 0) changed |= setRowSelected(row, true);
  return changed;
}

bool ListBox::selectRange(int from, int to) {
  if (from > to) std::swap(from, to);
  from = std::max(from, 0);
  to = std::min(to, RowCount() - 1);
  bool changed = false;
  // Only the range and the rows selected around it are reached: a long list is not read
  // whole (Shift with Page Down, key after key, read 200,000 rows twice each).
  int inRange = 0;
  for (int r = from; r <= to; ++r) {
    changed |= setRowSelected(r, true);
    inRange += mRows[static_cast<size_t>(r)].selected ? 1 : 0;
  }
  int outside = mSelCount - inRange;
  for (int r = mSelFirst; r < from && outside > 0; ++r) {
    if (setRowSelected(r, false)) {
      changed = true;
      --outside;
    }
  }
  for (int r = to + 1; r < RowCount() && outside > 0; ++r) {
    if (setRowSelected(r, false)) {
      changed = true;
      --outside;
    }
  }
  if (mSelFirst < from) mSelFirst = from;  // none before it is selected now
  return changed;
}

void ListBox::raiseChange() {
  if (Change) fw::invoke([&] { Change(); });
}

// ---- heading and columns ----

void ListBox::setHasHeading(bool on) {
  mHasHeading = on;
  mView->horizontalHeader()->setVisible(on);
}

QString ListBox::Heading(int column) const {
  checkColumn(column);
  return mHeadings.at(column);
}

void ListBox::setHeading(int column, const QString& caption) {
  checkColumn(column);
  mHeadings[column] = caption;
  mModel->headingChanged(column);
}

std::vector<int> ListBox::columnPixelWidths(const QString& widths, int columnCount,
                                            int totalWidth) {
  const size_t n = static_cast<size_t>(qMax(0, columnCount));
  std::vector<int> result(n, 0);
  std::vector<double> shares(n, 0);
  const QStringList entries = widths.split(QLatin1Char(','));
  int fixed = 0;
  double shareSum = 0;
  for (size_t c = 0; c < n; ++c) {
    const QString e = c < static_cast<size_t>(entries.size())
                          ? entries[static_cast<qsizetype>(c)].trimmed()
                          : QString();
    bool ok = false;
    if (e.endsWith(QLatin1Char('%'))) {
      const double percent = e.chopped(1).trimmed().toDouble(&ok);
      if (ok) result[c] = qMax(0, static_cast<int>(totalWidth * percent / 100.0));
    } else if (e.endsWith(QLatin1Char('*'))) {
      const QString weight = e.chopped(1).trimmed();
      shares[c] = weight.isEmpty() ? 1.0 : qMax(0.0, weight.toDouble(&ok));
      if (!weight.isEmpty() && !ok) shares[c] = 1.0;
      ok = false;
    } else if (!e.isEmpty()) {
      result[c] = qMax(0, e.toInt(&ok));
    }
    if (ok) {
      fixed += result[c];
    } else {
      if (shares[c] == 0 && !e.endsWith(QLatin1Char('*')))
        shares[c] = 1.0;  // missing or unreadable
      shareSum += shares[c];
    }
  }
  const int rest = qMax(0, totalWidth - fixed);
  if (shareSum > 0) {
    int given = 0;
    size_t lastShare = 0;
    for (size_t c = 0; c < n; ++c) {
      if (shares[c] <= 0) continue;
      result[c] = static_cast<int>(rest * shares[c] / shareSum);
      given += result[c];
      lastShare = c;
    }
    result[lastShare] += rest - given;  // rounding: the shares fill the rest exactly
  }
  return result;
}

void ListBox::setColumnWidths(const QString& widths) {
  mColumnWidths = widths;
  applyColumnWidths();
}

void ListBox::applyColumnWidths() {
  const std::vector<int> widths =
      columnPixelWidths(mColumnWidths, mColumnCount, mView->viewport()->width());
  QHeaderView* header = mView->horizontalHeader();
  for (int c = 0; c < mColumnCount; ++c)
    header->resizeSection(c, clampedWidth(c, widths[static_cast<size_t>(c)]));
}

int ListBox::clampedWidth(int column, int width) const {
  const int low = mMinWidths[static_cast<size_t>(column)];
  return qBound(low, width, qMax(low, mMaxWidths[static_cast<size_t>(column)]));
}

int ListBox::ColumnWidth(int column) const {
  return mView->horizontalHeader()->sectionSize(column);
}

void ListBox::setColumnMinWidth(int column, int width) {
  if (column < 0 || column >= mColumnCount) return;
  mMinWidths[static_cast<size_t>(column)] = qMax(0, width);
  applyColumnWidths();
}

void ListBox::setColumnMaxWidth(int column, int width) {
  if (column < 0 || column >= mColumnCount) return;
  mMaxWidths[static_cast<size_t>(column)] = qMax(0, width);
  applyColumnWidths();
}

void ListBox::setColumnsResizable(bool on) {
  mColumnsResizable = on;
  mView->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive
                                                     : QHeaderView::Fixed);
}

// ---- sorting ----

void ListBox::setSortedColumn(int column) {
  mSortedColumn = column >= 0 && column < mColumnCount ? column : -1;
  if (mSortJob && mSortJob->column != mSortedColumn) cancelSort();  // the mark says no more
  mView->horizontalHeader()->setSortIndicator(
      mSortedColumn,
      mSortDirection == SortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QCollator ListBox::sortCollator() {
  // The user's locale; where none is set (the C locale compares code points, which would
  // put "Étude" after "Scale" and every non-Latin title last), the common order of
  // Unicode's collation.
  const QLocale locale = QLocale().language() == QLocale::C
                             ? QLocale(QLocale::English, QLocale::UnitedStates)
                             : QLocale();
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  return collator;
}

void ListBox::RowMaker::cellTexts(const Row* const*, int, int, QString*, bool*) const {}

void ListBox::readColumn(int c, int from, int to,
                         const std::function<void(const QString&)>& take) const {
  // The texts of pending rows come from their makers a batch at a time, and the rows stay
  // pending, so that sorting a long list does not leave every row's cells made (tens of
  // megabytes that would stay until the list is emptied). A row its maker does not answer
  // for is read from a copy made of it and dropped at once; a maker that fails makes the
  // row itself fail as it would when made.
  constexpr int kBatch = 64;
  const Row* batch[kBatch];
  QString texts[kBatch];
  bool given[kBatch];
  Row copy;
  const auto copiedText = [&](int r) {
    const Row& row = this->row(r);
    copy.tags = row.tags;
    copy.cells.clear();
    copy.extras = RowExtras();
    copy.amount = row.amount;
    try {
      row.maker->make(copy);
    } catch (...) {
      return made(r).cells.at(c);
    }
    return copy.cells.value(c);
  };
  for (int r = from; r < to;) {
    const Row& first = this->row(r);
    if (!first.maker) {
      take(first.cells.at(c));
      ++r;
      continue;
    }
    // The pending rows from r on that share its maker.
    int count = 0;
    while (count < kBatch && r + count < to && this->row(r + count).maker == first.maker) {
      batch[count] = &this->row(r + count);
      texts[count] = QString();
      given[count] = false;
      ++count;
    }
    first.maker->cellTexts(batch, count, c, texts, given);
    for (int k = 0; k < count; ++k) {
      take(given[k] ? texts[k] : copiedText(r + k));
    }
    r += count;
  }
}

namespace {
// A sort's texts are read on threads of this many rows each at the most (for tests, of the
// count set when it is not 0), at least two such runs at a time, and on at most this many
// threads: a slice of reading keeps the window's thread some 20 ms at the most.
constexpr size_t kReadThreadRows = 4096;
size_t gReadThreadRowsForTests = 0;
constexpr size_t kMostReadThreads = 8;
size_t readThreadsAtMost() {
  return std::min<size_t>(kMostReadThreads, std::max(1U, std::thread::hardware_concurrency()));
}
int gSortAwayFrom = -1;
constexpr int kSortAwayFrom = 20000;
// Lists from this many rows on sort away from the GUI thread, and their rows are put in
// order in spare storage.
int placeAsideFrom() { return gSortAwayFrom >= 0 ? gSortAwayFrom : kSortAwayFrom; }
size_t rowsPerReadThread() {
  return gReadThreadRowsForTests > 0 ? gReadThreadRowsForTests : kReadThreadRows;
}
// Threads kept for the life of the process that take the parts of a long list's work (a
// sort's reading, walking and placing), so that no piece of work starts threads of its own:
// some 30 µs each, one after another, and their stacks' first pages faulted in.
class Crew {
 public:
  static Crew& get() {
    static Crew* const crew = new Crew();  // never destroyed: its threads outlive statics
    return *crew;
  }
  // Runs part(0) … part(parts - 1): the first here, the others on the crew's threads (here
  // too when no thread is to be had, or none is free first); returns once all have run. A
  // part must not throw. One piece of work at a time: a second caller waits its turn.
  void run(size_t parts, const std::function<void(size_t)>& part) {
    const std::lock_guard turn(mTurn);
    std::unique_lock lock(mMutex);
    while (mThreads + 1 < parts) {
      try {
        std::thread([this] { work(); }).detach();
        ++mThreads;
      } catch (const std::system_error&) {
        break;
      }
    }
    const uint64_t job = ++mJob;
    mPart = &part;
    mParts = parts;
    mNext = 1;
    mLeft = parts - 1;
    lock.unlock();
    mWake.notify_all();
    part(0);
    for (size_t t = 0; take(job, &t);) runPart(t);
    lock.lock();
    mDone.wait(lock, [&] { return mLeft == 0; });
    mPart = nullptr;
  }

 private:
  bool take(uint64_t job, size_t* t) {
    const std::lock_guard lock(mMutex);
    if (mJob != job || mNext >= mParts) return false;
    *t = mNext++;
    return true;
  }
  void runPart(size_t t) {
    const std::function<void(size_t)>* part;
    {
      const std::lock_guard lock(mMutex);
      part = mPart;
    }
    (*part)(t);
    const std::lock_guard lock(mMutex);
    if (--mLeft == 0) mDone.notify_all();
  }
  void work() {
    uint64_t seen = 0;
    for (;;) {
      uint64_t job;
      {
        std::unique_lock lock(mMutex);
        mWake.wait(lock, [&] { return mJob != seen; });
        job = seen = mJob;
      }
      for (size_t t = 0; take(job, &t);) runPart(t);
    }
  }
  std::mutex mTurn;
  std::mutex mMutex;
  std::condition_variable mWake, mDone;
  size_t mThreads = 0;
  uint64_t mJob = 0;
  const std::function<void(size_t)>* mPart = nullptr;
  size_t mParts = 0, mNext = 0, mLeft = 0;
};
void runInParts(size_t parts, const std::function<void(size_t)>& part) {
  if (parts <= 1) {
    if (parts == 1) part(0);
    return;
  }
  Crew::get().run(parts, part);
}
// A long list's work over all its rows is shared among threads, a run of this many rows
// at least each (in tests, as many as a reading thread's).
constexpr size_t kRowsPerPart = 16384;
size_t partsFor(size_t rows) {
  const size_t each = gReadThreadRowsForTests > 0 ? gReadThreadRowsForTests : kRowsPerPart;
  return std::clamp<size_t>(rows / each, 1, readThreadsAtMost());
}
}  // namespace

int ListBox::readThreadRows() {
  return static_cast<int>(readThreadsAtMost() * rowsPerReadThread());
}

bool ListBox::readColumnOnThreads(int c, int from, int to,
                                  const std::function<void(QString)>& take) const {
  const size_t base = static_cast<size_t>(from);
  const size_t n = static_cast<size_t>(to - from);
  const size_t threads =
      std::min((n + rowsPerReadThread() - 1) / rowsPerReadThread(), readThreadsAtMost());
  if (threads < 2) return false;
  // Each thread reads a run of the rows into its places: a made row's cell, a pending row's
  // text as its maker answers it, a batch at a time; the rows it leaves are read here after.
  // This thread takes a run too, and waits for the others: no event runs meanwhile, so
  // nothing changes the rows or what their makers read.
  std::vector<QString> texts(n);
  const std::unique_ptr<bool[]> given(new bool[n]());
  // Places count from `from`.
  const auto read = [&](size_t at, size_t end) {
    constexpr int kBatch = 64;
    const Row* batch[kBatch];
    for (size_t i = at; i < end;) {
      const Row& first = mRows[base + i];
      if (!first.maker) {
        texts[i] = first.cells.at(c);
        given[i] = true;
        ++i;
        continue;
      }
      if (!first.maker->cellTextsOnThreads()) {
        ++i;
        continue;
      }
      int count = 0;
      while (count < kBatch && i + static_cast<size_t>(count) < end &&
             mRows[base + i + static_cast<size_t>(count)].maker == first.maker) {
        batch[count] = &mRows[base + i + static_cast<size_t>(count)];
        ++count;
      }
      first.maker->cellTexts(batch, count, c, texts.data() + i, given.get() + i);
      i += static_cast<size_t>(count);
    }
  };
  std::vector<std::exception_ptr> errors(threads);
  const auto run = [&](size_t t) {
    try {
      read(n * t / threads, n * (t + 1) / threads);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  runInParts(threads, run);
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  // In the rows' order; the rows left unanswered read as readColumn reads them.
  for (size_t i = 0; i < n;) {
    if (given[i]) {
      take(std::move(texts[i]));
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < n && !given[end]) ++end;
    readColumn(c, static_cast<int>(base + i), static_cast<int>(base + end), take);
    i = end;
  }
  return true;
}

void ListBox::applyOrder(std::vector<uint32_t> order) {
  const size_t n = mRows.size();
  // A long list's rows are placed in the spare storage, a run of places per thread, and it
  // becomes the list's; what held them holds copies of the same bytes, whose parts are the
  // placed rows' now: emptied in place on a thread, nothing of theirs freed (spareLater).
  std::vector<Row> spare;
  // (Made ready long since, as the ranks were made or the last sort ended.)
  if (n >= static_cast<size_t>(placeAsideFrom()) && mSpare.valid()) {
    try {
      spare = mSpare.get();
    } catch (const std::exception&) {
      spare.clear();  // not made (no memory): the rows are ordered in place
    }
  }
  const bool placing = n >= static_cast<size_t>(placeAsideFrom()) && spare.size() == n;
  // Where each row held by place goes (order names the row each place takes), found
  // before the moves use order up (as the rows are placed, when they are).
  const std::vector<int> byPlace = heldRows();
  std::vector<int> heldAt(byPlace.size(), -1);
  const auto noteHeld = [&](size_t at) {
    const int r = static_cast<int>(order[at]);
    if (r < byPlace.front() || r > byPlace.back()) return;
    const auto it = std::lower_bound(byPlace.begin(), byPlace.end(), r);
    if (it != byPlace.end() && *it == r) {
      heldAt[static_cast<size_t>(it - byPlace.begin())] = static_cast<int>(at);
    }
  };
  for (size_t at = 0; at < n && !byPlace.empty() && !placing; ++at) noteHeld(at);
  const auto followHeld = [&] {
    followRows([&](int r) {
      const auto it = std::lower_bound(byPlace.begin(), byPlace.end(), r);
      return it != byPlace.end() && *it == r ? heldAt[static_cast<size_t>(it - byPlace.begin())]
                                             : r;
    });
  };
  // The rows' numbers are placed with the rows, by the same threads, when they are placed.
  const bool numbersAlong = placing && !mRowIds.empty() && mRowIds.size() == n;
  rowsPermuting(order, !numbersAlong);
  if (placing) {
    Row* const to = spare.data();
    const Row* const from = mRows.data();
    if (numbersAlong) mIdsScratch.resize(n);
    // Each held row is met by one thread, which notes its place alone.
    const size_t parts = partsFor(n);
    runInParts(parts, [&](size_t part) {
      constexpr size_t kAhead = 16;
      const size_t begin = n * part / parts;
      const size_t end = n * (part + 1) / parts;
      for (size_t i = begin; i < end; ++i) {
        if (i + kAhead < end) __builtin_prefetch(from + order[i + kAhead]);
        std::memcpy(static_cast<void*>(to + i), static_cast<const void*>(from + order[i]),
                    sizeof(Row));
        if (numbersAlong) mIdsScratch[i] = mRowIds[order[i]];
        if (!byPlace.empty()) noteHeld(i);
      }
    });
    if (numbersAlong) mRowIds.swap(mIdsScratch);
    mModel->beginLayout();
    mRows.swap(spare);
    followHeld();
    rowsRearranged();
    spareLater(std::move(spare));
    mOrderSpare = std::move(order);
    return;
  }
  mModel->beginLayout();
  // The rows move into their places in the list's own storage, a cycle of the
  // permutation at a time: each row's bytes are moved once (see Row) and no second list is
  // written. The row after next in the cycle is asked for ahead.
  const auto move = [this](size_t to, const void* from) {
    std::memcpy(static_cast<void*>(&mRows[to]), from, sizeof(Row));
  };
  alignas(Row) unsigned char held[sizeof(Row)];
  for (size_t start = 0; start < n; ++start) {
    if (order[start] == start) continue;
    std::memcpy(held, static_cast<const void*>(&mRows[start]), sizeof(Row));
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      order[at] = static_cast<uint32_t>(at);  // placed
      if (from == start) {
        move(at, held);
        break;
      }
      __builtin_prefetch(&mRows[order[from]]);
      move(at, &mRows[from]);
      at = from;
    }
  }
  followHeld();
  rowsRearranged();
  // Spare storage of another size (rows came or went since) is made the list's size.
  if (n >= static_cast<size_t>(placeAsideFrom()) && !mSpare.valid()) spareLater(std::move(spare));
}

void ListBox::spareLater(std::vector<Row> old) {
  if (mSpare.valid()) return;  // under way
  const size_t n = mRows.size();
  const size_t room = std::max(mRows.capacity(), n + n / 16);
  try {
    mSpare = std::async(std::launch::async, [old = std::move(old), n, room]() mutable {
      // Housekeeping nobody waits on, which gives its processor up between steps of some
      // 200 KB: the system may wake the window's thread on this one (it did, right after a
      // sort, as the window's thread waited for the X server), and let it wait up to a
      // clock tick (4 ms) before it preempts this thread, holding the painting of the
      // sorted rows up.
      constexpr size_t kStep = 2048;
      // Copies of the list's rows' bytes: their parts are the list's.
      for (size_t i = 0; i < old.size(); ++i) {
        new (static_cast<void*>(&old[i])) Row();
        if (i % kStep == kStep - 1) std::this_thread::yield();
      }
      if (old.capacity() < room) {
        std::vector<Row>().swap(old);
        old.reserve(room);
        for (size_t at = 0; at < room; at += kStep) {
          MapPagesNow(old.data() + at, old.data() + std::min(room, at + kStep));
          std::this_thread::yield();
        }
      }
      if (old.size() > n) old.resize(n);
      while (old.size() < n) {
        old.resize(std::min(n, old.size() + kStep));
        std::this_thread::yield();
      }
      return std::move(old);
    });
  } catch (const std::system_error&) {
    // No thread: no spare, the rows are sorted in place.
    for (Row& r : old) new (static_cast<void*>(&r)) Row();
  }
}

void ListBox::Sort() {
  cancelSort();
  if (mSortedColumn < 0 || mRows.size() < 2) return;
  const int c = mSortedColumn;
  const bool ascending = mSortDirection == SortDirection::Ascending;
  if (ranksKept(c)) {
    // The texts ranked by an earlier sort of this column, which still stand.
    sortByRanks(c, ascending);
    return;
  }
  const size_t n = mRows.size();
  // A long list's keys take megabytes at the top of the heap: kept there, not given back
  // as they are freed, so that what runs right after (the program taking the new order, a
  // sort the other way) finds those pages mapped; they go back once the program is idle.
  std::optional<KeepMemoryWhileBusy> busy;
  if (n >= kManyRows) busy.emplace();
  // Each text's sort key once, then the rows in the order of their keys.
  SortKeys keys(sortCollator());
  keys.reserve(n);
  readColumn(c, 0, RowCount(), [&](const QString& text) { keys.add(text); });
  std::vector<uint32_t> ranks;
  std::vector<uint32_t> order = keys.order(ascending, 1, &ranks);
  numberRows();
  keepRanks(c, mRowIds, order, ranks);
  applyOrder(std::move(order));
  // The keys and the copies are freed: the end of `busy` has their pages go back once the
  // program is idle.
}

bool ListBox::FinishSort() {
  if (!mSortJob) return true;
  if (LateWriters::held()) return false;
  const int c = mSortJob->column;
  cancelSort();
  if (c != mSortedColumn) return true;
  Sort();
  if (Sorted) fw::invoke([&] { Sorted(); });
  return true;
}

// ---- ranks ----

void ListBox::rowsChanging() {
  ++mRowsVersion;
  ++mPlacesVersion;
  dropRanks();
  cancelRankingAhead();
  rankAheadLater();
}

void ListBox::cellsChanging(int column) {
  ++mRowsVersion;
  const auto c = static_cast<size_t>(column);
  if (c < mColumnEdits.size()) ++mColumnEdits[c];
  if (c < mColumnRanks.size()) {
    std::vector<uint32_t>().swap(mColumnRanks[c]);
    std::vector<uint32_t>().swap(mColumnByRank[c]);
  }
  if (mRankingAhead && mRankingAhead->column == column) cancelRankingAhead();
  // Ranked again when it is ranked ahead.
  if (std::find(mRankedAhead.begin(), mRankedAhead.end(), column) != mRankedAhead.end()) {
    rankAheadLater();
  }
}

void ListBox::rowsRemoving(const std::vector<int>& places) {
  ++mRowsVersion;
  ++mPlacesVersion;
  if (mRowIds.size() != mRows.size()) return;
  // The kept numbers close up as the rows will; the ranks by number stay as they are.
  size_t to = 0;
  size_t next = 0;
  for (size_t at = 0; at < mRowIds.size(); ++at) {
    if (next < places.size() && static_cast<size_t>(places[next]) == at) {
      ++next;
      continue;
    }
    mRowIds[to++] = mRowIds[at];
  }
  mRowIds.resize(to);
}

void ListBox::rowsPermuting(const std::vector<uint32_t>& order, bool numbers) {
  ++mRowsVersion;
  ++mPlacesVersion;
  if (!numbers || mRowIds.empty() || mRowIds.size() != order.size()) return;
  mIdsScratch.resize(order.size());
  for (size_t at = 0; at < order.size(); ++at) mIdsScratch[at] = mRowIds[order[at]];
  mRowIds.swap(mIdsScratch);
}

void ListBox::numberRows() {
  if (!mRowIds.empty() && mRowIds.size() == mRows.size()) return;
  // Numbers given anew: ranks kept by former ones (none should be) and work under way by
  // them no longer stand.
  dropRanks();
  mRowIds.resize(mRows.size());
  std::iota(mRowIds.begin(), mRowIds.end(), 0U);
}

void ListBox::keepRanks(int column, const std::vector<uint32_t>& ids,
                        const std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks) {
  if (column < 0 || column >= mColumnCount || order.empty() || ids.size() != order.size() ||
      ranks.size() != order.size() || mRowIds.empty()) {
    return;
  }
  if (mColumnRanks.size() < static_cast<size_t>(mColumnCount)) {
    mColumnRanks.resize(static_cast<size_t>(mColumnCount));
    mColumnByRank.resize(static_cast<size_t>(mColumnCount));
  }
  // Numbers run up to the count of rows numbered, which rows removed since leave as it was.
  uint32_t numbers = 0;
  for (const uint32_t id : ids) numbers = std::max(numbers, id + 1);
  for (const uint32_t id : mRowIds) numbers = std::max(numbers, id + 1);
  std::vector<uint32_t>& kept = mColumnRanks[static_cast<size_t>(column)];
  kept.assign(numbers, 0);
  for (size_t i = 0; i < order.size(); ++i) kept[ids[order[i]]] = ranks[i];
  // The order gives the ranks from the lowest or from the highest.
  std::vector<uint32_t>& byRank = mColumnByRank[static_cast<size_t>(column)];
  byRank.resize(order.size());
  const bool rising = ranks.front() <= ranks.back();
  for (size_t i = 0; i < order.size(); ++i) {
    byRank[rising ? i : order.size() - 1 - i] = ids[order[i]];
  }
}

void ListBox::dropRanks() {
  ++mRanksGeneration;
  std::vector<uint32_t>().swap(mRowIds);
  mColumnRanks.clear();
  mColumnByRank.clear();
  std::vector<uint32_t>().swap(mIdsScratch);
  std::vector<uint32_t>().swap(mPlaceOf);
  std::vector<uint32_t>().swap(mOrderSpare);
}

void ListBox::sortByRanks(int c, bool ascending) {
  const std::vector<uint32_t>& kept = mColumnRanks[static_cast<size_t>(c)];
  const std::vector<uint32_t>& byRank = mColumnByRank[static_cast<size_t>(c)];
  const size_t n = mRows.size();
  // The numbers walked in the order of their ranks (from the highest when descending), each
  // giving the place of its row, where it still has one; the places of equal ranks in
  // their order. Each row's number comes once: any other count is a fault, and the rows
  // are then ordered by counting their ranks.
  mPlaceOf.assign(kept.size(), UINT32_MAX);
  for (size_t at = 0; at < n; ++at) mPlaceOf[mRowIds[at]] = static_cast<uint32_t>(at);
  const size_t total = byRank.size();
  const auto walked = [&](size_t i) { return byRank[ascending ? i : total - 1 - i]; };
  // A long list's numbers are walked in runs on threads, each run from the start of a group.
  const size_t parts = partsFor(total);
  std::vector<size_t> bounds(parts + 1, total);
  bounds[0] = 0;
  for (size_t t = 1; t < parts; ++t) {
    size_t b = std::max(bounds[t - 1], total * t / parts);
    while (b > 0 && b < total && kept[walked(b)] == kept[walked(b - 1)]) ++b;
    bounds[t] = b;
  }
  // Each run's places go where its numbers start (the storage of the last order: its
  // pages are in hand), then the runs close up over the numbers of rows removed since.
  std::vector<uint32_t> order = std::move(mOrderSpare);
  order.resize(total);
  std::vector<size_t> placed(parts);
  runInParts(parts, [&](size_t t) {
    uint32_t* const out = order.data() + bounds[t];
    size_t count = 0;
    for (size_t g = bounds[t]; g < bounds[t + 1];) {
      // The group of equal ranks from the g-th number walked.
      const uint32_t rank = kept[walked(g)];
      const size_t first = count;
      size_t end = g;
      for (; end < bounds[t + 1] && kept[walked(end)] == rank; ++end) {
        const uint32_t place = mPlaceOf[walked(end)];
        if (place != UINT32_MAX) out[count++] = place;
      }
      if (count - first > 1) std::sort(out + first, out + count);
      g = end;
    }
    placed[t] = count;
  });
  size_t count = placed[0];
  for (size_t t = 1; t < parts; ++t) {
    if (count != bounds[t]) {
      std::memmove(order.data() + count, order.data() + bounds[t], placed[t] * sizeof(uint32_t));
    }
    count += placed[t];
  }
  order.resize(count);
  if (order.size() != n) {
    std::vector<uint32_t> ranks(n);
    for (size_t at = 0; at < n; ++at) ranks[at] = kept[mRowIds[at]];
    order = SortKeys::orderByRanks(ranks, ascending);
  }
  applyOrder(std::move(order));
}

namespace {
int gRankAheadFrom = -1;
// For tests: the rows a slice of the reading reads at most (0: as many as its time allows).
int gReadRowsForTests = 0;
// How long a slice of the reading of a sort's texts keeps the window's thread.
constexpr double kSliceMicroseconds = 8000;
// Ranking ahead waits this long after the rows changed, and reads nothing until input has
// been quiet this long.
constexpr int kRankAheadAfterMs = 200;
constexpr double kQuietMicroseconds = 100000;

// When input (a key, a button, the wheel) last came to the application.
double gLastInput = 0;
class InputWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
        gLastInput = Microseconds();
        break;
      default:
        break;
    }
    return false;
  }
};
void watchInput() {
  static QPointer<InputWatch> watch;
  if (!watch && qApp) {
    watch = new InputWatch(qApp);
    qApp->installEventFilter(watch);
  }
}
// Microseconds until input has been quiet long enough for work that waits for it (0: now).
double untilQuiet() {
  if (gRankAheadFrom >= 0) return 0;
  return std::max(0.0, gLastInput + kQuietMicroseconds - Microseconds());
}
}  // namespace

void ListBox::setSortAwayFromForTests(int rows, int readAtATime, int readThreadRows) {
  gSortAwayFrom = rows;
  gReadThreadRowsForTests =
      rows >= 0 && readThreadRows > 0 ? static_cast<size_t>(readThreadRows) : 0;
  gReadRowsForTests = rows >= 0 && readAtATime > 0 ? readAtATime : 0;
}

void ListBox::setRankAheadFromForTests(int rows) { gRankAheadFrom = rows; }

void ListBox::setColumnsRankedAhead(std::vector<int> columns) {
  mRankedAhead = std::move(columns);
  watchInput();
  rankAheadLater();
}

void ListBox::cancelSort() {
  if (mSortJob) {
    if (mSortJob->feed) mSortJob->feed->cancel();
    mSortJob.reset();
    rankAheadLater();
  }
}

void ListBox::cancelRankingAhead() {
  if (mRankingAhead) {
    mRankingAhead->feed->cancel();
    mRankingAhead.reset();
  }
}

void ListBox::rankAheadLater() {
  // Called as the rows begin to change: their count is looked at once the time has come.
  if (mRankedAhead.empty()) return;
  if (!mRankAheadTimer) {
    mRankAheadTimer = new QTimer(mModel.get());
    mRankAheadTimer->setSingleShot(true);
    QObject::connect(mRankAheadTimer, &QTimer::timeout, mModel.get(),
                     [this] { fw::invoke([&] { rankAhead(); }); });
  }
  mRankAheadTimer->start(gRankAheadFrom >= 0 ? 0 : kRankAheadAfterMs);
}

void ListBox::rankAhead() {
  // A sort in flight or a ranking under way calls for the next one as it ends.
  if (mRankingAhead || mSortJob) return;
  const int from = gRankAheadFrom >= 0 ? gRankAheadFrom : kSortAwayFrom;
  if (RowCount() < std::max(from, 2) || mRankAheadFailed == mRanksGeneration) return;
  if (LateWriters::held()) {
    LateWriters::whenFree(mModel.get(), [this] { rankAheadLater(); });
    return;
  }
  if (const double wait = untilQuiet(); wait > 0) {
    mRankAheadTimer->start(static_cast<int>(wait / 1000) + 1);
    return;
  }
  for (const int c : mRankedAhead) {
    if (c < 0 || c >= mColumnCount || ranksKept(c)) continue;
    if (gRankAheadFrom < 0 && ColumnWidth(c) <= 0) continue;  // not shown
    startRanking(c, false);
    return;
  }
}

void ListBox::startSort() {
  const int c = mSortedColumn;
  // The ranking of this column a click asked for goes on; it orders the rows the way asked
  // for when it lands.
  if (mSortJob && c >= 0 && mSortJob->column == c && mSortJob->feed) return;
  cancelSort();
  const int n = RowCount();
  if (c < 0 || n < 2) return;
  const int from = placeAsideFrom();
  // The ranks an earlier sort or the ranking ahead kept of this column, while they stand,
  // give the order at once, with no text read: the rows are put in it in one step, unless a
  // reader holds late writers off (then once it has ended).
  if (ranksKept(c)) {
    if (!LateWriters::held()) {
      sortByRanks(c, mSortDirection == SortDirection::Ascending);
      if (Sorted) fw::invoke([&] { Sorted(); });
      return;
    }
    auto job = std::make_shared<SortJob>();
    job->column = c;
    job->wanted = true;
    mSortJob = job;
    LateWriters::whenFree(mModel.get(), [this, job] { sortLanded(job); });
    return;
  }
  if (n < from) {
    Sort();
    if (Sorted) fw::invoke([&] { Sorted(); });
    return;
  }
  // A ranking ahead of this column is taken over: it goes on where it is.
  if (mRankingAhead && mRankingAhead->column == c) {
    std::shared_ptr<SortJob> job = std::exchange(mRankingAhead, nullptr);
    job->wanted = true;
    mSortJob = job;
    ++job->slices;  // one waiting for quiet is not waited for
    if (job->feed->added() < job->feed->total()) sortSlice(job);
    return;
  }
  cancelRankingAhead();  // the window's turns go to the sort asked for
  if (!startRanking(c, true)) {
    // No descriptor to be woken by: the keys and the order are made here.
    Sort();
    if (Sorted) fw::invoke([&] { Sorted(); });
  }
}

std::shared_ptr<ListBox::SortJob> ListBox::startRanking(int c, bool wanted) {
  // The texts are read in slices between events (sortSlice) and fed to a thread that makes
  // their keys meanwhile, and their ranks once all are read, with collators of its own (a
  // collator is not shared between threads; it shares the work with threads of its own). It
  // hands the job back to the event loop, where it lands (sortLanded).
  auto job = std::make_shared<SortJob>();
  job->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (job->wakeFd < 0) return nullptr;
  numberRows();
  const int wakeFd = job->wakeFd;
  job->column = c;
  job->wanted = wanted;
  job->placesVersion = mPlacesVersion;
  job->generation = mRanksGeneration;
  job->columnEdits = mColumnEdits[static_cast<size_t>(c)];
  job->ids = mRowIds;
  job->feed = std::make_unique<SortKeys::Feed>(mRows.size());
  job->busy.emplace();
  // The storage a click's rows will be ordered in is made ready meanwhile (not for ranking
  // ahead: a list never sorted keeps no second storage).
  if (wanted && mRows.size() >= static_cast<size_t>(placeAsideFrom())) spareLater({});
  job->wake = new QSocketNotifier(job->wakeFd, QSocketNotifier::Read);
  SortJob* const raw = job.get();
  QObject::connect(job->wake, &QSocketNotifier::activated, job->wake, [this, raw] {
    eventfd_t count = 0;
    ::eventfd_read(raw->wakeFd, &count);
    for (const std::shared_ptr<SortJob>& each : mSortThreads) {
      if (each.get() == raw && raw->finished.load(std::memory_order_acquire)) {
        raw->wake->setEnabled(false);
        const std::shared_ptr<SortJob> landed = each;
        fw::invoke([&] { sortLanded(landed); });
        return;
      }
    }
  });
  mSortThreads.push_back(job);
  job->thread = std::thread([job, wakeFd] {
    try {
      SortKeys::Feed& feed = *job->feed;
      job->order =
          SortKeys::orderTexts(sortCollator(), feed, true, SortKeys::threadsFor(feed.total()),
                               SortKeys::kChunk, &job->ranks);
    } catch (...) {
      job->error = std::current_exception();
    }
    job->finished.store(true, std::memory_order_release);
    ::eventfd_write(wakeFd, 1);
  });
  if (wanted) {
    mSortJob = job;
    sortSlice(job);
  } else {
    mRankingAhead = job;
    sliceLater(job, 0);
  }
  return job;
}

void ListBox::sliceLater(const std::shared_ptr<SortJob>& job, int ms) {
  const uint64_t slice = ++job->slices;
  QTimer::singleShot(ms, mModel.get(), [this, job, slice] {
    if (job->slices == slice) fw::invoke([&] { sortSlice(job); });
  });
}

bool ListBox::readingStands(const SortJob& job) const {
  return job.placesVersion == mPlacesVersion && job.generation == mRanksGeneration &&
         job.columnEdits == mColumnEdits[static_cast<size_t>(job.column)];
}

void ListBox::sortSlice(const std::shared_ptr<SortJob>& job) {
  if (job != mSortJob && job != mRankingAhead) return;  // superseded or dropped
  if (LateWriters::held()) {
    // A reader walks the rows (a save): the reading goes on once it has ended.
    const uint64_t slice = ++job->slices;
    LateWriters::whenFree(mModel.get(), [this, job, slice] {
      if (job->slices == slice) sortSlice(job);
    });
    return;
  }
  SortKeys::Feed& feed = *job->feed;
  if (feed.added() >= feed.total()) return;  // every text read
  if (!readingStands(*job)) {
    // The rows changed while their texts were read: read them again.
    if (job->wanted) {
      cancelSort();
      startSort();
    } else {
      cancelRankingAhead();
      rankAheadLater();
    }
    return;
  }
  if (!job->wanted) {
    // Ranking ahead gives way to input, and to a sort in flight.
    const double wait = untilQuiet();
    if (wait > 0 || mSortJob) {
      sliceLater(job, mSortJob ? kRankAheadAfterMs : static_cast<int>(wait / 1000) + 1);
      return;
    }
  }
  const double until = Microseconds() + kSliceMicroseconds;
  constexpr int kRowsAtATime = 1024;
  const int atATime = gReadRowsForTests > 0 ? gReadRowsForTests : kRowsAtATime;
  int r = static_cast<int>(feed.added());
  const auto next = [&] { sliceLater(job, 0); };
  // A long list's texts are read on several threads at once, a slice of rows at a time,
  // where its rows are made or pending with a maker that allows it (the slice's first tells:
  // RowMaker::cellTextsOnThreads); the rest as below.
  if (gReadRowsForTests == 0 && r < RowCount() &&
      (!mRows[static_cast<size_t>(r)].maker ||
       mRows[static_cast<size_t>(r)].maker->cellTextsOnThreads())) {
    const int to = std::min(RowCount(), r + readThreadRows());
    if (readColumnOnThreads(job->column, r, to, [&](QString text) { feed.add(std::move(text)); })) {
      feed.publish();
      if (to < RowCount()) next();
      return;
    }
  }
  while (r < RowCount()) {
    const int to = std::min(RowCount(), r + atATime);
    readColumn(job->column, r, to, [&](const QString& text) { feed.add(text); });
    feed.publish();
    r = to;
    if (r < RowCount() && (Microseconds() >= until || gReadRowsForTests > 0)) {
      next();
      return;
    }
  }
  // Every text read and fed: the ranks land once the thread has made them.
}

void ListBox::sortLanded(const std::shared_ptr<SortJob>& job) {
  if (LateWriters::held()) {
    // A reader walks the rows (a save): the new order lands once it has ended.
    LateWriters::whenFree(mModel.get(), [this, job] { sortLanded(job); });
    return;
  }
  if (job->thread.joinable()) {
    job->thread.join();
    std::erase(mSortThreads, job);
  }
  if (job != mSortJob && job != mRankingAhead) return;  // superseded or dropped
  const bool wanted = job == mSortJob;
  (wanted ? mSortJob : mRankingAhead).reset();
  if (job->error) {
    if (wanted) std::rethrow_exception(job->error);
    mRankAheadFailed = mRanksGeneration;  // no more ranking ahead until the rows change
    return;
  }
  // The ranks stand while no row was added and the column's texts are as they were read:
  // rows removed or moved since keep theirs by number.
  if (job->feed && job->generation == mRanksGeneration &&
      job->columnEdits == mColumnEdits[static_cast<size_t>(job->column)]) {
    keepRanks(job->column, job->ids, job->order, job->ranks);
  }
  if (wanted) {
    if (job->column != mSortedColumn) return;
    if (!ranksKept(job->column)) {
      // The column's texts changed after they were read: the sort asked for is made again.
      startSort();
      return;
    }
    sortByRanks(job->column, mSortDirection == SortDirection::Ascending);
    if (Sorted) fw::invoke([&] { Sorted(); });
  }
  rankAheadLater();
}

// ---- looks ----

QFont ListBox::listFont() const {
  // The framework's font names and sizes, as the graphics read them.
  Graphics g(static_cast<QPainter*>(nullptr), 0, 0);
  g.setTextFont(mTextFont);
  g.setTextSize(mTextSize);
  return g.font();
}

void ListBox::setTextFont(const QString& font) {
  mTextFont = font;
  applyFont();
}

void ListBox::setTextSize(double size) {
  mTextSize = size;
  applyFont();
}

void ListBox::applyFont() {
  mView->setFont(listFont());
  mView->verticalHeader()->setDefaultSectionSize(RowHeight());
}

void ListBox::setDefaultRowHeight(int height) {
  mDefaultRowHeight = height;
  applyFont();
}

int ListBox::RowHeight() const {
  return mDefaultRowHeight > 0 ? mDefaultRowHeight : qCeil(QFontMetricsF(listFont()).height()) + 4;
}

void ListBox::setBorder(bool on) {
  mBorder = on;
  mView->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void ListBox::setDarkAppearance(bool dark) {
  mDarkAppearance = dark;
  QPalette palette = QApplication::palette(mView);
  if (dark) {
    const QColor base(30, 30, 30);
    const QColor text(223, 223, 223);
    const QColor raised(50, 50, 50);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Base, base);
      palette.setColor(group, QPalette::AlternateBase, base);
      palette.setColor(group, QPalette::Window, raised);
      palette.setColor(group, QPalette::Button, raised);
      palette.setColor(group, QPalette::Text, text);
      palette.setColor(group, QPalette::WindowText, text);
      palette.setColor(group, QPalette::ButtonText, text);
      palette.setColor(group, QPalette::Light, QColor(70, 70, 70));
      palette.setColor(group, QPalette::Midlight, QColor(60, 60, 60));
      palette.setColor(group, QPalette::Mid, QColor(40, 40, 40));
      palette.setColor(group, QPalette::Dark, QColor(20, 20, 20));
      palette.setColor(group, QPalette::Shadow, Qt::black);
    }
  }
  // Every role set, the light ones too: a palette with nothing marked as set
  // would only make the list inherit its parent's, which still holds the old
  // appearance's colours until the application's palette change reaches it.
  palette.setResolveMask(~QPalette::ResolveMask(0));
  mView->setPalette(palette);
  mView->viewport()->update();
}

int ListBox::ScrollPosition() const { return mView->verticalScrollBar()->value(); }

void ListBox::setScrollPosition(int row) { mView->verticalScrollBar()->setValue(row); }

void ListBox::setScrollBarVertical(bool on) {
  mScrollBarVertical = on;
  applyScrollBars();
}

void ListBox::setScrollBarHorizontal(bool on) {
  mScrollBarHorizontal = on;
  applyScrollBars();
}

void ListBox::setAutoHideScrollbars(bool on) {
  mAutoHide = on;
  applyScrollBars();
}

void ListBox::applyScrollBars() {
  auto policy = [this](bool on) {
    return !on ? Qt::ScrollBarAlwaysOff
               : (mAutoHide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
  };
  mView->setVerticalScrollBarPolicy(policy(mScrollBarVertical));
  mView->setHorizontalScrollBarPolicy(policy(mScrollBarHorizontal));
}

void ListBox::InvalidateCell(int row, int column) {
  QRect area;
  if (row < 0 && column < 0) {
    mView->viewport()->update();
    return;
  }
  if (row >= RowCount() || column >= mColumnCount) return;
  if (row >= 0 && column >= 0) {
    area = mView->visualRect(mModel->index(row, column));
  } else if (row >= 0) {
    area = QRect(0, mView->rowViewportPosition(row), mView->viewport()->width(),
                 mView->rowHeight(row));
  } else {
    area = QRect(mView->columnViewportPosition(column), 0, mView->columnWidth(column),
                 mView->viewport()->height());
  }
  if (area.intersects(mView->viewport()->rect())) mView->viewport()->update(area);
}

bool ListBox::Editing() const {
  const auto* delegate = static_cast<const Delegate*>(mView->itemDelegate());
  return delegate != nullptr && delegate->editor() != nullptr;
}

void ListBox::CommitEdit() {
  auto* delegate = static_cast<Delegate*>(mView->itemDelegate());
  QWidget* editor = delegate != nullptr ? delegate->editor() : nullptr;
  if (editor == nullptr) return;
  Q_EMIT delegate->commitData(editor);
  Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ListBox::EditCell(int row, int column) {
  checkCell(row, column);
  mView->edit(mModel->index(row, column));
}

// ---- drops ----

DropAcceptance& ListBox::dropAcceptance() {
  return DropTarget::ensure(mDropTarget, mView->viewport(), [this](DragItem& item, int action) {
    if (DropObject) DropObject(item, action);
  });
}

void ListBox::AcceptFileDrop(std::shared_ptr<FileType> type) {
  dropAcceptance().fileTypes.push_back(std::move(type));
}
void ListBox::AcceptRawDataDrop(const QString& type) { dropAcceptance().rawTypes << type; }
void ListBox::AcceptTextDrop() { dropAcceptance().text = true; }

}  // namespace fw
