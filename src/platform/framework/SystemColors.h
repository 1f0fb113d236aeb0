#pragma once

#include <QColor>
#include <QPalette>

namespace fw {

// The system's colour of selected rows: in a window that is active, or in one
// that is not (the application's palette, Highlight of the active or the
// inactive group). GUI thread only.
QColor SelectionColor(bool activeWindow);

// Makes the standard controls (scroll bars, text fields, buttons, labels) wear
// the system's light or dark appearance, as native controls do. Qt 6.4 keeps
// its light colours on most Linux desktops even when the desktop prefers dark:
// then the application takes a dark palette, and gets its own colours back
// when the desktop turns light again. A platform whose palette is dark already
// keeps it. GUI thread only; fw::Application calls it at start and on every
// change of the appearance.
void followAppearance(bool dark);

// The colour a control shows for a colour chosen in its design: plain black
// text and a plain white field are the framework's defaults and stand for the
// system's colour of that role (Text, Base, WindowText), so they follow the
// appearance; any other colour is kept as chosen.
QColor systemOr(const QColor& chosen, QPalette::ColorRole role);

}  // namespace fw
