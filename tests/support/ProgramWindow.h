#pragma once

// The built program's main window on the screen, for the desktop tests that
// drive the program itself: where its content area lies and where its
// controls are, read from the X window's geometry, the size the program logs
// when it arranges its panes (debug mode, "Panes arranged for W x H") and the
// window's own design table and pane layout. A menu bar above the content
// moves every place with it. A program run at a scale factor (QT_SCALE_FACTOR=2)
// lays out in points and shows in screen pixels: places given in points are
// scaled to the screen.

#include "Desktop.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace fw::design {
struct Place;
}

class MenuBar1;

namespace desktop {

// The program's menu bar as the program builds it, laid out in this process at the
// window's width (the program hides the Selection and Markers menus as it opens), so a
// test knows where a menu's title or item lies on the screen.
MenuBar1& laidOutMenuBar(int width);

// The settings sidebar's event lines in the program's log from `from` on
// ("tempoChanged 150", …).
QStringList sidebarEvents(const QString& log, qsizetype from);

// Whether the program's log from `from` on shows a track's settings filled in whole:
// after "Populating settings", its values up to the balance (the last of them) and the
// ten bands, which come once the sidebar shows. A key or click sent before that may be
// taken by a control that the load then fills again.
bool settingsFilled(const QString& log, qsizetype from);

class ProgramWindow {
 public:
  // Waits until `program` shows one window whose panes are arranged for its
  // size and, when `tracks` is above 0, at least `tracks` tracks are listed
  // ("Track list filled with N tracks"); gives it the keyboard focus. False
  // when it did not come.
  bool waitForReady(Program& program, int tracks = 0, int timeoutMs = 60000);
  // The window lies in a window manager's frame (a test that runs one): its place is
  // read from the server, where xdotool's is off by the frame. Before waitForReady.
  void setFramed() { mFramed = true; }
  // Reads the X window's geometry and the last arranged size again (after a
  // resize, once the program has logged the new size); false when they do not
  // agree.
  bool update(Program& program);

  QString id() const { return mId; }
  qulonglong xid() const { return mId.toULongLong(); }
  // Screen pixels per point: 1, or the program's scale factor.
  int scale() const { return mScale; }
  // The content area on the screen (the menu bar excluded), in screen pixels.
  QRect content() const { return mContent; }
  // A point of the content area (the controls' window coordinates) on the screen.
  QPoint at(QPoint local) const { return mContent.topLeft() + local * mScale; }
  QPoint at(int x, int y) const { return at(QPoint(x, y)); }
  // A point on the screen in the X window's own coordinates (a screenshot's).
  QPoint inWindow(QPoint global) const { return global - mOrigin; }
  // A rectangle of the content area in the X window's own coordinates (screen pixels).
  QRect inWindow(const QRect& local) const {
    return QRect(local.topLeft() * mScale, local.size() * mScale)
        .translated(mContent.topLeft() - mOrigin);
  }
  // Where a control of the design table lies at the content's size, its
  // locked edges kept (window coordinates); and its centre on the screen.
  QRect placed(const fw::design::Place& place) const;
  QPoint centreOf(const fw::design::Place& place) const;
  // The track list where the pane layout puts it (the splitter where the
  // design puts it), and a point of row `r`'s title cell, `dy` below its
  // middle, on the screen; the same with the sidebar shown or hidden.
  QRect trackList() const;
  QPoint trackRow(int r, int dy = 0) const;
  // Row `r` of the track list (window coordinates).
  QRect trackRowRect(int r) const;
  // A point of the settings sidebar (its own coordinates, scrolled to its
  // top) on the screen.
  QPoint sidebar(int x, int y) const;

 private:
  QString mId;
  QPoint mOrigin;
  QRect mContent;
  QSize mSize;  // the content's size in points
  int mScale = 1;
  bool mFramed = false;
};

// Row `r` of the track list in a content area of `content` points (window coordinates),
// the sidebar hidden: for a window on another display than the test's.
QRect trackRowAt(QSize content, int r);

// The last "Panes arranged for W x H" size in `log`; empty when none.
QSize arrangedSize(const QString& log);
// The last "Track list filled with N tracks" count in `log`; -1 when none.
int filledTracks(const QString& log);

}  // namespace desktop
