#pragma once

#include <QCollator>
#include <QString>
#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
// A long list's keys and their order can be made by several threads at once, while its
// texts are still being read (orderTexts): each thread makes the keys of the next chunk of
// texts read with a collator of its own (an ICU collator is not shared between threads),
// the keys are joined in the texts' order, and the records are sorted a run per thread,
// then merged. The order is the same as one thread's.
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
  // equal keys in the order their texts were added. The keys are freed. With `threads`
  // above 1, the records are sorted in that many runs at once and merged. With `ranks`, it
  // is set to the rank of each place's key among the keys (0 for the lowest; equal keys,
  // equal ranks; one more for each higher key), in either direction: what a later sort of
  // the same texts needs to order them again without their keys (orderByRanks).
  std::vector<uint32_t> order(bool ascending, size_t threads = 1,
                              std::vector<uint32_t>* ranks = nullptr);
  // The order that order(ascending) gives texts whose keys rank as `ranks` says (the rank
  // of text i's key at i, as order gives them), without their keys: equal ranks in the
  // order of their texts, in either direction.
  static std::vector<uint32_t> orderByRanks(const std::vector<uint32_t>& ranks, bool ascending);

  // Texts read for a sort a batch at a time on one thread, handed to the threads that make
  // their keys meanwhile (orderTexts) as each batch is published.
  class Feed {
   public:
    // Room for `total` texts, the number the sort is made of.
    explicit Feed(size_t total);
    size_t total() const { return mTotal; }
    // The reading thread: the next text (at most `total`; never moved once added), the
    // number added, and hands over every text added so far.
    void add(const QString& text);
    void add(QString&& text);
    size_t added() const { return mTexts.size(); }
    void publish();
    // Any thread: no more texts come; orderTexts stops early and gives an empty order.
    void cancel();
    bool cancelled() const { return mCancelled.load(std::memory_order_relaxed); }

   private:
    friend class SortKeys;
    // Waits until the texts before `end` are published; false once cancelled.
    bool waitFor(size_t end);
    void releaseTexts();
    const size_t mTotal;
    std::vector<QString> mTexts;
    std::mutex mMutex;
    std::condition_variable mPublishedMore;
    size_t mPublished = 0;           // under mMutex, as the next
    size_t mLeastWanted = SIZE_MAX;  // the fewest texts a waiting thread waits for
    std::atomic<bool> mCancelled{false};
  };
  // The order of the feed's texts as keys added one by one and then order(ascending) give
  // it, made by `threads` threads at once (1: this one alone) as the texts come: each takes
  // the next `chunk` texts once they are published and makes their keys with a collator of
  // its own; once all are made they are joined in the texts' order and ordered. The texts
  // are freed. Cancelled (before or meanwhile): the work stops early and the order is empty.
  static constexpr size_t kChunk = 4096;
  // With `ranks`, the ranks of the keys by place, as order gives them.
  static std::vector<uint32_t> orderTexts(const QCollator& collator, Feed& feed, bool ascending,
                                          size_t threads, size_t chunk = kChunk,
                                          std::vector<uint32_t>* ranks = nullptr);
  // The threads a sort of this many texts is shared among: one for every 16,384 texts, no
  // more than the processors the program may run on, and at most 8.
  static size_t threadsFor(size_t texts);

 private:
  struct Collator;
  std::unique_ptr<Collator> mCollator;
  SortKeys() = default;  // keys joined from others', added to by none
  // The keys' bytes, each key ending with a zero byte (a key has no other), one after the
  // other; mEnds[i] is where key i ends (past its zero).
  std::unique_ptr<uint8_t[]> mBytes;
  size_t mUsed = 0;
  size_t mRoom = 0;
  size_t mMapped = 0;  // the bytes of the block whose pages are mapped
  std::vector<uint32_t> mEnds;

  uint8_t* room(size_t bytes);
  void releaseBytes();
  // Adds the keys of `other` after these (its texts numbered after these), and frees them
  // there.
  void append(SortKeys& other);
};

}  // namespace fw
