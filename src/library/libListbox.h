#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "library/listsView.h"
#include "platform/framework/ListBox.h"

namespace fw {
class Picture;
}

// A one-column list whose rows fall into sections: a heading row starts a
// section, a spacer row separates. Neither stays selected (selecting one
// goes back to the last row accepted), the arrow keys step over them, and a
// dragged row stays in its section unless DragBetweenSections is on.
// Ordinary rows are painted with a row picture before their text.
//
// Row kinds are told by the column-0 tag: "/#heading#/", "/#spacer#/", else
// ordinary (the host keeps its own value there).
//
// Events to the host: CellClicked (a press on an ordinary row, before the
// selection changes) and SelectedChanged (at the end of every selection
// change it handled). Delete and the Edit menu's Delete, Copy, Cut and Paste
// go to ClearAction, CopyAction, CutAction and PasteAction.
// GUI thread only.
class libListbox : public fw::ListBox {
 public:
  static constexpr const char* kHeadingTag = listsView::kHeadingTag;
  static constexpr const char* kSpacerTag = listsView::kSpacerTag;

  explicit libListbox(fw::Window& host);
  explicit libListbox(fw::Control& host);

  // The control's own settings: row height 20, a row always selected, rows
  // reordered by dragging.
  void Open();

  void AddHeading(const QString& caption);
  void AddSpacer();
  void SetSelected(int row);

  // The heading row of row's section (-1: the selected row), or -1 (Check)
  // / 0 (Return) when no heading lies at or above it.
  void CheckHeader(int row);
  int CheckHeaderReturn(int row) const;
  // True when row is neither a heading nor a spacer.
  bool CheckRow(int row) const;
  bool isHeading(int row) const;
  bool isSpacer(int row) const;

  bool DragBetweenSections = false;
  int64_t intCurrentHeader = 0;
  int64_t intLastSelected = 0;
  std::shared_ptr<fw::Picture> picRow;
  std::shared_ptr<fw::Picture> picRowRetina;

  std::function<void(int row, int column, int x, int y)> CellClicked;
  std::function<void()> SelectedChanged;
  std::function<void()> ClearAction;
  std::function<void()> CopyAction;
  std::function<void()> CutAction;
  std::function<void()> PasteAction;

  // The handling of the list's own events (bound in the constructor).
  void handleChange();
  bool handleCellClick(int row, int column, int x, int y);
  bool handleKeyDown(const QString& key);
  bool handleDragReorderRows(int position);
  bool handleCellBackgroundPaint(fw::Graphics& g, int row);
  bool handleCellTextPaint(fw::Graphics& g, int row, int column);

 private:
  void bindEvents();
  bool tagIs(int row, const char* tag) const;
  void stepSelection(int from, int step);
};
