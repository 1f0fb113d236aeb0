#pragma once

#include "platform/framework/Control.h"

#include <QCollator>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTimer;

#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace fw {

class DragItem;
class DropTarget;
struct DropAcceptance;
class Graphics;
class Picture;
struct FileType;

// The framework's list control: rows of text cells, each cell with a tag, rows
// that can be made unselectable (headings), one or several selected rows, a
// heading row whose clicks sort the rows, in-place editing of a cell, rows
// dragged to a new place or out of the list. Row and column indexes count
// from 0.
//
// The rows are the control's own data; only the rows on screen are painted,
// on demand, so lists of tens of thousands of rows fill and scroll quickly.
//
// Events are std::function members named as the framework names them; each
// runs through fw::invoke. Those with a Boolean result mean "handled": true
// skips the list's own handling (a handler that throws counts as false).
// Events run synchronously, also when code changes the selection.
//
//   Change                 the selection changed
//   CellClick(r, c, x, y)  a press on a cell, before the selection changes;
//                          x, y within the cell
//   MouseDown(x, y)        a press anywhere on the list, before CellClick;
//                          true takes the press (no cell handling)
//   MouseDrag/MouseMove/MouseUp(x, y), MouseEnter, MouseExit   x, y within the list
//   DoubleClick            after the second press's own handling
//   KeyDown(key)           the key as fw::keyText gives it (a letter with Ctrl
//                          held comes as the letter); false lets the list move
//                          the selection for arrows, Home, End, PageUp/Down
//   GotFocus, LostFocus
//   CellAction(r, c)       an in-place edit was committed (changed or not)
//   CellLostFocus(r, c)    the in-place editor closed; also when it was given up because
//                          its row went or the rows were made anew (r is -1 when that row is gone
//                          by then)
//   HeaderPressed(c)       a heading was clicked; false lets the list sort by c
//                          (the same column again reverses the direction)
//   Sorted                 the rows were put in the order a heading click asked
//                          for (a long list's, once its sort has landed)
//   CellBackgroundPaint(g, r, c)   g covers the cell; true: the background is
//                          painted, the list paints no selection colour
//   CellTextPaint(g, r, c, x, y)   x, y where the text goes (y the baseline);
//                          the text is drawn in g's font and colour after it,
//                          unless it returns true, moved right by the cell's
//                          CellAlignmentOffset (the handler may set it)
//   DragRow(drag, r)       a drag of the selected rows starts (EnableDrag);
//                          fill `drag` with its items; false: no drag
//   DragReorderRows(p, parent)     the dragged rows were dropped before row p
//                          (RowCount for the end); false: the list moves them
//   DropObject(drag, action)   something accepted was dropped on the list
// GUI thread only.
class ListBox : public Control {
 public:
  ListBox(fw::Window& host, int columnCount = 1);
  ListBox(Control& host, int columnCount = 1);
  ~ListBox() override;

  int ColumnCount() const { return mColumnCount; }

  // A row as the control keeps it: the cells (padded to ColumnCount when
  // added), the tags by column (may be shorter than the row: a missing tag is
  // empty), whether it can be selected, and the picture drawn before the text
  // of column 0 (may be null), and the text offsets by column (may be shorter
  // than the row: a missing offset is 0). New rows are never selected.
  //
  // A row added pending (with a maker) holds only its first tags so far: its
  // maker fills in the rest (its cells, and any further tag, offset or
  // picture) when the list first needs them, to paint, edit, sort or drag the
  // row or to answer for one of its cells. The tags a pending row comes with
  // stand and are answered without making it, as are its selection and
  // selectability; a long list of pending rows fills in the time of its row
  // count, and only the rows shown are ever made unless asked for.
  struct Row;
  class RowMaker {
   public:
    virtual ~RowMaker() = default;
    // Fills in `row`. The row is made once, and counts as made even when this
    // throws or leaves it empty; faults reach the caller that needed the row.
    virtual void make(Row& row) const = 0;
    // The text of cell `column` of each of the pending rows rows[0 … count) as make
    // would give it, without making the rows: for reading one column of many rows (a
    // sort). Sets texts[i] and given[i] = true for each row answered; a row left
    // unanswered is read from a copy made of it. By default no row is answered.
    virtual void cellTexts(const Row* const* rows, int count, int column, QString* texts,
                           bool* given) const;
    // Whether cellTexts may run on several threads at once, each for rows of its own, while
    // the list's thread waits for them all (nothing else runs meanwhile): it then only reads
    // the rows and what their texts come from. A long list's sort then reads its texts so.
    virtual bool cellTextsOnThreads() const { return false; }
  };
  // A row's tags, by column, as a vector holds them: the first is kept in the row
  // itself, so that a row with one tag (a pending row's identifier) needs no memory
  // of its own; the others in a vector of their own, made for the second tag.
  class Tags {
   public:
    Tags() = default;
    Tags(std::initializer_list<QVariant> tags) {
      reserve(tags.size());
      for (const QVariant& t : tags) emplace_back(t);
    }
    Tags(const Tags& other)
        : mFirst(other.mFirst),
          mMore(other.mMore ? std::make_unique<std::vector<QVariant>>(*other.mMore) : nullptr),
          mSize(other.mSize) {}
    Tags& operator=(const Tags& other) {
      if (this != &other) *this = Tags(other);
      return *this;
    }
    Tags(Tags&& other) noexcept = default;
    Tags& operator=(Tags&& other) noexcept = default;
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    QVariant& operator[](size_t i) { return i == 0 ? mFirst : (*mMore)[i - 1]; }
    const QVariant& operator[](size_t i) const { return i == 0 ? mFirst : (*mMore)[i - 1]; }
    QVariant& front() { return mFirst; }
    const QVariant& front() const { return mFirst; }
    template <class... Args>
    QVariant& emplace_back(Args&&... args) {
      if (mSize == 0) {
        mFirst = QVariant(std::forward<Args>(args)...);
        mSize = 1;
        return mFirst;
      }
      QVariant& added = more().emplace_back(std::forward<Args>(args)...);
      ++mSize;
      return added;
    }
    void push_back(QVariant tag) { emplace_back(std::move(tag)); }
    void reserve(size_t n) {
      if (n > 1) more().reserve(n - 1);
    }
    // New tags are null QVariants.
    void resize(size_t n) {
      if (n == 0) {
        mFirst = QVariant();
        mMore.reset();
      } else if (n == 1) {
        mMore.reset();
      } else {
        more().resize(n - 1);
      }
      mSize = n;
    }
    void clear() { resize(0); }

   private:
    std::vector<QVariant>& more() {
      if (!mMore) mMore = std::make_unique<std::vector<QVariant>>();
      return *mMore;
    }
    QVariant mFirst;  // null while there are no tags
    std::unique_ptr<std::vector<QVariant>> mMore;
    size_t mSize = 0;
  };
  // What few rows carry, kept apart so that a row of text stays small (a list of tens
  // of thousands of rows is written into fresh memory each time it fills): the picture
  // drawn before the text of column 0 and the text offsets by column. Copied whole
  // with its row.
  class RowExtras {
   public:
    RowExtras() = default;
    RowExtras(const RowExtras& other)
        : mParts(other.mParts ? std::make_unique<Parts>(*other.mParts) : nullptr) {}
    RowExtras& operator=(const RowExtras& other) {
      if (this != &other) mParts = other.mParts ? std::make_unique<Parts>(*other.mParts) : nullptr;
      return *this;
    }
    RowExtras(RowExtras&& other) noexcept = default;
    RowExtras& operator=(RowExtras&& other) noexcept = default;
    // Null when there is none.
    const std::shared_ptr<Picture>& picture() const {
      return mParts ? mParts->picture : kNoPicture;
    }
    void setPicture(std::shared_ptr<Picture> picture) {
      if (picture || mParts) parts().picture = std::move(picture);
    }
    // Empty when there are none.
    const std::vector<int>& alignmentOffsets() const {
      return mParts ? mParts->alignmentOffsets : kNoOffsets;
    }
    std::vector<int>& alignmentOffsets() { return parts().alignmentOffsets; }

   private:
    struct Parts {
      std::vector<int> alignmentOffsets;
      std::shared_ptr<Picture> picture;
    };
    Parts& parts() {
      if (!mParts) mParts = std::make_unique<Parts>();
      return *mParts;
    }
    static const std::shared_ptr<Picture> kNoPicture;
    static const std::vector<int> kNoOffsets;
    std::unique_ptr<Parts> mParts;
  };
  // A row may carry a whole number, its amount (kNoAmount: none), which the
  // list adds up as rows come and go (the length of a track, for a total).
  static constexpr int64_t kNoAmount = INT64_MIN;
  // Rows move in memory as bytes when rows before them are removed: every part of a row
  // must stay whole when its bytes move (Qt's shared containers and QVariant, unique and
  // shared pointers, plain values), and nothing may point into a row.
  struct Row {
    QStringList cells;
    Tags tags;
    RowExtras extras;  // the picture and the text offsets
    bool selectable = true;
    bool selected = false;
    // Set: the row is pending, made by it (which must outlive the row).
    const RowMaker* maker = nullptr;
    // Given with the row; a maker leaves it as it is.
    int64_t amount = kNoAmount;
    // Makes this row, whatever it held, a new pending row of `maker` with `firstTag` as its
    // one tag and `amount`, as a row made afresh would be: no cells, picture, offsets or
    // further tags, selectable, not selected. The first tag's text goes into the memory of
    // the text the row's first tag held when that is the row's alone and has the room: a
    // long list refilled over its own rows then neither allocates nor frees a row's memory.
    void reuseAsPending(const RowMaker& maker, QStringView firstTag, int64_t amount);
    // Asks the processor to bring in, ahead of a reuseAsPending of this row, the memory of
    // its first tag's text: the only memory of a pending row's that lies outside the row,
    // and in a long list mostly outside the cache. A hint: nothing is read or changed.
    void prefetchForReuse() const noexcept;
  };
  // Whether row `row` has been made (every row added without a maker has).
  bool RowMade(int row) const;
  // The sum of the amounts of the rows that carry one, kept as rows are added
  // and removed (no row is read for it), and how many rows carry none.
  int64_t AmountTotal() const { return mAmountTotal; }
  int RowsWithoutAmount() const { return mRowsWithoutAmount; }
  int64_t RowAmount(int row) const;
  // Gives row `row` another amount (kNoAmount: none); the total follows.
  void setRowAmount(int row, int64_t amount);

  // Rows.
  int RowCount() const { return static_cast<int>(mRows.size()); }
  // Appends a row showing text in column 0 (or the cells given) and makes it
  // LastIndex.
  void AddRow(const QString& text);
  void AddRow(QStringList cells);
  // Inserts a row before `row` (RowCount appends); it becomes LastIndex.
  void InsertRow(int row, const QString& text);
  void InsertRow(int row, QStringList cells);
  int LastIndex() const { return mLastIndex; }
  // Appends many rows in one batch (the view catches up once); the last one
  // becomes LastIndex.
  void AddRows(std::vector<Row> rows);
  // An empty vector with room for `rows` rows, for a batch that AddRows takes into an
  // empty list (the list takes it as its own storage).
  static std::vector<Row> RowStorage(size_t rows);
  void RemoveRow(int row);
  // Removes the rows `rows` (any order; repeated or missing indexes ignored)
  // in one pass: the rows after them close up, the view catches up once and
  // keeps its scroll position where it can, Change is raised once when a
  // selected row went.
  void RemoveRows(std::vector<int> rows);
  void DeleteAllRows();
  // Empties the list as DeleteAllRows does, but hands over its rows as they are, in their
  // storage, unless that storage has room for more than twice `rows` rows (then an empty
  // vector; a long list refilled with a few rows keeps nothing of the long one): for a list
  // refilled at once (a search cleared), whose new rows are then written over the old ones
  // (Row::reuseAsPending), in memory the list already has; AddRows takes that storage back
  // as the list's own. The rows handed over are no longer the list's: none counts as
  // selected, and their amounts are out of the total.
  std::vector<Row> DeleteAllRowsForRefill(size_t rows);
  // A list's rows taken out whole (TakeRowsOut), none of them selected, with the total of
  // their amounts, for a list to take back as they are (PutRowsBack): neither way reads or
  // writes a row, whatever their number. Rows dropped with it are freed a batch at a time on
  // later turns of the event loop, as DeleteAllRows frees a list's.
  class TakenRows {
   public:
    TakenRows() = default;
    TakenRows(TakenRows&& other) noexcept = default;
    TakenRows& operator=(TakenRows&& other) noexcept;
    TakenRows(const TakenRows&) = delete;
    TakenRows& operator=(const TakenRows&) = delete;
    ~TakenRows();
    int size() const { return static_cast<int>(mRows.size()); }
    // Every made row becomes pending again, to be made by `maker` when the list needs it:
    // its first tag and its amount stay, its cells, further tags and extras go, and it is
    // selectable (as Row::reuseAsPending leaves a row). Pending rows stay as they are.
    void makePending(const RowMaker& maker);

   private:
    friend class ListBox;
    std::vector<Row> mRows;
    int64_t mAmountTotal = 0;
    int mRowsWithoutAmount = 0;
    size_t mMadeAtMost = 0;  // of the rows, how many may be made (never fewer than are)
  };
  // Empties the list as DeleteAllRows does and hands over its rows as they are, in their
  // storage, unselected.
  TakenRows TakeRowsOut();
  // Rows taken out of this list (or of one of as many columns) become its rows again as
  // they were, in one step when the list is empty; else they are appended as AddRows
  // appends rows. The last one becomes LastIndex; none is selected.
  void PutRowsBack(TakenRows rows);
  // Brackets many row changes: the view catches up once at endUpdate.
  void beginUpdate();
  void endUpdate();
  // Moves a row to another position.
  void MoveRow(int from, int to);

  QString Cell(int row, int column) const;
  void setCell(int row, int column, const QString& text);
  QVariant CellTag(int row, int column) const;
  // The text tags of column `column` of `rows`, read in place: views into the
  // rows' own tags, valid while those rows stay as they are (a tag that holds
  // no text gives an empty view). For the identifiers of many rows at once.
  std::vector<QStringView> CellTagTexts(const std::vector<int>& rows, int column) const;
  // The same for every row, top to bottom.
  std::vector<QStringView> CellTagTexts(int column) const;
  void setCellTag(int row, int column, const QVariant& tag);
  // The row whose tag of column `column` is the text `text`, -1 for none; of several, the
  // one found last while it keeps that tag, else the first. The row found is remembered,
  // and followed as rows move, come and go: the next search looks there first, so that a
  // row sought again and again (the playing track's, after every sort) is found at once in
  // a long list.
  int RowWithTag(int column, QStringView text) const;
  void setRowSelectable(int row, bool selectable);
  // Pixels the cell's text stands right of where the list would put it
  // (negative: left); 0 at first.
  int CellAlignmentOffset(int row, int column) const;
  void setCellAlignmentOffset(int row, int column, int offset);
  void setRowPicture(int row, std::shared_ptr<Picture> picture);

  // Selection. In Single mode selecting a row unselects the others.
  enum class SelectionType { Single, Multiple };
  void setSelectionType(SelectionType type);
  // The first selected row, -1 for none. Setting it selects that row alone
  // (-1 unselects all); selecting an unselectable row selects none.
  int ListIndex() const;
  void setListIndex(int row);
  // The row at a point of the list (its own coordinates); -1 on the heading or below the
  // last row.
  int RowAt(int x, int y) const;
  // What a point of the list (its own coordinates) shows, named so that it can be found
  // again after the rows have changed (input given now and carried out later): a row by its
  // identity, the text tag of its first column (a row without one, and the space beside the
  // rows, the scroll bars or the frame, by the point itself), or a column's heading; with the
  // point's place within that row or heading.
  struct Pointed {
    enum class Kind { Place, Row, Heading };
    Kind kind = Kind::Place;
    QString row;      // Row: the row's identity
    int column = -1;  // Heading: the column
    QPoint at;        // Place: the point; Row, Heading: the point from its top left
  };
  Pointed PointedAt(QPoint at) const;
  // Where what `pointed` named is now, in the list's own coordinates, a row scrolled into
  // sight first; false when it is gone (no row of that identity, no such column shown).
  bool WhereNow(const Pointed& pointed, QPoint* at);
  bool Selected(int row) const;
  // The selected rows, top to bottom.
  std::vector<int> SelectedRows() const;
  void setSelected(int row, bool selected);
  int SelCount() const { return mSelCount; }
  // A click beside the rows keeps the selection.
  bool RequiresSelection() const { return mRequiresSelection; }
  void setRequiresSelection(bool on) { mRequiresSelection = on; }

  // Heading row and columns.
  void setHasHeading(bool on);
  QString Heading(int column) const;
  void setHeading(int column, const QString& caption);
  // Widths as the framework writes them, one entry per column separated by
  // commas: pixels ("40"), a percentage of the list's width ("30%"), or a
  // share of what is left ("*", "2*"). Missing entries share what is left.
  QString ColumnWidths() const { return mColumnWidths; }
  void setColumnWidths(const QString& widths);
  // The pixel widths that `widths` gives `columnCount` columns across
  // `totalWidth` pixels (each at least 0; shares take the rest exactly).
  static std::vector<int> columnPixelWidths(const QString& widths, int columnCount, int totalWidth);
  int ColumnWidth(int column) const;
  void setColumnMinWidth(int column, int width);
  void setColumnMaxWidth(int column, int width);
  void setColumnsResizable(bool on);

  // Sorting: the sorted column (-1 none; the heading shows it), its direction,
  // and Sort, which orders the rows by that column's text as the user's
  // locale orders words (sortCollator: letter case ignored, accented letters
  // beside their plain ones, numbers by value, so "Take 9" before "Take 10");
  // equal texts keep their order.
  enum class SortDirection { Ascending, Descending };
  int SortedColumn() const { return mSortedColumn; }
  void setSortedColumn(int column);
  void Sort();
  static QCollator sortCollator();
  // A heading click on a long list sorts away from the GUI thread: the texts of the
  // column are read in slices between events, their keys made meanwhile and then ordered on
  // threads of their own (a long list's shared among several), and the order put in place
  // in one step once it lands (then Sorted). Meanwhile the rows stay as they were, whole
  // and in their former order, for anything that reads them. A sort in flight is
  // superseded by another click and dropped when
  // the sorted column is set to another one or none (a search, a rebuild, a drag) or
  // Sort runs; when the rows change under it otherwise (a row removed, a cell edited) it
  // is made again from the rows as they are then, since the heading still shows it. A sort
  // keeps the rank of each row's text in its column, for every column sorted: while that
  // column's texts stay as they are and no row is added, a later click on it orders the rows
  // by those ranks, at once, whatever the list's length (no text read: the same order, ties
  // the same). Rows removed take their ranks with them, rows moved (a sort, a drag) move
  // theirs; a row added drops them all, a cell edited its column's.
  bool Sorting() const { return mSortJob != nullptr; }
  // The sort in flight carried out now, on this thread, as Sort orders the rows (a long
  // list's texts read and ordered here, on this thread alone), then Sorted; for a wait for
  // it that has reached its bound. False, the sort left in flight, while a reader
  // holds late writers off (fw::LateWriters: it lands once that reader has ended).
  bool FinishSort();
  // The columns whose texts a long list ranks ahead, first to last, while the program is idle
  // (after the list is filled, and again after a change dropped their ranks): their texts
  // read in slices between events, as a click's sort reads them, and ranked on threads,
  // nothing reordered, so that a first click on one of them orders the rows at once. Only
  // columns shown (wider than 0) are ranked; the work waits while input comes, while a
  // reader holds late writers off or a sort is in flight, and starts again when the rows
  // change under its reading. A click on the column being ranked takes the work over.
  void setColumnsRankedAhead(std::vector<int> columns);
  // For tests: lists of this many rows or more rank ahead at once when idle (the time the
  // program waits for quiet and the widths aside); a negative count sets that back.
  static void setRankAheadFromForTests(int rows);
  // For tests: whether the ranks of column c are kept.
  bool ranksKeptForTests(int column) const { return ranksKept(column); }
  // A count that changes whenever the rows' number, order or cells change: what was read
  // of the rows stands while it is the same.
  uint64_t RowsChangeCount() const { return mRowsVersion; }
  // For tests: lists of this many rows or more sort away from the GUI thread (20,000 unless
  // set; a negative count sets that back); their texts are read `readAtATime` rows a slice
  // when given. With `readThreadRows`, the texts are read on threads of `readThreadRows`
  // rows each (RowMaker::cellTextsOnThreads; unless read at a time), and the sort's walk
  // through kept ranks and the placing of the rows are shared among threads in runs of as
  // many rows.
  static void setSortAwayFromForTests(int rows, int readAtATime = 0, int readThreadRows = 0);
  // For tests: how many rows the list's storage holds without growing.
  size_t rowRoomForTests() const { return mRows.capacity(); }
  // For tests: the sorts whose threads have not handed their job back yet (a dropped one's
  // ends soon).
  size_t sortThreadsForTests() const { return mSortThreads.size(); }

  // Looks.
  QString TextFont() const { return mTextFont; }
  void setTextFont(const QString& font);
  // As fw::Graphics takes it; 0 for the default size.
  double TextSize() const { return mTextSize; }
  void setTextSize(double size);
  // Pixels; 0 or less for a height that fits the font.
  int DefaultRowHeight() const { return mDefaultRowHeight; }
  void setDefaultRowHeight(int height);
  int RowHeight() const;
  bool Border() const { return mBorder; }
  void setBorder(bool on);
  // The list's own colours (rows, text, heading, scroll bars) of the dark or
  // the light appearance; selected rows keep the system's colours. Light at
  // first.
  bool DarkAppearance() const { return mDarkAppearance; }
  void setDarkAppearance(bool dark);

  int ScrollPosition() const;
  void setScrollPosition(int row);
  void setScrollBarVertical(bool on);
  void setScrollBarHorizontal(bool on);
  void setAutoHideScrollbars(bool on);

  // Repaints one cell later; -1 as row or column stands for all of them.
  void InvalidateCell(int row, int column);
  // Starts in-place editing of a cell. The editor edits that row wherever it goes: when
  // the rows change places under it (a sort landing) it moves with its row, which is
  // scrolled into sight, and commits to it.
  void EditCell(int row, int column);
  // Whether a cell's in-place editor is open; CommitEdit commits its text
  // (CellAction) and closes it, as Return in the editor does.
  bool Editing() const;
  void CommitEdit();

  // Dragging rows.
  bool EnableDrag() const { return mEnableDrag; }
  void setEnableDrag(bool on) { mEnableDrag = on; }
  bool EnableDragReorder() const { return mEnableDragReorder; }
  void setEnableDragReorder(bool on) { mEnableDragReorder = on; }
  bool ShowDropIndicator() const { return mShowDropIndicator; }
  void setShowDropIndicator(bool on) { mShowDropIndicator = on; }
  // Moves the selected rows, in their order, to stand before row `position`
  // (RowCount for the end); they stay selected.
  void MoveSelectedRows(int position);

  // What the list takes when something is dropped on it (DropObject).
  void AcceptFileDrop(std::shared_ptr<FileType> type);
  void AcceptRawDataDrop(const QString& type);
  void AcceptTextDrop();

  // The modifier keys of the mouse or key event being handled.
  Qt::KeyboardModifiers Modifiers() const { return mModifiers; }

  std::function<void()> Change;
  std::function<bool(int row, int column, int x, int y)> CellClick;
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseMove;
  std::function<void(int x, int y)> MouseUp;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;
  std::function<void()> DoubleClick;
  std::function<bool(const QString& key)> KeyDown;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  std::function<void(int row, int column)> CellAction;
  std::function<void(int row, int column)> CellLostFocus;
  std::function<bool(int column)> HeaderPressed;
  std::function<void()> Sorted;
  std::function<bool(Graphics& g, int row, int column)> CellBackgroundPaint;
  std::function<bool(Graphics& g, int row, int column, int x, int y)> CellTextPaint;
  std::function<bool(DragItem& drag, int row)> DragRow;
  std::function<bool(int position, int parentRow)> DragReorderRows;
  std::function<void(DragItem& drag, int action)> DropObject;

 private:
  // Empties the list (its selection with it) and gives back the rows it held.
  std::vector<Row> takeAllRows();
  class Model;
  class View;
  class Delegate;
  friend class View;
  friend class Delegate;
  void setUp();
  void checkRow(int row) const;
  void checkColumn(int column) const;
  void checkCell(int row, int column) const;
  Row& row(int r) { return mRows[static_cast<size_t>(r)]; }
  const Row& row(int r) const { return mRows[static_cast<size_t>(r)]; }
  // The row made (its maker run on it first when it is pending).
  Row& made(int r) const;
  // Tag c of row r when it holds text, in place; empty otherwise.
  QStringView tagText(int r, size_t c) const;
  void makeAll() const;
  void insertRow(int at, Row r);
  // Counts the amount of a row that comes (+1) or goes (-1).
  void countAmount(const Row& r, int sign);
  // Selection changes without raising Change; true when something changed.
  bool selectOnly(int row);
  bool selectRange(int from, int to);
  bool setRowSelected(int row, bool selected);
  void raiseChange();
  void applyColumnWidths();
  int clampedWidth(int column, int width) const;
  void applyFont();
  void applyScrollBars();
  // What waits for the user holds rows by place: the open editor's cell, the view's
  // current cell, the row a press landed on, the ends of a Shift selection. heldRows gives
  // those rows (each once, ascending); followRows, called while the rows change places
  // (between the model's layout change and rowsRearranged), moves each to where `placeOf`
  // puts the row it stood on, so that it goes on naming the same row, whatever stands
  // at its former place.
  std::vector<int> heldRows() const;
  void followRows(const std::function<int(int)>& placeOf);
  // The rows changed places: the view catches up, and an open editor, which followed its
  // row, is scrolled into sight.
  void rowsRearranged();
  // Every change of the rows' number, order or cells counts here (mRowsVersion), each kind
  // by its own call: a sort in flight whose texts were being read when the count changed
  // reads them again, and the ranks kept (mRowIds, mColumnRanks) follow the rows. Rows
  // added, or made anew: every rank goes.
  void rowsChanging();
  // A cell of `column` changes: that column's ranks go.
  void cellsChanging(int column);
  // The rows at `places` (ascending, each once) go: their numbers with them.
  void rowsRemoving(const std::vector<int>& places);
  // The rows are put in `order` (the row at each place is the one order names); with
  // `numbers` false, their numbers are put in it by the caller.
  void rowsPermuting(const std::vector<uint32_t>& order, bool numbers = true);
  // The ranks of column c's texts, when kept.
  bool ranksKept(int c) const {
    return c >= 0 && static_cast<size_t>(c) < mColumnRanks.size() &&
           !mColumnRanks[static_cast<size_t>(c)].empty() && mRowIds.size() == mRows.size();
  }
  // Numbers the rows (mRowIds) when they are not numbered yet.
  void numberRows();
  // Keeps ranks of column c's texts: `ranks` by place in `order`, the texts numbered by
  // place as `ids` named them when they were read.
  void keepRanks(int column, const std::vector<uint32_t>& ids, const std::vector<uint32_t>& order,
                 const std::vector<uint32_t>& ranks);
  void dropRanks();
  // Orders the rows by the kept ranks of column c.
  void sortByRanks(int c, bool ascending);
  // Has storage for a long list's rows made ready on a thread (mSpare), from `old`: rows
  // that are byte copies of the list's (see applyOrder) or empty ones.
  void spareLater(std::vector<Row> old);
  // The texts of column c of rows [from, to), each handed to `take` in turn; pending rows
  // stay pending.
  void readColumn(int c, int from, int to, const std::function<void(const QString&)>& take) const;
  // The texts of column c of rows [from, to), each handed to `take` in turn, read on
  // several threads at once while this one waits (made rows, and pending rows whose maker
  // allows it; the others here after them); false, nothing read, for too few rows to share
  // among threads. readThreadRows: the rows it reads at once at the most.
  bool readColumnOnThreads(int c, int from, int to, const std::function<void(QString)>& take) const;
  static int readThreadRows();
  // Puts the rows in `order` (the row at each place is the one order names): a long list's
  // in the spare storage when it is ready and of the list's size, else in place.
  void applyOrder(std::vector<uint32_t> order);
  struct SortJob;
  void startSort();
  // Starts a job ranking column c's texts (mSortJob when wanted, a click's: the rows ordered
  // by the ranks once they land; else mRankingAhead): read in slices, ranked on threads.
  // Null when none could be started.
  std::shared_ptr<SortJob> startRanking(int c, bool wanted);
  void sortSlice(const std::shared_ptr<SortJob>& job);
  // The next slice of the job's reading, `ms` milliseconds from now (superseding any asked
  // for before).
  void sliceLater(const std::shared_ptr<SortJob>& job, int ms);
  void sortLanded(const std::shared_ptr<SortJob>& job);
  // Whether the job's texts, as read so far, are still those of the rows' places.
  bool readingStands(const SortJob& job) const;
  void cancelSort();
  void cancelRankingAhead();
  // Ranking ahead: waits for quiet, then ranks the next column that wants it.
  void rankAheadLater();
  void rankAhead();
  QFont listFont() const;
  DropAcceptance& dropAcceptance();

  View* mView = nullptr;
  std::unique_ptr<Model> mModel;
  // The row RowWithTag found last (gone with the model's indexes before the model).
  mutable QPersistentModelIndex mFoundByTag;
  int mColumnCount;
  std::vector<Row> mRows;
  int64_t mAmountTotal = 0;
  int mRowsWithoutAmount = 0;
  // How many rows may be made, never fewer than there are: counted as rows come made or are
  // made and as made rows are removed, so that a look for the made ones stops there.
  mutable size_t mMadeAtMost = 0;
  int mLastIndex = -1;
  int mSelCount = 0;
  // No row before this one is selected: the selection's reads and changes start there
  // rather than at the top. Kept by the selection and the removals; any rearrangement
  // (a sort, a move) sets it back to 0.
  mutable int mSelFirst = 0;
  SelectionType mSelectionType = SelectionType::Single;
  bool mRequiresSelection = false;
  bool mHasHeading = false;
  QStringList mHeadings;
  QString mColumnWidths;
  std::vector<int> mMinWidths;
  std::vector<int> mMaxWidths;
  bool mColumnsResizable = true;
  int mSortedColumn = -1;
  SortDirection mSortDirection = SortDirection::Ascending;
  QString mTextFont = QStringLiteral("System");
  double mTextSize = 0;
  int mDefaultRowHeight = 0;
  bool mBorder = true;
  bool mDarkAppearance = false;
  bool mScrollBarVertical = true;
  bool mScrollBarHorizontal = false;
  bool mAutoHide = true;
  bool mEnableDrag = false;
  bool mEnableDragReorder = false;
  bool mShowDropIndicator = true;
  DropTarget* mDropTarget = nullptr;
  Qt::KeyboardModifiers mModifiers;
  int mUpdateDepth = 0;
  uint64_t mRowsVersion = 0;
  // Counts changes of the rows' places (added, removed, moved) only.
  uint64_t mPlacesVersion = 0;
  // What sorts learnt of their columns' texts: the rank of each row's text among them
  // (SortKeys::order; 0 the lowest, equal texts equal ranks), by the row's number (mRowIds,
  // by place; empty: the rows are not numbered), kept while that column's texts stay as they
  // are and no row is added; removed rows leave gaps among the ranks, which order alike. A
  // later sort of a column orders the rows by its ranks rather than by their texts (none
  // read, no key made: the same order, ties in the same order, either way).
  std::vector<uint32_t> mRowIds;
  std::vector<std::vector<uint32_t>> mColumnRanks;  // by column; empty: none kept
  // By column, with its ranks: the numbers in the order of their ranks (equal ranks in any
  // order), for a sort that walks them rather than count them.
  std::vector<std::vector<uint32_t>> mColumnByRank;
  // Kept for the next sort, so that a long list's sort writes no memory it has not had.
  std::vector<uint32_t> mIdsScratch;
  std::vector<uint32_t> mPlaceOf;
  std::vector<uint32_t> mOrderSpare;  // a long list's last order's storage
  // Counts the times every rank went (rows added), and the edits of each column.
  uint64_t mRanksGeneration = 0;
  std::vector<uint64_t> mColumnEdits;
  // The sort in flight (null: none), the ranking ahead under way (null: none), and every
  // job whose thread has not been joined yet.
  std::shared_ptr<SortJob> mSortJob;
  std::shared_ptr<SortJob> mRankingAhead;
  std::vector<std::shared_ptr<SortJob>> mSortThreads;
  std::vector<int> mRankedAhead;  // the columns to rank ahead, first to last
  // A long list's spare storage, made ready on a thread: as many empty rows as the list had
  // then, room for a sixteenth more, its pages mapped. Its rows are put in their new order
  // there, on several threads, and it becomes the list's storage, the list's becoming the
  // next spare: a sort by ranks then neither moves a row twice nor takes a page fault, and
  // rows added after it (a paste) find room.
  std::future<std::vector<Row>> mSpare;
  QTimer* mRankAheadTimer = nullptr;
  // The generation whose ranking ahead failed (a maker threw): none more until it changes.
  uint64_t mRankAheadFailed = UINT64_MAX;
};

}  // namespace fw
