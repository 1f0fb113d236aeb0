#include "library/trackRowPaint.h"

#include "app/pictures.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Picture.h"
#include "platform/framework/SystemColors.h"

#include <algorithm>

namespace trackRowPaint {

QColor rowColour(int row, bool dark) {
  const bool even = row % 2 == 0;
  if (dark) {
    return even ? QColor(0x1D, 0x1E, 0x20) : QColor(0x16, 0x16, 0x18);
  }
  return even ? QColor(0xF6, 0xF7, 0xF9) : QColor(0xFF, 0xFF, 0xFF);
}

bool background(fw::Graphics& g, const fw::ListBox& list, int row, bool dark, bool windowActive) {
  g.setForeColor(rowColour(row, dark));
  g.FillRect(0, 0, g.Width(), g.Height());
  if (row < 0 || row >= list.RowCount() || !list.Selected(row) || !list.IsWindowFocus()) {
    return false;
  }
  g.setForeColor(fw::SelectionColor(windowActive));
  g.FillRect(0, 0, g.Width(), g.Height());
  return true;
}

void playingIcon(fw::Graphics& g, int row, int column, int playingRow, float scale, bool selected) {
  if (column != 0 || row != playingRow) {
    return;
  }
  const pictures::PicturePtr icon = scale == 1.0f ? pictures::playing() : pictures::playingX2();
  if (!icon) return;
  // Its size in points (the double-size picture at half), inset from the cell's left edge
  // as the list's texts are and centred in the row, so that it shows whole.
  const int perPoint = scale == 1.0f ? 1 : 2;
  const int w = icon->Width() / perPoint;
  const int h = icon->Height() / perPoint;
  const int x = kIconLeft;
  const int y = std::max(0, (g.Height() - h) / 2);
  if (!selected) {
    g.DrawPicture(*icon, x, y, w, h, 0, 0, icon->Width(), icon->Height());
    return;
  }
  // The picture's own shape in white (the shared picture stays as it is).
  fw::Picture white(icon->Width(), icon->Height());
  white.Graphics().setForeColor(QColor(Qt::white));
  white.Graphics().FillRect(0, 0, white.Width(), white.Height());
  white.ApplyMask(*icon->Mask());
  g.DrawPicture(white, x, y, w, h, 0, 0, white.Width(), white.Height());
}

}  // namespace trackRowPaint
