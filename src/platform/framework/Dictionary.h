#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fw {

// The framework's ordered dictionary: text keys compared case-sensitively,
// QVariant values, keys kept in insertion order (setting an existing key keeps
// its place). Built for the playlist dictionary (thousands of tracks times 33
// keys, read by key all the time):
//   - lookups are O(1) through a hash index into the ordered entries;
//   - Remove only marks its entry dead (O(1)); dead entries are squeezed out
//     in one O(n) pass the next time an index is needed (Key(i), Keys()), so
//     removing every key of a large dictionary stays linear.
// Not thread-safe; GUI thread (and its cooperative threads) only.
class Dictionary {
 public:
  Dictionary() = default;

  int Count() const { return static_cast<int>(mIndex.size()); }
  bool HasKey(const QString& key) const { return mIndex.contains(key); }

  // Raises KeyNotFoundException when the key is missing.
  QVariant Value(const QString& key) const;
  // Adds the key at the end, or replaces the value of an existing key in place.
  void setValue(const QString& key, const QVariant& value);
  QVariant Lookup(const QString& key, const QVariant& defaultValue) const;
  // Raises KeyNotFoundException when the key is missing.
  void Remove(const QString& key);
  void RemoveAll();

  // Keys in order. Key(i) counts from 0 and raises OutOfBoundsException
  // outside 0 … Count()-1.
  QStringList Keys() const;
  QString Key(int index) const;

 private:
  struct Entry {
    QString key;
    QVariant value;
    bool alive = true;
  };
  void compact() const;

  mutable std::vector<Entry> mEntries;
  mutable QHash<QString, qsizetype> mIndex;  // key -> position in mEntries
  mutable qsizetype mDead = 0;
};

}  // namespace fw
