#include "waveform/abLoops.h"

#include "library/trackFields.h"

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

QString loopKey(const QString& id, int index, trackFields::LoopPart part) {
  return trackFields::trackKey(id, trackFields::loopField(index, part));
}

bool validIndex(int index) { return index >= 0 && index < kLoops; }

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
  fw::Dictionary& dic = playlist();
  const QString inKey = loopKey(id, index, trackFields::LoopPart::in);
  const QString outKey = loopKey(id, index, trackFields::LoopPart::out);
  const QString& markedKey = edge == Edge::In ? inKey : outKey;
  const QString& otherKey = edge == Edge::In ? outKey : inKey;

  const QVariant other = dic.Value(otherKey);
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
  dic.setValue(markedKey, time);
  show(edge);
  if (unset(dic.Value(otherKey))) {
    dic.setValue(otherKey, time);
    show(edge == Edge::In ? Edge::Out : Edge::In);
  }
  view.paintLoops();
  general::boolDirty = true;
  if (index == playerModule::intCurrentLoop) {
    playerModule::intLoopIn = seconds(dic.Value(inKey));
    playerModule::intLoopOut = seconds(dic.Value(outKey));
    playerModule::updateLoop(index);
  }
}

}  // namespace

bool inPlaylist(const QString& id) {
  return !id.isEmpty() && general::currentPlaylistDic && general::currentPlaylistDic->HasKey(id);
}

double seconds(const QVariant& value) {
  if (value.typeId() == QMetaType::QString) return fw::Val(value.toString());
  bool ok = false;
  const double v = value.toDouble(&ok);
  return ok ? v : 0;
}

bool unset(const QVariant& value) {
  const double v = seconds(value);
  return !std::isfinite(v) || std::trunc(v) == -1;
}

std::optional<Edges> drawn(const fw::Dictionary& dic, const QString& id, int index) {
  const QVariant* in = dic.find(loopKey(id, index, trackFields::LoopPart::in));
  const QVariant* out = dic.find(loopKey(id, index, trackFields::LoopPart::out));
  if (in == nullptr || out == nullptr || unset(*in) || unset(*out)) return std::nullopt;
  return Edges{seconds(*in), seconds(*out)};
}

void markIn(LoopView& view, int index, double time) { mark(view, index, time, Edge::In); }

void markOut(LoopView& view, int index, double time) { mark(view, index, time, Edge::Out); }

void clearLoop(LoopView& view, int index) {
  if (!validIndex(index)) return;
  const QString& id = general::strCurrentPlayID;
  if (!id.isEmpty() && !inPlaylist(id)) return;
  if (!id.isEmpty()) {
    general::intCurrentPlay = view.getRowFromID(id);
    fw::Dictionary& dic = playlist();
    dic.setValue(loopKey(id, index, trackFields::LoopPart::in), qint64(-1));
    dic.setValue(loopKey(id, index, trackFields::LoopPart::out), qint64(-1));
  }
  view.setInLabel(index, kUnsetLabel);
  view.setOutLabel(index, kUnsetLabel);
  view.paintLoops();
  if (!id.isEmpty()) general::boolDirty = true;
  playerModule::stopTrack();
}

void startPlayLoop(int index) {
  if (!playerModule::playerReady || !inPlaylist(general::strCurrentPlayID) || !validIndex(index))
    return;
  const fw::Dictionary& dic = playlist();
  const QString& id = general::strCurrentPlayID;
  const QVariant out = dic.Value(loopKey(id, index, trackFields::LoopPart::out));
  const QVariant in = dic.Value(loopKey(id, index, trackFields::LoopPart::in));
  if (unset(out) || unset(in)) return;
  playerModule::playLoop(seconds(in), seconds(out), index);
}

}  // namespace abLoops
