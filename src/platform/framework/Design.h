#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

namespace fw {
class CheckBox;
class Control;
class Label;
class RadioButton;
class TextArea;
class Line;
class ListBox;
class PagePanel;
class PopupMenu;
class ProgressBar;
class PushButton;
class ScrollBar;
class Slider;
class TabPanel;
class TextField;
class Timer;
}  // namespace fw

// A window's or panel's design as typed data: one struct per kind of control,
// so the compiler checks every name and value, and one apply() per kind that
// gives a control its design. The design table is the one source of every
// design value: code does not write them again.
//
// How a window or panel declares its table:
//
//   // frmX's design, in its own header (say windows/frmXDesign.h):
//   namespace frmXDesign {
//   struct Design {                   // one member per control, in creation order
//     fw::design::Label labTitle;
//     fw::design::Timer tmrPoll;
//     myControlDesign butGo;          // a custom control's own struct (below)
//   };
//   inline constexpr Design kDesign{
//       .labTitle = {.place = {"labTitle", "", {20, 20, 300, 24}, fw::design::kLockLT},
//                    .text = "Title", .textSize = 14},
//       .tmrPoll = {"tmrPoll", 500},
//       .butGo = {...},
//   };
//   }  // namespace frmXDesign
//
//   // and where the window makes its controls:
//   fw::design::apply(labTitle, frmXDesign::kDesign.labTitle);
//
// Designated initialisers name each value (a misspelt name does not compile);
// what a row leaves out keeps the struct's default. A custom control defines
// its struct beside the control (`Place place;` first, then its own values)
// and an apply() for it (see controls/controlDesigns.h). Code that needs a
// design value (a layout's fixed size) reads it from kDesign.
namespace fw::design {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
QColor colour(Rgb rgb);

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
  QRect toQRect() const { return QRect(left, top, width, height); }
};

// Locked edges: a locked edge keeps its distance from the same edge of the parent.
struct Locks {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
};
inline constexpr Locks kLockNone{};
inline constexpr Locks kLockLT{true, true, false, false};
inline constexpr Locks kLockLB{true, false, false, true};
inline constexpr Locks kLockTB{false, true, false, true};
inline constexpr Locks kLockTR{false, true, true, false};
inline constexpr Locks kLockRB{false, false, true, true};
inline constexpr Locks kLockLTB{true, true, false, true};
inline constexpr Locks kLockLTR{true, true, true, false};
inline constexpr Locks kLockLRB{true, false, true, true};

// What every control with a box has: its name in the window, its parent
// control ("" for the window itself), its bounds in window coordinates, its
// locked edges, visibility, tab order (-1: none) and focus ring.
struct Place {
  const char* name = "";
  const char* parent = "";
  Rect bounds{};
  Locks locks{};
  bool visible = true;
  int tabIndex = -1;
  bool focusRing = false;
};
void apply(fw::Control& c, const Place& place);

// A canvas (custom drawing) or container: only its place.
struct Canvas {
  Place place;
};
void apply(fw::Control& c, const Canvas& design);

enum class Align : std::uint8_t { Left, Center, Right };

struct Label {
  Place place;
  const char* text = "";
  const char* font = "";  // "" the system's
  double textSize = 0;    // 0 the default size
  Rgb textColor = 0x000000;
  Align align = Align::Left;
  bool multiline = false;
  bool bold = false;
  bool underline = false;
};
void apply(fw::Label& label, const Label& design);

// A line: its end points in window coordinates.
struct Line {
  const char* name = "";
  const char* parent = "";
  bool visible = true;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Rgb color = 0x000000;
  int borderWidth = 1;
};
void apply(fw::Line& line, const Line& design);

// A timer: made off, with its period.
struct Timer {
  const char* name = "";
  int period = 0;  // milliseconds
};
void apply(fw::Timer& timer, const Timer& design);

struct PagePanel {
  Place place;
  int value = 0;  // the page shown
};
void apply(fw::PagePanel& panel, const PagePanel& design);

// A tab panel: its tab names, one a line, lines ended by "\r" (the panel is
// made with them: tabCaptions() splits them), and the tab selected.
struct TabPanel {
  Place place;
  const char* tabs = "";
  int value = 0;
};
std::vector<QString> tabCaptions(const TabPanel& design);
void apply(fw::TabPanel& panel, const TabPanel& design);

// A popup menu: its items, one a line, lines ended by "\r", and the row
// selected (-1 none).
struct PopupMenu {
  Place place;
  const char* items = "";
  int listIndex = -1;
};
void apply(fw::PopupMenu& menu, const PopupMenu& design);

struct ProgressBar {
  Place place;
  int maximum = 0;
  int value = 0;
};
void apply(fw::ProgressBar& bar, const ProgressBar& design);

// A standard push button: its caption, and whether Return (default) or
// Escape (cancel) presses it.
struct PushButton {
  Place place;
  const char* caption = "";
  bool isDefault = false;
  bool isCancel = false;
  bool enabled = true;
  int style = 0;  // 0 the standard look, 3 a compact one
};
void apply(fw::PushButton& button, const PushButton& design);

struct ScrollBar {
  Place place;
  int minimum = 0;
  int maximum = 100;
  int value = 0;
  int lineStep = 1;
  int pageStep = 20;
};
void apply(fw::ScrollBar& bar, const ScrollBar& design);

// A slider: its range, value and steps, and whether it reports while dragged.
struct Slider {
  Place place;
  int minimum = 0;
  int maximum = 100;
  int value = 0;
  int lineStep = 1;
  int pageStep = 20;
  bool liveScroll = true;
};
void apply(fw::Slider& slider, const Slider& design);

struct TextField {
  Place place;
  const char* cueText = "";
  const char* text = "";
  Rgb textColor = 0x000000;  // black and white stand for the system's colours
  Rgb backColor = 0xFFFFFF;
  bool border = true;
  int limitText = 0;  // 0 no limit
  Align align = Align::Left;
  bool readOnly = false;
  bool enabled = true;
};
void apply(fw::TextField& field, const TextField& design);

struct ListBox {
  Place place;
  enum class Selection : std::uint8_t { Single, Multiple };
  Selection selection = Selection::Single;
  bool requiresSelection = false;
  bool enableDrag = false;
  bool enableDragReorder = false;
  bool showDropIndicator = true;  // the line where dragged rows would go
  bool columnsResizable = true;
  bool scrollBarHorizontal = false;
  bool scrollBarVertical = true;
  bool autoHideScrollbars = true;
  bool border = true;
  const char* font = "";  // "" the system's
  // Unset: the list's own (a list class may set its own in its constructor).
  std::optional<bool> hasHeading{};
  std::optional<int> defaultRowHeight{};
  std::optional<double> textSize{};
};
void apply(fw::ListBox& list, const ListBox& design);

// A check box or a radio button (radio buttons on one host are one choice).
struct CheckBox {
  Place place;
  const char* caption = "";
  bool value = false;
  bool enabled = true;
};
void apply(fw::CheckBox& box, const CheckBox& design);
using RadioButton = CheckBox;
void apply(fw::RadioButton& button, const RadioButton& design);

struct TextArea {
  Place place;
  const char* text = "";
  bool readOnly = false;
};
void apply(fw::TextArea& area, const TextArea& design);

}  // namespace fw::design
