/*
 * Reads and writes one track's fields in a shared dictionary, each under a key built from the
 * track's identifier and the field. Reads use one pointer, writes a second that is null for a
 * const dictionary.
 */
#include "app/trackEntry.h"

#include "platform/framework/Dictionary.h"
#include "platform/framework/NilObjectException.h"

using trackFields::Field;

bool TrackEntry::exists() const { return !mId.isEmpty() && mDic->HasKey(mId); }

QVariant TrackEntry::title() const { return mDic->Value(mId); }

bool TrackEntry::has(Field f) const { return mDic->HasKey(trackFields::trackKey(mId, f)); }

QVariant TrackEntry::value(Field f) const { return mDic->Value(trackFields::trackKey(mId, f)); }

QVariant TrackEntry::value(Field f, const QVariant& fallback) const {
  return mDic->Lookup(trackFields::trackKey(mId, f), fallback);
}

QString TrackEntry::text(Field f) const {
  // The fallback is an invalid QVariant, whose toString is empty, so an absent field raises
  // nothing.
  return mDic->Lookup(trackFields::trackKey(mId, f), QVariant()).toString();
}

const QVariant* TrackEntry::find(Field f) const {
  return mDic->find(trackFields::trackKey(mId, f));
}

void TrackEntry::setValue(Field f, QVariant v) {
  // Checked before the dictionary is touched, so a refused write changes nothing.
  if (mWritable == nullptr) {
    throw fw::NilObjectException(QStringLiteral("A read-only track entry was written"));
  }
  mWritable->setValue(trackFields::trackKey(mId, f), std::move(v));
}
