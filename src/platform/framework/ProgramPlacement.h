#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace fw {

// Where the program puts its top-level windows under a window manager.
//
// A window the program places itself (centred over another, a sheet over its
// parent, a dialog Qt centres) asks the window manager for a position chosen
// by the program (PPosition in WM_NORMAL_HINTS), never for one the user chose
// (USPosition): a window manager honours the latter literally, so a window at
// 0,0 had its title bar above the screen. Qt writes every position as the
// user's; installProgramPlacement rewrites the flag as each window maps, while
// the server is held so that the window manager reads the hints only after.
// A window that no code placed asks for no position at all: the window manager
// chooses one.
//
// GUI thread only; on other platforms than X11 it does nothing.
void installProgramPlacement();

// The frame the window system draws around `window` (title bar and borders):
// its own once it has been shown under a window manager, until then that of
// another visible top-level window of the program (frames of one manager
// match), else none.
QMargins frameMargins(const QWidget* window);

// `content` made no larger than `available` allows with `frame` around it (never
// smaller than `minimum`), then moved so that it and the frame lie within
// `available` (the frame's top edge first, so the title bar stays reachable
// when the whole does not fit).
QRect keptWithin(const QRect& content, const QMargins& frame, const QRect& available,
                 const QSize& minimum = QSize());

// Moves the unshown top-level `window` so that its whole frame lies on the
// screen that shows its centre (the primary one when none does), within the
// area free of panels; a window larger than that area is made smaller, down to
// its minimum size.
void keepFrameOnScreen(QWidget* window);

// Makes the unshown top-level `window` that no code placed no larger than the
// work area of its screen allows with its frame around it (never smaller than its
// minimum size); the window manager chooses where it goes.
void fitSizeToScreen(QWidget* window);

}  // namespace fw
