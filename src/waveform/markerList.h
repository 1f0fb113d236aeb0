#pragma once
// The loaded track's markers: general::arrayMarkerLabels (captions), general::arrayMarkerLocs
// (times in seconds as text) and general::arrayMarkers (caption tags), entry i of each being
// the same marker. The three lists always have the same length: a marker read from the
// playlist has no tag, and its entry in the tag list is empty (null), so an edit or a toggle
// never reaches the wrong marker. A track stores its markers as two "~"-joined texts under
// its identifier + ".markerlabels" and + ".markerlocs".
//
// GUI thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class labelMarker;
namespace fw {
class Dictionary;
}

namespace markerList {

// A track's stored markers as read: both texts split at "~", paired up to the shorter list
// (a damaged or hand-edited pair loses its unpaired tail, never the load), then every marker
// whose time is below 0.001 s dropped. A missing entry reads as no markers.
struct Stored {
  QStringList labels;
  QStringList locs;
};
Stored readStored(const fw::Dictionary& dic, const QString& id);

// Brings the tag list into line with the captions and times after a read: the lists cut to
// their common length, a null tag for every marker that has none.
void populateMarkers();
// The number of markers that painting and the menu may use (the lists' common length).
int count();

// The play position in seconds as the toggle sees it (0 with no track loaded).
double playPosition();
// Whether a marker at `p` seconds lies on the play position `d` (floored to milliseconds):
// strictly within 5 ms.
bool onPosition(double d, double p);

// Toggles a marker at the play position: removes the tagged marker that lies there, or adds
// one captioned with the new count at the position (at least 0.0019 s). `makeTag` makes and
// embeds the new marker's caption tag. Nothing with no track loaded.
using TagMaker = std::function<std::shared_ptr<labelMarker>(const QString& caption, double time)>;
void addMarker(const TagMaker& makeTag);
// Removes every tagged marker on the play position and stores the lists when one went.
bool checkDeleteMarker();
// Whether a tagged marker lies on the play position.
bool checkOnMarker();
// Closes every caption tag; markers without tags stay empty entries, so the lists stay in
// line (captions and times are not touched).
void cleanMarkers();
// Empties all three lists and stores two empty texts.
void deleteAllMarkers();
// Stores the lists under general::strCurrentPlaylistID (each tag's caption first) and marks
// the playlist changed.
void markersToDic();

// The marker menu: "Start of Track" at 0, then "n: caption" for every marker in time order.
struct JumpItem {
  QString text;
  double time = 0;
};
std::vector<JumpItem> jumpItems();
// The time that a chosen menu text stands for ("Start of Track" or "n: …"); -1 when none.
double jumpTime(const QString& text);

}  // namespace markerList
