#pragma once

#include <QColor>

namespace fw {
class Graphics;
class ListBox;
}  // namespace fw

// The looks of the track list's rows: alternating row colours, the system's
// selection colour while the list is its window's focus control, and the
// playing icon in the first column of the playing row. The list draws the
// texts itself, in its own font and colour. GUI thread only.
namespace trackRowPaint {

// The row colour of `row` (counted from 0) in the light or dark appearance.
QColor rowColour(int row, bool dark);

// Fills the cell of `row` with its row colour; for a selected row of a list
// that is its window's focus control, then with the system's selection colour
// of an active (windowActive) or inactive window. True when it painted the
// selection colour; false leaves a selected row to the list's own way.
bool background(fw::Graphics& g, const fw::ListBox& list, int row, bool dark, bool windowActive);

// Where the playing icon starts in its cell: the list's texts' inset.
inline constexpr int kIconLeft = 2;

// Draws the playing icon when the cell is column 0 of `playingRow`, kIconLeft from
// the cell's left edge and centred in the row, at its size in points: the normal
// picture at a scale factor of exactly 1, else the double-size one at half. On a
// row painted in a selection colour (`selected`) its shape is drawn in white, which
// reads on the selection of both appearances; elsewhere as it is.
void playingIcon(fw::Graphics& g, int row, int column, int playingRow, float scale,
                 bool selected = false);

}  // namespace trackRowPaint
