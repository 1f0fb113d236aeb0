#pragma once

// What a Linux desktop's user expects of the framework's controls and menus,
// beside their classes: the keyboard's way into the menus, the wheel as the
// desktop sets it, the focus kept in view, links and value texts that read.
// GUI thread only.

#include <QChar>
#include <QRect>

#include <functional>

class QStyle;

namespace fw {

class Control;
class Label;
class MenuBar;
class MenuItem;
class TextField;

// The letter that opens the menu `title` (a menu of a bar) with Alt, marked
// where it first occurs in the menu's shown text; its Text() stays as set.
void setAccessKey(MenuItem& title, QChar key);
// Opens the first visible, enabled menu of the bar shown in a window, as F10
// does in Linux programs; false when there is none or the bar is off.
bool openFirstMenu(MenuBar& bar);
// The style menus are drawn with: the desktop's, with greyed items' text flat
// (Qt's own styles etch it with a light shadow, which looks embossed on the
// dark appearance). Shared by every menu and menu bar.
QStyle* menuStyle();

// The wheel movement of the wheel event being handled (MouseWheel), as the
// desktop means it, positive = down: in lines, a notch being the desktop's
// lines per notch (fractions from a fine wheel); and in pixels where the
// device gives them (a touchpad), else 0.
struct WheelMotion {
  double linesY = 0;
  int pixelsY = 0;
};
WheelMotion currentWheel();
void setCurrentWheel(const WheelMotion& motion);  // the framework's canvases

// Calls `entered` whenever the keyboard focus moves to a control inside
// `container` (by Tab, a click, code), with that control's rectangle in the
// container's coordinates, so that a host that scrolls the container brings
// it into view. For the container's life.
void followFocusInto(Control& container, std::function<void(const QRect&)> entered);

// A link label: its text colour where the window is light; where the window
// is dark (the dark appearance), a light blue that reads on it.
void setLink(Label& label, bool link);
// Whether a text wider than the field is shown smaller (down to 7 pixels) so
// that it fits whole, clear of what lies beside, as a value box shows its
// value; else it scrolls, as typed text does.
void setShrinkToFit(TextField& field, bool shrink);

}  // namespace fw
