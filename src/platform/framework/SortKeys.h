#pragma once

#include <QCollator>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fw {

// The collation keys of many texts, made for one sort: the order they give is the given
// QCollator's (its locale, letter case, numeric mode and punctuation settings), equal texts
// keeping the order they were added in, in either direction.
//
// Made with ICU, which QCollator itself calls here, but without a key object per text:
// every key's bytes go into one block, and each text gets a record of 16 bytes holding its
// number, where its key starts, and the 8 bytes of its key that follow the bytes all the keys
// share (as one big-endian number). A sort compares those records and reads the block only
// where their 8 bytes tie, so that sorting a long list does not chase two pointers into
// memory the cache no longer holds for every comparison.
//
// GUI thread or any one thread at a time; ordering frees the keys.
class SortKeys {
 public:
  explicit SortKeys(const QCollator& collator);
  ~SortKeys();
  SortKeys(const SortKeys&) = delete;
  SortKeys& operator=(const SortKeys&) = delete;

  // Room for this many texts, so that adding them moves nothing.
  void reserve(size_t texts);
  // The next text's key; the texts are numbered from 0 in the order they are added.
  void add(QStringView text);
  size_t size() const { return mEnds.size(); }

  // The texts' numbers in the order of their keys (from the highest when descending);
  // equal keys in the order their texts were added. The keys are freed.
  std::vector<uint32_t> order(bool ascending);

 private:
  struct Collator;
  std::unique_ptr<Collator> mCollator;
  // The keys' bytes, each key ending with a zero byte (a key has no other), one after the
  // other; mEnds[i] is where key i ends (past its zero).
  std::unique_ptr<uint8_t[]> mBytes;
  size_t mUsed = 0;
  size_t mRoom = 0;
  size_t mMapped = 0;  // the bytes of the block whose pages are mapped
  std::vector<uint32_t> mEnds;

  uint8_t* room(size_t bytes);
  void releaseBytes();
};

}  // namespace fw
