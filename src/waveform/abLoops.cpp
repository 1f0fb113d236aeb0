/*
 * Sets, clears and starts the A-B loops of the current track, whose edges live as seconds in its
 * playlist entry, with -1 for an unset edge. markIn and markOut share mark, which keeps the in
 * edge before the out edge, updates the view's labels and passes changes to the player if that
 * loop is the current one. The rest reads edges through seconds and unset, so text and numeric
 * values are treated alike.
 */
#include "waveform/abLoops.h"

#include "app/trackEntry.h"

#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/TextConversion.h"

#include <cmath>

LoopView::~LoopView() = default;

namespace abLoops {

namespace {

trackFields::Field loopIn(int index) {
  return trackFields::loopField(index, trackFields::LoopPart::in);
}
trackFields::Field loopOut(int index) {
  return trackFields::loopField(index, trackFields::LoopPart::out);
}

bool validIndex(int index) { return index >= 0 && index < kLoops; }

// Callers test inPlaylist first, which checks the same pointer, so the exception is a backstop.
fw::Dictionary& playlist() {
  if (!general::currentPlaylistDic) throw fw::NilObjectException(QStringLiteral("No playlist"));
  return *general::currentPlaylistDic;
}

// The time a mark asks for: -1 is the player's position.
double markTime(double time) { return time == -1 ? playerModule::player->CurrentTime() : time; }

enum class Edge { In, Out };

// Mark in and mark out are mirrors: `edge` is the one being marked.
void mark(LoopView& view, int index, double time, Edge edge) {
  if (!playerModule::playerReady || !playerModule::player || !validIndex(index)) return;
  const QString& id = general::strCurrentPlayID;
  if (!inPlaylist(id)) return;
  if (!id.isEmpty()) general::intCurrentPlay = view.getRowFromID(id);
  time = markTime(time);
  if (!std::isfinite(time)) return;
  TrackEntry track(playlist(), id);
  const trackFields::Field marked = edge == Edge::In ? loopIn(index) : loopOut(index);
  const trackFields::Field otherEdge = edge == Edge::In ? loopOut(index) : loopIn(index);

  const QVariant other = track.value(otherEdge);
  // An edge at or beyond its opposite is ignored without a message: with out at 10, marking in at
  // 10 or 12 does nothing, while 9.5 is taken.
  if (!unset(other)) {
    const double limit = seconds(other);
    if (edge == Edge::In ? time >= limit : time <= limit) return;
  }
  const QString label = general::getTimecode(time);
  const auto show = [&](Edge which) {
    if (which == Edge::In) {
      view.setInLabel(index, label);
    } else {
      view.setOutLabel(index, label);
    }
  };
  track.setValue(marked, time);
  show(edge);
  // The first mark sets both edges: in at 5 on an empty loop also puts out at 5. A later out at 8
  // passes the check above and opens the loop.
  if (unset(track.value(otherEdge))) {
    track.setValue(otherEdge, time);
    show(edge == Edge::In ? Edge::Out : Edge::In);
  }
  view.paintLoops();
  general::boolDirty = true;
  // The player keeps its own copy of the current loop's edges, so both are refreshed before
  // updateLoop is called.
  if (index == playerModule::intCurrentLoop) {
    playerModule::intLoopIn = seconds(track.value(loopIn(index)));
    playerModule::intLoopOut = seconds(track.value(loopOut(index)));
    playerModule::updateLoop(index);
  }
}

}  // namespace

bool inPlaylist(const QString& id) {
  return !id.isEmpty() && general::currentPlaylistDic && general::currentPlaylistDic->HasKey(id);
}

// A value that is neither text nor convertible gives 0, which counts as a set edge at the start,
// not as unset.
double seconds(const QVariant& value) {
  if (value.typeId() == QMetaType::QString) return fw::Val(value.toString());
  bool ok = false;
  const double v = value.toDouble(&ok);
  return ok ? v : 0;
}

bool unset(const QVariant& value) {
  const double v = seconds(value);
  // Truncation makes anything above -2 up to -1 count as unset, so -1.5 does too, but -0.5 does
  // not.
  return !std::isfinite(v) || std::trunc(v) == -1;
}

std::optional<Edges> drawn(const fw::Dictionary& dic, const QString& id, int index) {
  const TrackEntry track(dic, id);
  const QVariant* in = track.find(loopIn(index));
  const QVariant* out = track.find(loopOut(index));
  // A missing entry counts like an unset edge, and one edge alone is not enough to draw a loop.
  if (in == nullptr || out == nullptr || unset(*in) || unset(*out)) return std::nullopt;
  return Edges{seconds(*in), seconds(*out)};
}

void markIn(LoopView& view, int index, double time) { mark(view, index, time, Edge::In); }

void markOut(LoopView& view, int index, double time) { mark(view, index, time, Edge::Out); }

void clearLoop(LoopView& view, int index) {
  if (!validIndex(index)) return;
  const QString& id = general::strCurrentPlayID;
  // With no current track the labels are still reset below; an id that has left the playlist stops
  // here instead.
  if (!id.isEmpty() && !inPlaylist(id)) return;
  if (!id.isEmpty()) {
    general::intCurrentPlay = view.getRowFromID(id);
    TrackEntry track(playlist(), id);
    track.setValue(loopIn(index), qint64(-1));
    track.setValue(loopOut(index), qint64(-1));
  }
  view.setInLabel(index, kUnsetLabel);
  view.setOutLabel(index, kUnsetLabel);
  view.paintLoops();
  if (!id.isEmpty()) general::boolDirty = true;
  // Playback stops whichever loop was cleared, not only for the one being played.
  playerModule::stopTrack();
}

void startPlayLoop(int index) {
  if (!playerModule::playerReady || !inPlaylist(general::strCurrentPlayID) || !validIndex(index))
    return;
  const TrackEntry track(playlist(), general::strCurrentPlayID);
  const QVariant out = track.value(loopOut(index));
  const QVariant in = track.value(loopIn(index));
  if (unset(out) || unset(in)) return;
  playerModule::playLoop(seconds(in), seconds(out), index);
}

}  // namespace abLoops
