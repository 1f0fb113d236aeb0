#pragma once
// The five A-B loops of the loaded track: their entries in the playlist dictionary and the
// main window's operations that mark, clear and play them. A loop's entries are the track
// identifier followed by ".loop", the loop number 1 … 5 and "in", "out" or "name"; an edge
// is seconds (a number or its decimal text), the whole number -1 when unset. The operations
// keep both edges unset or both set with in ≤ out.
//
// GUI thread only; the operations read general::strCurrentPlayID, general::
// currentPlaylistDic and the player, and show their results through a LoopView.
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace fw {
class Dictionary;
}

// What the loop operations show: the sidebar's loop labels, the two views' repaint, and the
// track-list row of a track.
class LoopView {
 public:
  virtual ~LoopView();
  virtual void setInLabel(int index, const QString& text) = 0;
  virtual void setOutLabel(int index, const QString& text) = 0;
  // Both waveform views repainted from the dictionary (overview first).
  virtual void paintLoops() = 0;
  // The track-list row holding track `id`, -1 when none.
  virtual int64_t getRowFromID(const QString& id) = 0;
};

namespace abLoops {

inline constexpr int kLoops = 5;
// The label of an unset edge.
inline const QString kUnsetLabel = QStringLiteral("--:--:--.---");

// Whether track `id` still has its entries in the open playlist. A loaded track whose
// entries were cut or deleted takes no loop or marker edit: nothing would keep it.
bool inPlaylist(const QString& id);

// A dictionary value as a number of seconds (text is read as its leading number).
double seconds(const QVariant& value);
// Whether an edge is unset: its value taken as a whole number is -1 (or it is no number).
bool unset(const QVariant& value);

// A loop as the views draw it; nothing when either key is missing or the in edge is unset
// (an out edge of -1 under a set in edge, which the operations never write, draws nothing).
struct Edges {
  double in = 0;
  double out = 0;
};
std::optional<Edges> drawn(const fw::Dictionary& dic, const QString& id, int index);

// The main window's operations; `index` outside 0 … 4 does nothing. A time of -1 means the
// player's current position. A mark that would put in after out (or out before in) is
// refused silently. A missing loop entry raises the dictionary's key-not-found error.
void markIn(LoopView& view, int index, double time);
void markOut(LoopView& view, int index, double time);
// Unsets both edges, shows "--:--:--.---" and stops playback. With no track loaded the
// labels are reset and nothing is written under the empty identifier.
void clearLoop(LoopView& view, int index);
// Plays the loop between its edges; nothing without a loaded track or with an unset edge.
void startPlayLoop(int index);

}  // namespace abLoops
