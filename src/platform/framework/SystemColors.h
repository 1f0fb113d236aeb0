#pragma once

#include <QColor>

namespace fw {

// The system's colour of selected rows: in a window that is active, or in one
// that is not (the application's palette, Highlight of the active or the
// inactive group). GUI thread only.
QColor SelectionColor(bool activeWindow);

}  // namespace fw
