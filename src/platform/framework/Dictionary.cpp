#include "platform/framework/Dictionary.h"

#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

namespace fw {

QVariant Dictionary::Value(const QString& key) const {
  const auto it = mIndex.constFind(key);
  if (it == mIndex.constEnd()) {
    throw KeyNotFoundException(QStringLiteral("Key not found: ") + key);
  }
  return mEntries[static_cast<size_t>(*it)].value;
}

void Dictionary::setValue(const QString& key, const QVariant& value) {
  const auto it = mIndex.constFind(key);
  if (it != mIndex.constEnd()) {
    mEntries[static_cast<size_t>(*it)].value = value;
    return;
  }
  mIndex.insert(key, static_cast<qsizetype>(mEntries.size()));
  mEntries.push_back(Entry{key, value, true});
}

QVariant Dictionary::Lookup(const QString& key, const QVariant& defaultValue) const {
  const auto it = mIndex.constFind(key);
  return it == mIndex.constEnd() ? defaultValue : mEntries[static_cast<size_t>(*it)].value;
}

void Dictionary::Remove(const QString& key) {
  const auto it = mIndex.constFind(key);
  if (it == mIndex.constEnd()) {
    throw KeyNotFoundException(QStringLiteral("Key not found: ") + key);
  }
  Entry& entry = mEntries[static_cast<size_t>(*it)];
  entry.alive = false;
  entry.key.clear();
  entry.value.clear();
  mIndex.erase(it);
  ++mDead;
  // Keep memory bounded when removals dominate and nothing asks for an index.
  if (mDead > 1024 && mDead * 2 > static_cast<qsizetype>(mEntries.size())) {
    compact();
  }
}

void Dictionary::RemoveAll() {
  mEntries.clear();
  mIndex.clear();
  mDead = 0;
}

void Dictionary::compact() const {
  if (mDead == 0) {
    return;
  }
  std::vector<Entry> kept;
  kept.reserve(mEntries.size() - static_cast<size_t>(mDead));
  for (Entry& e : mEntries) {
    if (e.alive) {
      mIndex[e.key] = static_cast<qsizetype>(kept.size());
      kept.push_back(std::move(e));
    }
  }
  mEntries.swap(kept);
  mDead = 0;
}

QStringList Dictionary::Keys() const {
  compact();
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(mEntries.size()));
  for (const Entry& e : mEntries) {
    keys << e.key;
  }
  return keys;
}

QString Dictionary::Key(int index) const {
  compact();
  if (index < 0 || static_cast<size_t>(index) >= mEntries.size()) {
    throw OutOfBoundsException(QStringLiteral("Dictionary index out of bounds"));
  }
  return mEntries[static_cast<size_t>(index)].key;
}

}  // namespace fw
