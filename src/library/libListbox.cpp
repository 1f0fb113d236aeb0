/*
 * Turns the raw events of a one-column list into one whose heading and spacer rows cannot be
 * worked with like ordinary rows. The constructors hook the framework's events to the handle
 * methods, which classify a row by its column-0 tag and then call the host's callbacks. Two fields
 * carry state between events: intLastSelected, the row to fall back to and to step from, and
 * intCurrentHeader, the heading a drag is measured against. Both are refreshed by selection,
 * clicks and even painting.
 */
#include "library/libListbox.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"
#include "platform/framework/SystemColors.h"

libListbox::libListbox(fw::Window& host) : fw::ListBox(host, 1) { bindEvents(); }

libListbox::libListbox(fw::Control& host) : fw::ListBox(host, 1) { bindEvents(); }

void libListbox::bindEvents() {
  Change = [this] { handleChange(); };
  CellClick = [this](int r, int c, int x, int y) { return handleCellClick(r, c, x, y); };
  KeyDown = [this](const QString& key) { return handleKeyDown(key); };
  // Press and drag both refresh intCurrentHeader from the selected row, because
  // handleDragReorderRows takes it as the section the dragged rows come from.
  MouseDown = [this](int, int) {
    CheckHeader(-1);
    return false;
  };
  MouseDrag = [this](int, int) { CheckHeader(-1); };
  DragReorderRows = [this](int position, int) { return handleDragReorderRows(position); };
  CellBackgroundPaint = [this](fw::Graphics& g, int r, int) {
    return handleCellBackgroundPaint(g, r);
  };
  CellTextPaint = [this](fw::Graphics& g, int r, int c, int, int) {
    return handleCellTextPaint(g, r, c);
  };
  // The lambda holds a reference to the member itself, not a copy of its present value. A host may
  // therefore set or replace an action after construction, and an empty one is skipped when the
  // menu item is chosen.
  auto call = [](const std::function<void()>& action) {
    return [&action] {
      if (action) {
        action();
      }
      return true;
    };
  };
  AddMenuHandler(QStringLiteral("EditClear"), call(ClearAction));
  AddMenuHandler(QStringLiteral("EditCopy"), call(CopyAction));
  AddMenuHandler(QStringLiteral("EditCut"), call(CutAction));
  AddMenuHandler(QStringLiteral("EditPaste"), call(PasteAction));
}

void libListbox::Open() {
  setDefaultRowHeight(20);
  setRequiresSelection(true);
  setEnableDragReorder(true);
}

// The range test makes rows such as -1 or RowCount() simply carry no tag, so callers may probe
// past either end.
bool libListbox::tagIs(int row, const char* tag) const {
  return row >= 0 && row < RowCount() && CellTag(row, 0).toString() == QLatin1String(tag);
}

bool libListbox::isHeading(int row) const { return tagIs(row, kHeadingTag); }
bool libListbox::isSpacer(int row) const { return tagIs(row, kSpacerTag); }
// A row out of range also counts as ordinary here, so handleChange and stepSelection check the
// range themselves.
bool libListbox::CheckRow(int row) const { return !isHeading(row) && !isSpacer(row); }

void libListbox::AddHeading(const QString& caption) {
  AddRow(caption);
  setCellTag(LastIndex(), 0, QString::fromLatin1(kHeadingTag));
}

void libListbox::AddSpacer() {
  AddRow(QString());
  setCellTag(LastIndex(), 0, QString::fromLatin1(kSpacerTag));
}

void libListbox::SetSelected(int row) {
  setListIndex(row);
  modReusableMethods::debug(QStringLiteral("Row Selected: ") + QString::number(row));
}

// Walks up to the nearest heading: with headings at rows 0 and 5, row 3 gives 0 and row 7 gives 5.
// The field is reset first, so no earlier section survives when none is found.
void libListbox::CheckHeader(int row) {
  intCurrentHeader = -1;
  for (int r = row < 0 ? ListIndex() : row; r >= 0; --r) {
    if (isHeading(r)) {
      intCurrentHeader = r;
      return;
    }
  }
}

int libListbox::CheckHeaderReturn(int row) const {
  for (int r = row < 0 ? ListIndex() : row; r >= 0; --r) {
    if (isHeading(r)) {
      return r;
    }
  }
  return 0;
}

void libListbox::handleChange() {
  modReusableMethods::debug(QStringLiteral("Checking Selection OK to highlight"));
  const int selected = ListIndex();
  if (selected < 0) {
    modReusableMethods::debug(QStringLiteral("Error in cell change"));
    return;
  }
  try {
    if (!CheckRow(selected)) {
      // Selecting the last accepted row again is a change of its own, handled
      // (and reported) before this one goes on.
      setListIndex(static_cast<int>(intLastSelected));
      modReusableMethods::debug(QStringLiteral("Select is a heading so don't select"));
    } else {
      intLastSelected = selected;
      modReusableMethods::debug(QStringLiteral("Selection OK to highlight"));
    }
    // Runs on both paths, after any fallback, so the header is worked out from the row that ended
    // up selected.
    CheckHeader(-1);
    if (SelectedChanged) {
      SelectedChanged();
    }
  } catch (...) {
    // Nothing of the host's handling reaches the code that set the selection.
    modReusableMethods::debug(QStringLiteral("Error in cell change"));
  }
}

bool libListbox::handleCellClick(int row, int column, int x, int y) {
  if (!CheckRow(row)) {
    CheckHeader(-1);
    return true;
  }
  // Set before the callback, so the host already finds the clicked row in intLastSelected.
  // CheckHeader(-1) goes by ListIndex() instead, not by the clicked row.
  intLastSelected = row;
  CheckHeader(-1);
  if (CellClicked) {
    CellClicked(row, column, x, y);
  }
  return false;
}

// With a track at 1, a spacer at 2, a heading at 3 and a track at 4, stepping down from row 1
// starts at 2 and selects 4. When no ordinary row lies that way, the selection stays as it is.
void libListbox::stepSelection(int from, int step) {
  for (int r = from; r >= 0 && r < RowCount(); r += step) {
    if (CheckRow(r)) {
      setListIndex(r);
      CheckHeader(-1);
      return;
    }
  }
}

bool libListbox::handleKeyDown(const QString& key) {
  // Keys that do not arrive as exactly one character become -1 and are left unhandled.
  const int code = key.size() == 1 ? key.at(0).unicode() : -1;
  switch (code) {
    case 8:
    case 127:  // the Delete key of this platform's keyboards
      if (ClearAction) {
        ClearAction();
      }
      return true;
    case 30:
      stepSelection(static_cast<int>(intLastSelected) - 1, -1);
      return true;
    case 31:
      stepSelection(static_cast<int>(intLastSelected) + 1, 1);
      return true;
    default:
      return false;
  }
}

bool libListbox::handleDragReorderRows(int position) {
  // The rows land before row `position`: row position - 1 ends up directly
  // above them, and its section is where they would go.
  const int above = position - 1;
  // True refuses the drop. The top of the list and the place right below a spacer are refused even
  // when DragBetweenSections is on.
  if (above < 0 || above >= RowCount() || isSpacer(above)) {
    return true;
  }
  // With headings at 0 and 4 and rows dragged from the first section, position 3 looks at row 2
  // and is allowed; position 5 looks at row 4, the second heading, and is refused.
  return intCurrentHeader != CheckHeaderReturn(above) && !DragBetweenSections;
}

bool libListbox::handleCellBackgroundPaint(fw::Graphics& g, int row) {
  if (Selected(row)) {
    g.setForeColor(fw::SelectionColor(IsWindowFocus()));
    g.FillRect(0, 0, g.Width(), g.Height());
    CheckHeader(-1);
    // Painting the selected row also updates the shared state, so the arrow keys step from the row
    // seen highlighted.
    intLastSelected = row;
    return true;
  }
  g.setForeColor(general::boolIsDarkMode ? QColor(23, 23, 23) : general::libListboxColor);
  g.FillRect(0, 0, g.Width(), g.Height());
  return false;
}

bool libListbox::handleCellTextPaint(fw::Graphics& g, int row, int column) {
  if (isHeading(row)) {
    setCellAlignmentOffset(row, column, 2);
    g.setTextSize(10);
    g.setBold(true);
    g.setForeColor(general::boolIsDarkMode ? QColor(Qt::white) : QColor(0x70, 0x7E, 0x8D));
  } else if (isSpacer(row)) {
    g.setTextSize(2);
  } else {
    // Both pictures fill the area picRow measures, so the retina one only adds detail. That is why
    // picRow must be set even when the other is drawn.
    const std::shared_ptr<fw::Picture>& pic = ScaleFactor() == 1.0 ? picRow : picRowRetina;
    if (pic && picRow) {
      g.DrawPicture(*pic, 14, 2, picRow->Width(), picRow->Height(), 0, 0, pic->Width(),
                    pic->Height());
    }
    setCellAlignmentOffset(row, column, 35);
    g.setTextSize(11);
    g.setBold(false);
  }
  // Comes after the branches above so that the selected row's bold white text overrides their
  // weight and colour.
  if (Selected(row)) {
    g.setBold(true);
    g.setForeColor(Qt::white);
  }
  return false;
}
