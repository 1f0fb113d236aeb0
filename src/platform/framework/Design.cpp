/*
 * Carries design rows into live controls. An apply() for a row with a Place first hands that part
 * to the shared Place overload, then sets the values of its own kind; Line and Timer rows have no
 * Place and set everything themselves. Inside this namespace a bare name such as Label is the row
 * struct, while fw::Label is the control. Rows hold UTF-8 text and packed colours, which become
 * QString and QColor on the way. Nothing is kept between calls.
 */
#include "platform/framework/Design.h"

#include "platform/framework/Control.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/CheckBox.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/PopupMenu.h"
#include "platform/framework/widgets/ProgressBar.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "platform/framework/widgets/TextArea.h"
#include "platform/framework/widgets/TextField.h"

namespace fw::design {

// Unpacks 0xRRGGBB a byte at a time: 0x336699 gives red 51, green 102, blue 153. The masks drop
// whatever stands above the low 24 bits, so a row cannot carry an alpha value and the result is
// opaque.
QColor colour(Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The name and parent of the row are not used here: the control must already exist, in its parent,
// when this runs.
void apply(fw::Control& c, const Place& place) {
  const Rect& r = place.bounds;
  c.setBounds(r.left, r.top, r.width, r.height);
  c.setLockLeft(place.locks.left);
  c.setLockTop(place.locks.top);
  c.setLockRight(place.locks.right);
  c.setLockBottom(place.locks.bottom);
  c.setVisible(place.visible);
  c.setTabIndex(place.tabIndex);
  // A row can only turn the ring on; false leaves the control's own setting alone.
  if (place.focusRing) c.setUseFocusRing(true);
}

void apply(fw::Control& c, const Canvas& design) { apply(c, design.place); }

void apply(fw::Label& label, const Label& design) {
  apply(label, design.place);
  label.setText(QString::fromUtf8(design.text));
  label.setTextFont(QString::fromUtf8(design.font));
  label.setTextSize(design.textSize);
  label.setTextColor(colour(design.textColor));
  // Indexed by the value of Align (Left 0, Center 1, Right 2), so the order here must follow the
  // enum. Vertical centring is added to whichever entry is picked.
  static constexpr Qt::Alignment kAlign[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  label.setAlignment(kAlign[static_cast<int>(design.align)] | Qt::AlignVCenter);
  label.setMultiline(design.multiline);
  label.setBold(design.bold);
  label.setUnderline(design.underline);
}

void apply(fw::Line& line, const Line& design) {
  line.setPoints(design.x1, design.y1, design.x2, design.y2);
  line.setBorderColor(colour(design.color));
  line.setBorderWidth(design.borderWidth);
  line.setVisible(design.visible);
}

void apply(fw::Timer& timer, const Timer& design) {
  timer.setPeriod(design.period);
  // A row has no way to ask for a running timer; whoever needs it must switch it on after apply().
  timer.setRunMode(fw::Timer::RunModes::Off);
}

void apply(fw::PagePanel& panel, const PagePanel& design) {
  apply(panel, design.place);
  panel.setValue(design.value);
}

namespace {
// Splits at the carriage return (13), not the line feed. Empty parts are kept, so "A\r\rB" gives
// "A", "" and "B" and later lines keep their positions.
std::vector<QString> lines(const char* text) {
  std::vector<QString> out;
  for (const QString& line : QString::fromUtf8(text).split(QChar(13))) out.push_back(line);
  return out;
}
}  // namespace

std::vector<QString> tabCaptions(const TabPanel& design) { return lines(design.tabs); }

// Sets only the selected tab. The captions are not touched here, since the panel is constructed
// with what tabCaptions() returns.
void apply(fw::TabPanel& panel, const TabPanel& design) {
  apply(panel, design.place);
  panel.setValue(design.value);
}

void apply(fw::PopupMenu& menu, const PopupMenu& design) {
  apply(menu, design.place);
  // Cleared first, so applying a row again does not double the items. The index comes last because
  // it refers to the rows just added.
  menu.RemoveAllRows();
  for (const QString& item : lines(design.items)) menu.AddRow(item);
  menu.setListIndex(design.listIndex);
}

void apply(fw::Slider& slider, const Slider& design) {
  apply(slider, design.place);
  // Range before value: a row of 0 to 200 with value 150 is never set against an older, smaller
  // maximum.
  slider.setMinimum(design.minimum);
  slider.setMaximum(design.maximum);
  slider.setValue(design.value);
  slider.setLineStep(design.lineStep);
  slider.setPageStep(design.pageStep);
  slider.setLiveScroll(design.liveScroll);
}

void apply(fw::ProgressBar& bar, const ProgressBar& design) {
  apply(bar, design.place);
  bar.setMaximum(design.maximum);
  bar.setValue(design.value);
}

void apply(fw::ScrollBar& bar, const ScrollBar& design) {
  apply(bar, design.place);
  bar.setMinimum(design.minimum);
  bar.setMaximum(design.maximum);
  bar.setValue(design.value);
  bar.setLineStep(design.lineStep);
  bar.setPageStep(design.pageStep);
}

void apply(fw::TextField& field, const TextField& design) {
  apply(field, design.place);
  field.setCueText(QString::fromUtf8(design.cueText));
  field.setText(QString::fromUtf8(design.text));
  field.setTextColor(colour(design.textColor));
  field.setBackColor(colour(design.backColor));
  field.setHasBorder(design.border);
  field.setLimitText(design.limitText);
  // Follows the order of Align, as the label's table does; a change to the enum must reach both.
  static constexpr Qt::Alignment kAlign[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  field.setAlignment(kAlign[static_cast<int>(design.align)] | Qt::AlignVCenter);
  field.setReadOnly(design.readOnly);
  field.setEnabled(design.enabled);
}

void apply(fw::ListBox& list, const ListBox& design) {
  apply(list, design.place);
  // An unset optional skips its setter, so what a list class chose in its constructor survives.
  // The plain members below are written every time, the font included, even when it is "".
  if (design.hasHeading) list.setHasHeading(*design.hasHeading);
  if (design.defaultRowHeight) list.setDefaultRowHeight(*design.defaultRowHeight);
  // Translated by name rather than cast, so the two enums need not share numeric values.
  list.setSelectionType(design.selection == ListBox::Selection::Multiple
                            ? fw::ListBox::SelectionType::Multiple
                            : fw::ListBox::SelectionType::Single);
  list.setRequiresSelection(design.requiresSelection);
  list.setEnableDrag(design.enableDrag);
  list.setEnableDragReorder(design.enableDragReorder);
  list.setShowDropIndicator(design.showDropIndicator);
  list.setColumnsResizable(design.columnsResizable);
  list.setScrollBarHorizontal(design.scrollBarHorizontal);
  list.setScrollBarVertical(design.scrollBarVertical);
  list.setAutoHideScrollbars(design.autoHideScrollbars);
  list.setBorder(design.border);
  list.setTextFont(QString::fromUtf8(design.font));
  if (design.textSize) list.setTextSize(*design.textSize);
}

void apply(fw::PushButton& button, const PushButton& design) {
  apply(button, design.place);
  button.setCaption(QString::fromUtf8(design.caption));
  button.setDefault(design.isDefault);
  button.setCancel(design.isCancel);
  button.setEnabled(design.enabled);
  // Style 0 is not passed on; the button keeps the style it already has.
  if (design.style != 0) button.setButtonStyle(design.style);
}

namespace {
// One body serves both kinds, because the RadioButton row is an alias of CheckBox. The public
// overloads differ only in the control's type, and that alone selects between them.
void applyToggle(fw::ToggleButton& button, const CheckBox& design) {
  apply(button, design.place);
  button.setCaption(QString::fromUtf8(design.caption));
  button.setValue(design.value);
  button.setEnabled(design.enabled);
}
}  // namespace

void apply(fw::CheckBox& box, const CheckBox& design) { applyToggle(box, design); }
void apply(fw::RadioButton& button, const RadioButton& design) { applyToggle(button, design); }

void apply(fw::TextArea& area, const TextArea& design) {
  apply(area, design.place);
  area.setText(QString::fromUtf8(design.text));
  area.setReadOnly(design.readOnly);
}

}  // namespace fw::design
