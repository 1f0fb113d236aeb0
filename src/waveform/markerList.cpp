/*
 * Keeps the loaded track's markers in three parallel lists and writes them back to the playlist
 * dictionary as joined texts. An edit changes all the lists at one index and then stores them
 * through markersToDic, which evens their lengths and collects the captions from the tags. The
 * toggle first tries to delete at the play position and adds only when nothing was removed. The
 * jump menu sorts a copy, so the lists keep their own order.
 */
#include "waveform/markerList.h"

#include "waveform/abLoops.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/trackEntry.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/TextConversion.h"
#include "waveform/labelMarker.h"

#include <algorithm>
#include <cmath>

namespace markerList {

namespace {

const QString kStartOfTrack = QStringLiteral("Start of Track");
// Above the 0.001 s limit in readStored, so that a marker set at the very start survives being
// stored and read again.
constexpr double kLowestTime = 0.0019;

// Takes one marker out of all three lists; i must be a valid index in each of them.
void removeAt(qsizetype i) {
  general::arrayMarkerLabels.removeAt(i);
  general::arrayMarkerLocs.removeAt(i);
  general::arrayMarkers.erase(general::arrayMarkers.begin() + i);
}

}  // namespace

Stored readStored(const fw::Dictionary& dic, const QString& id) {
  Stored out;
  const auto split = [&](trackFields::Field field) {
    const QVariant* v = TrackEntry(dic, id).find(field);
    return v != nullptr ? v->toString().split(QLatin1Char('~')) : QStringList();
  };
  out.labels = split(trackFields::Field::markerlabels);
  out.locs = split(trackFields::Field::markerlocs);
  const qsizetype n = std::min(out.labels.size(), out.locs.size());
  out.labels.resize(n);
  out.locs.resize(n);
  // Runs from the end so that a removal doesn't shift entries still to be checked.
  for (qsizetype i = n - 1; i >= 0; --i) {
    if (fw::Val(out.locs[i]) < 0.001) {
      out.labels.removeAt(i);
      out.locs.removeAt(i);
    }
  }
  return out;
}

void populateMarkers() {
  const qsizetype n = std::min(general::arrayMarkerLabels.size(), general::arrayMarkerLocs.size());
  general::arrayMarkerLabels.resize(n);
  general::arrayMarkerLocs.resize(n);
  general::arrayMarkers.resize(static_cast<size_t>(n));
}

int count() {
  return static_cast<int>(
      std::min({general::arrayMarkerLabels.size(), general::arrayMarkerLocs.size(),
                static_cast<qsizetype>(general::arrayMarkers.size())}));
}

double playPosition() {
  return playerModule::playerReady && playerModule::player ? playerModule::player->CurrentTime()
                                                           : 0.0;
}

bool onPosition(double d, double p) { return d - 0.005 < p && p < d + 0.005; }

namespace {

double flooredPosition() { return std::floor(playPosition() * 1000) / 1000; }

}  // namespace

bool checkDeleteMarker() {
  const double d = flooredPosition();
  bool removed = false;
  for (size_t i = 0; i < general::arrayMarkers.size(); ++i) {
    const std::shared_ptr<labelMarker> tag = general::arrayMarkers[i];
    // Matching uses the tag's own position, so a marker without a tag is neither found nor removed
    // here.
    if (!tag) continue;
    const double p = tag->intPosition;
    modReusableMethods::debug(fw::Str(d) + QStringLiteral(" = ") +
                              fw::Str(std::floor(p * 1000) / 1000));
    if (onPosition(d, p)) {
      removeAt(static_cast<qsizetype>(i));
      removed = true;
      // As the toggle always did: the tag that moved into i waits for the next pass.
    }
  }
  // Stored once after the loop, however many markers went.
  if (removed) markersToDic();
  return removed;
}

bool checkOnMarker() {
  const double d = flooredPosition();
  return std::any_of(general::arrayMarkers.begin(), general::arrayMarkers.end(),
                     [&](const auto& tag) { return tag && onPosition(d, tag->intPosition); });
}

void addMarker(const TagMaker& makeTag) {
  if (!playerModule::playerReady || !abLoops::inPlaylist(general::strCurrentPlaylistID)) return;
  if (!checkDeleteMarker()) {
    // Evens the lists first, so that the three appends below land on the same index.
    populateMarkers();
    const double t = std::max(kLowestTime, playPosition());
    // The count is taken before the time is appended: with two markers the new caption is "3".
    // Captions can repeat, since deleting the first of three and adding again gives another "3".
    general::arrayMarkerLabels.append(QString::number(general::arrayMarkerLocs.size() + 1));
    general::arrayMarkerLocs.append(fw::Str(t));
    general::arrayMarkers.push_back(makeTag ? makeTag(general::arrayMarkerLabels.last(), t)
                                            : nullptr);
    markersToDic();
  }
  checkOnMarker();
}

void cleanMarkers() {
  for (std::shared_ptr<labelMarker>& tag : general::arrayMarkers) {
    // Hidden before the pointer is dropped, so a tag that something else still holds doesn't stay
    // on screen.
    if (tag) tag->setVisible(false);
    tag.reset();
  }
  // Stored markers keep their (empty) entries so that the lists stay in line.
  general::arrayMarkers.resize(static_cast<size_t>(
      std::min(general::arrayMarkerLabels.size(), general::arrayMarkerLocs.size())));
}

void deleteAllMarkers() {
  // Captions and times go before cleanMarkers, which sizes the tag list by them and so leaves it
  // empty too.
  general::arrayMarkerLabels.clear();
  general::arrayMarkerLocs.clear();
  cleanMarkers();
  markersToDic();
}

void markersToDic() {
  if (!general::currentPlaylistDic) throw fw::NilObjectException(QStringLiteral("No playlist"));
  populateMarkers();
  // Markers of a track whose entries are gone stay in memory only.
  if (!abLoops::inPlaylist(general::strCurrentPlaylistID)) return;
  // An edited caption lives in its tag until this point; untagged markers keep the caption already
  // in the list.
  for (qsizetype i = 0; i < general::arrayMarkerLabels.size(); ++i) {
    const auto& tag = general::arrayMarkers[static_cast<size_t>(i)];
    if (tag) general::arrayMarkerLabels[i] = tag->strCaption;
  }
  TrackEntry track(*general::currentPlaylistDic, general::strCurrentPlaylistID);
  track.setValue(trackFields::Field::markerlabels,
                 general::arrayMarkerLabels.join(QLatin1Char('~')));
  track.setValue(trackFields::Field::markerlocs, general::arrayMarkerLocs.join(QLatin1Char('~')));
  general::boolDirty = true;
}

std::vector<JumpItem> jumpItems() {
  struct Entry {
    double time;
    QString caption;
  };
  std::vector<Entry> sorted;
  for (int i = 0; i < count(); ++i)
    sorted.push_back({fw::Val(general::arrayMarkerLocs[i]), general::arrayMarkerLabels[i]});
  // Stable, so markers at the same time keep their list order and the numbering is repeatable.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return a.time < b.time; });
  // The start entry takes index 0, so the marker numbered n stands at index n, which jumpTime
  // relies on.
  std::vector<JumpItem> items{{kStartOfTrack, 0}};
  for (size_t j = 0; j < sorted.size(); ++j)
    items.push_back(
        {QString::number(j + 1) + QStringLiteral(": ") + sorted[j].caption, sorted[j].time});
  return items;
}

double jumpTime(const QString& text) {
  if (text == kStartOfTrack) return 0;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return -1;
  // "2: Verse: a" is cut at its first colon and read as 2, so colons in a caption do no harm. The
  // number is looked up in a freshly built list and therefore means the present time order, not
  // the order when the text was made.
  const long long n = static_cast<long long>(fw::Val(text.left(colon + 1)));
  const std::vector<JumpItem> items = jumpItems();
  if (n < 1 || n >= static_cast<long long>(items.size())) return -1;
  return items[static_cast<size_t>(n)].time;
}

}  // namespace markerList
