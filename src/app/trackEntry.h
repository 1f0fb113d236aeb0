#pragma once

#include "app/trackFields.h"

#include <QString>
#include <QVariant>

#include <utility>

namespace fw {
class Dictionary;
}

// One track of a playlist's dictionary: the dictionary and the track's
// identifier. Every read or write of a track's field goes through it, so a
// key is always built by trackFields::trackKey. A small value: it refers to
// the dictionary, which must outlive it; one made from a const dictionary
// only reads (setValue throws). GUI thread only.
class TrackEntry {
 public:
  TrackEntry(fw::Dictionary& dic, QString id) : mDic(&dic), mWritable(&dic), mId(std::move(id)) {}
  TrackEntry(const fw::Dictionary& dic, QString id) : mDic(&dic), mId(std::move(id)) {}

  const QString& id() const { return mId; }
  // The track's own key (its title) is in the dictionary.
  bool exists() const;
  // The title, stored under the identifier itself.
  QVariant title() const;

  bool has(trackFields::Field f) const;
  // The field's value; the dictionary's own error when it is absent.
  QVariant value(trackFields::Field f) const;
  // The field's value, or fallback when it is absent.
  QVariant value(trackFields::Field f, const QVariant& fallback) const;
  // The field's text (an absent field reads as an empty text).
  QString text(trackFields::Field f) const;
  // The stored value itself, or nullptr when absent.
  const QVariant* find(trackFields::Field f) const;
  void setValue(trackFields::Field f, QVariant v);

 private:
  const fw::Dictionary* mDic;
  fw::Dictionary* mWritable = nullptr;
  QString mId;
};
