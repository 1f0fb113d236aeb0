// The main window's chrome. The desktop keeps its own frame, title and buttons; the
// content's top strip is drawn as a transparent title bar shows it (the window's colour
// with the toolbar's bottom line), the bottom bar draws its top line, and the sidebar
// holder its background and, while no track is loaded, the empty-settings picture.
// Dragging the top strip, or the window's own background, moves the window through the
// system; where the system takes no move request (no window manager) the window follows
// the pointer itself.
#include "app/pictures.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/Screen.h"

#include <cmath>

void frmNewMain::createToolbar() {
  txtTitle.setTextColor(titleColour);
  txtTitleShadow.setTextColor(titleShadowColour);
  if (!boolTitleShadow) txtTitleShadow.setVisible(false);
  // The desktop draws the window's title in its own frame: the content shows
  // none (both title labels stay hidden).
}

void frmNewMain::CanvasBar_Paint(fw::Graphics& g) {
  g.setForeColor(toolbarBorderBottom);
  g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
}

void frmNewMain::Rectangle2_Paint(fw::Graphics& g) {
  g.setForeColor(toolbarBorderBottom);
  g.DrawLine(0, 0, g.Width(), 0);
}

void frmNewMain::settingsHolder_Paint(fw::Graphics& g) {
  const float scale = isRetina();
  const bool retina = windowPalettes::drawsRetinaPictures(scale);
  if (useSidebarImage) {
    const pictures::PicturePtr tile = pictures::sidebarback();
    if (!tile) throw fw::RuntimeException(QStringLiteral("Missing picture sidebarback"));
    const int t = tile->Height();
    if (!retina) {
      // The opaque tile straight onto the pane, down its height (what a picture of
      // the pane's size with the tiles in it, drawn at its own size, shows).
      const int copies = static_cast<int>(std::ceil(static_cast<double>(g.Height()) / t));
      for (int i = 0; i < copies; ++i) g.DrawPicture(*tile, 0, i * t);
    } else {
      // Tiled at twice the size, then drawn down to the pane: each tile drawn at twice its
      // size, so that it fills the picture's whole width and shows as it does at 1x.
      fw::Picture back(g.Width() * 2, g.Height() * 2);
      const int w = tile->Width();
      const int copies = static_cast<int>(std::ceil(static_cast<double>(back.Height()) / (2 * t)));
      for (int i = 0; i < copies; ++i) {
        back.Graphics().DrawPicture(*tile, 0, i * 2 * t, 2 * w, 2 * t, 0, 0, w, t);
      }
      g.DrawPicture(back, 0, 0, g.Width(), g.Height(), 0, 0, back.Width(), back.Height());
    }
  } else {
    g.setForeColor(sidebarBackground);
    g.FillRect(0, 0, settingsHolder.Width(), settingsHolder.Height());
  }
  if (SettingsSidebar.Visible()) return;

  const int x = static_cast<int>(settingsHolder.Width() / 2.0 - 36);
  const int y = static_cast<int>(settingsHolder.Height() / 2.0 - 36.5);
  const pictures::PicturePtr blank =
      retina ? pictures::blanksettingsX2() : pictures::blanksettings();
  if (!blank) throw fw::RuntimeException(QStringLiteral("Missing picture blanksettings"));
  // The picture's own shape in the one colour.
  const std::shared_ptr<fw::Picture> shape = blank->Mask();
  blank->Graphics().setForeColor(blankSettingsColor);
  blank->Graphics().FillRect(0, 0, blank->Width(), blank->Height());
  blank->ApplyMask(*shape);
  g.DrawPicture(*blank, x, y, 72, 73, 0, 0, blank->Width(), blank->Height());
}

// --- moving the window ------------------------------------------------------

bool frmNewMain::startWindowDrag(bool& flag) {
  if (boolFullscreen) return false;
  flag = true;
  // Where the system takes the move, it follows the pointer until the
  // release; the window's place is never read (there may be none to read).
  mSystemMove = StartSystemMove();
  mDragPointer = fw::MousePosition();
  mDragOrigin = QPoint(Left(), Top());
  return true;
}

void frmNewMain::followWindowDrag(bool flag) {
  if (!flag || mSystemMove) return;
  const QPoint moved = mDragOrigin + (fw::MousePosition() - mDragPointer);
  setLeft(moved.x());
  setTop(moved.y());
}

bool frmNewMain::CanvasBar_MouseDown(int x, int y) {
  if (boolFullscreen) return false;
  clickDX = x;
  clickDY = Height() - y;
  return startWindowDrag(MoveAreaClickedBar);
}

void frmNewMain::CanvasBar_MouseDrag(int, int) { followWindowDrag(MoveAreaClickedBar); }

void frmNewMain::CanvasBar_MouseUp(int, int) { MoveAreaClickedBar = false; }

bool frmNewMain::Event_MouseDown(int x, int y) {
  if (boolFullscreen) return false;
  clickDX = x;
  clickDY = Height() - y;
  return startWindowDrag(MoveAreaClicked);
}

void frmNewMain::Event_MouseDrag(int, int) {
  followWindowDrag(MoveAreaClicked);
  setMouseCursor(fw::MouseCursor::Standard);
}

void frmNewMain::Event_MouseUp(int, int) { MoveAreaClicked = false; }

void frmNewMain::Event_MouseEnter() { setMouseCursor(fw::MouseCursor::Standard); }

void frmNewMain::Event_MouseMove(int, int) { setMouseCursor(fw::MouseCursor::Standard); }
