#pragma once

namespace fw {
class ListBox;
}

// Playing a track of the track list: the double-click and the context
// menu's "Play Track". GUI thread only.
namespace trackPlay {

// Loads and plays the track of `row` of list (its column-0 tag), making it
// the playing row. Nothing happens for a row that does not exist (a
// double-click below the last row leaves no row selected). When the load
// fails no row plays and the play button is idle again. In every case
// general::boolPopulating is down again when it returns, so the sidebar and
// the waveform views never stay switched off. True when the track plays.
bool playRow(const fw::ListBox& list, int row);

}  // namespace trackPlay
