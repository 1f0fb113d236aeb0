/*
 * Works out where the program's controls lie on the screen by joining its log, the X window's
 * geometry and the layout code run again in the test process. update() has to succeed first: it
 * stores the origin, scale and content size that the other ProgramWindow methods build on.
 * Controls from the design table are placed by their locks through placedOf(), while the track
 * list and the sidebar come from the pane layout in panes(). Results are in points until at()
 * turns them into screen pixels.
 */
#include "ProgramWindow.h"

#include "WindowManager.h"

#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/menuBarDesign.h"
#include "mainwindow/paneLayout.h"

#include <QMenuBar>
#include <QRegularExpression>
#include <QSize>

namespace desktop {

QStringList sidebarEvents(const QString& log, qsizetype from) {
  QStringList out;
  const QRegularExpression re("Settings sidebar: ([^\\n]+)");
  for (auto it = re.globalMatch(log.mid(from)); it.hasNext();) out << it.next().captured(1);
  return out;
}

bool settingsFilled(const QString& log, qsizetype from) {
  // Events logged between `from` and this line belong to an earlier state and are not counted.
  const qsizetype at = log.indexOf(QStringLiteral("Populating settings"), from);
  if (at < 0) return false;
  const QStringList events = sidebarEvents(log, at);
  // Ten events are counted, not ten different bands.
  return !events.filter(QRegularExpression("^balanceChanged ")).isEmpty() &&
         events.filter(QRegularExpression("^eqChanged ")).size() >= 10;
}

namespace {

// The height of the track list's heading row in the desktop's style.
constexpr int kListHeadingHeight = 17;

// Where a control of the table lies when the window's content is `size`: a
// control moves or stretches with its parent's edges that it is locked to.
QRect placedOf(const char* parentName, const fw::design::Rect& bounds,
               const fw::design::Locks& locks, QSize size) {
  // Without a parent name, or with one the table does not hold, the window itself is the parent:
  // its design size against `size`.
  const auto& window = mainWindowLayout::kDesign.window;
  QRect parentDesign(0, 0, window.width, window.height);
  QRect parentNow(QPoint(0, 0), size);
  if (parentName != nullptr && *parentName != '\0') {
    const mainWindowLayout::ControlDesign* parent =
        mainWindowLayout::find(QString::fromLatin1(parentName));
    if (parent != nullptr) {
      parentDesign = parent->bounds.toQRect();
      // The parent is placed first, by its own locks, so a change of the window's size passes down
      // through every level.
      parentNow = placedOf(parent->parent, parent->bounds, parent->locks, size);
    }
  }
  const int dw = parentNow.width() - parentDesign.width();
  const int dh = parentNow.height() - parentDesign.height();
  // Control and parent bounds are both in the window's design coordinates, so their difference is
  // the offset inside the parent.
  int left = bounds.left - parentDesign.left() + parentNow.left();
  int top = bounds.top - parentDesign.top() + parentNow.top();
  int width = bounds.width;
  int height = bounds.height;
  // If the parent grows by 100, a control at 10 that is 50 wide becomes 150 wide when locked on
  // both sides, moves to 110 when locked on the right only, and otherwise stays as it is.
  if (locks.right) {
    if (locks.left) {
      width += dw;
    } else {
      left += dw;
    }
  }
  if (locks.bottom) {
    if (locks.top) {
      height += dh;
    } else {
      top += dh;
    }
  }
  return QRect(left, top, width, height);
}

QRect placedIn(const fw::design::Place& place, QSize size) {
  return placedOf(place.parent, place.bounds, place.locks, size);
}

paneLayout::PaneLayout panes(QSize size, bool sidebarShown) {
  const auto& design = mainWindowLayout::kDesign;
  paneLayout::PaneInput in;
  in.width = size.width();
  in.height = size.height();
  // The distance from the splitter to the window's right edge in the design.
  const int keepBar = design.window.width - design.txtBar.place.bounds.left;
  in.txtBarLeft = paneLayout::resizedSplitterLeft(size.width(), keepBar);
  // A hidden sidebar lies just beyond the left edge, by its full width.
  in.settingsHolderLeft = sidebarShown ? 0 : -paneLayout::settingsHolderWidth;
  in.SettingsSidebarVisible = sidebarShown;
  in.sliderZoomValue = design.sliderZoom.value;
  return paneLayout::arrangePane(in);
}

}  // namespace

QSize arrangedSize(const QString& log) {
  static const QRegularExpression re("Panes arranged for (\\d+) x (\\d+)");
  QSize size;
  // Each match overwrites the one before, so the latest arrangement counts.
  for (auto it = re.globalMatch(log); it.hasNext();) {
    const auto m = it.next();
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
  }
  return size;
}

int filledTracks(const QString& log) {
  static const QRegularExpression re("Track list filled with (\\d+) tracks");
  // -1 keeps "never filled" apart from a list filled with 0 tracks.
  int tracks = -1;
  for (auto it = re.globalMatch(log); it.hasNext();) tracks = it.next().captured(1).toInt();
  return tracks;
}

bool ProgramWindow::update(Program& program) {
  const QStringList windows = program.windows();
  if (windows.size() != 1) return false;
  const QMap<QString, int> x = windowGeometry(windows[0]);
  QRect g(x["X"], x["Y"], x["WIDTH"], x["HEIGHT"]);
  // Inside a window manager's frame xdotool's position is off by the frame: the
  // window's own place on the screen.
  if (mFramed) g = clientRect(windows[0].toULongLong());
  const QSize size = arrangedSize(program.output());
  // The empty check also guards the division below against a zero width.
  if (size.isEmpty() || g.isEmpty()) return false;
  // The content fills the window's width and its bottom part.
  const int scale = g.width() / size.width();
  // The division rounds down, so the width is multiplied back: content 800 wide in a window of
  // 1601 gives 2, but 1600 is not 1601 and the sizes are refused. Spare height is allowed, as the
  // menu bar takes it.
  if ((scale != 1 && scale != 2) || g.width() != size.width() * scale ||
      g.height() < size.height() * scale)
    return false;
  // Members are written only after every check, so a failed call leaves the last good values in
  // place.
  mId = windows[0];
  mOrigin = g.topLeft();
  mScale = scale;
  mSize = size;
  // bottom() is the last row inside, hence the + 1. A window at 100, 650 high, with 600 of content
  // at scale 1 puts the content at 749 + 1 - 600 = 150.
  mContent = QRect(g.left(), g.bottom() + 1 - size.height() * scale, size.width() * scale,
                   size.height() * scale);
  return true;
}

bool ProgramWindow::waitForReady(Program& program, int tracks, int timeoutMs) {
  if (!waitUntil(
          [&] {
            // update() comes last because it stores what it finds; the log has to show enough
            // tracks and at least the design's width before that.
            return (tracks <= 0 || filledTracks(program.output()) >= tracks) &&
                   arrangedSize(program.output()).width() >=
                       mainWindowLayout::kDesign.window.width &&
                   update(program);
          },
          timeoutMs))
    return false;
  // xid() has a value only once update() has stored the window's id.
  return focus(xid());
}

QRect ProgramWindow::placed(const fw::design::Place& place) const { return placedIn(place, mSize); }

QPoint ProgramWindow::centreOf(const fw::design::Place& place) const {
  return at(placed(place).center());
}

QRect ProgramWindow::trackList() const { return panes(mSize, false).lstNewPlaylist; }

QRect ProgramWindow::trackRowRect(int r) const { return trackRowAt(mSize, r); }

// Rows count from 0, and the list is taken as scrolled to its top. With rows 20 high, row 3 starts
// 17 + 60 = 77 below the list's top.
QRect trackRowAt(QSize content, int r) {
  const QRect list = panes(content, false).lstNewPlaylist;
  const int rowHeight = *mainWindowLayout::kDesign.lstNewPlaylist.defaultRowHeight;
  return QRect(list.left(), list.top() + kListHeadingHeight + rowHeight * r, list.width(),
               rowHeight);
}

QPoint ProgramWindow::trackRow(int r, int dy) const {
  const QRect row = trackRowRect(r);
  // The title cell: the list's width outside its first column and its scroll bar.
  const int x = (row.left() + 18 + row.right() - 16) / 2;
  // For a row from 0 that is 400 wide, right() is 399 and x is (18 + 383) / 2 = 200. `dy` is in
  // points, as at() scales it.
  return at(x, row.center().y() + dy);
}

// The panes are laid out with the sidebar shown, whatever the program shows at that moment.
QPoint ProgramWindow::sidebar(int x, int y) const {
  const paneLayout::PaneLayout shown = panes(mSize, true);
  return at(shown.settingsHolder.left() + x, paneLayout::sidebarTop(0) + y);
}

MenuBar1& laidOutMenuBar(int width) {
  MenuBar1& b = MenuBar1::instance();
  // Hidden menus take no room in the bar, so they are hidden before it is laid out. The bar is a
  // shared instance, and they stay hidden for later callers.
  b.FindItem("SelectionMenu")->setVisible(false);
  b.FindItem("MarkersMenu")->setVisible(false);
  QMenuBar* q = b.qtMenuBar();
  // The style has to be applied before sizeHint() is read, or the height could be that of an
  // unstyled bar.
  q->ensurePolished();
  q->resize(width, q->sizeHint().height());
  return b;
}

}  // namespace desktop
