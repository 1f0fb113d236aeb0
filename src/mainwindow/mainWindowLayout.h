#pragma once
// The main window's design layout as data: the window's own sizes and the 52 controls it
// creates, each with its class, parent, design bounds at 1016 × 570, locked edges, creation
// order, tab order and initial property values. The window builds its controls from this
// table and the pane layout reads its fixed sizes from it. Pure data, no controls.
#include <QRect>
#include <QString>

#include <optional>
#include <span>

namespace mainWindowLayout {

// The window's own sizes.
inline constexpr int designWidth = 1016;
inline constexpr int designHeight = 570;
inline constexpr int MinWidth = 940;
inline constexpr int MinHeight = 350;
inline constexpr int MaxWidth = 32000;
inline constexpr int MaxHeight = 32000;

// What a row describes: a control with a box, a line (end points in its properties
// X1, Y1, X2, Y2), a timer (Mode and Period in its properties) or the import thread.
enum class ControlKind { Box, Line, Timer, Thread };

// Locked edges: a locked edge keeps its distance from the same edge of the parent.
struct Locks {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
};

struct ControlDesign {
  int number;             // creation order, 1 … 52; later siblings lie above earlier ones
  const char* name;       // the control's name in the window
  const char* className;  // class the window's getters check
  const char* parent;     // "" for the window itself
  ControlKind kind;
  int Left, Top, Width, Height;  // window coordinates (Box only)
  Locks locks;
  bool Visible;
  int TabIndex;  // -1 where the control has none
  // Initial property values, "Name=Value" separated by ";"; a name without "=" is a
  // Boolean set True. Properties not named keep the common settings or False.
  const char* properties;

  QRect bounds() const { return QRect(Left, Top, Width, Height); }
};

// Every control in creation order (row i has number i + 1).
std::span<const ControlDesign> controls();
// The row of `name`, or nullptr.
const ControlDesign* find(const QString& name);
// A design property of a row: its value, "True" for a bare Boolean name, or nothing when
// the row does not name it.
std::optional<QString> property(const ControlDesign& row, const QString& name);

}  // namespace mainWindowLayout
