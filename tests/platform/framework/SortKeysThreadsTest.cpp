// A long list's sort keys made on several threads as its texts are read: the order is the
// one a single thread gives, and the threads end as soon as the sort is dropped. Runs under
// ThreadSanitizer too.
#include "platform/framework/ListBox.h"
#include "platform/framework/SortKeys.h"

#include <gtest/gtest.h>
#include <QCollator>
#include <QStringList>

#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The keys added one by one on this thread, then ordered.
std::vector<uint32_t> oneByOne(const QCollator& collator, const QStringList& texts,
                               bool ascending) {
  fw::SortKeys keys(collator);
  for (const QString& t : texts) keys.add(t);
  return keys.order(ascending);
}

// The texts fed whole, their keys made and ordered by `threads` threads a chunk at a time.
std::vector<uint32_t> fed(const QCollator& collator, const QStringList& texts, bool ascending,
                          size_t threads, size_t chunk) {
  fw::SortKeys::Feed feed(static_cast<size_t>(texts.size()));
  for (const QString& t : texts) feed.add(t);
  feed.publish();
  return fw::SortKeys::orderTexts(collator, feed, ascending, threads, chunk);
}

// Short texts of a few letters and marks that collate alike or close: long runs of equal
// keys (which keep the order they came in) and of keys equal up to their last bytes.
QStringList nearTexts(int count, const QString& beginning = QString()) {
  const QStringList letters = {"a", "A", "á", "b", "1", "01", " ", "-", "é", "E"};
  std::mt19937 random(11);
  QStringList out;
  for (int i = 0; i < count; ++i) {
    QString t = beginning;
    const int length = static_cast<int>(random() % 5);
    for (int k = 0; k < length; ++k)
      t += letters[static_cast<qsizetype>(random() % letters.size())];
    out << t;
  }
  return out;
}

}  // namespace

// Chunks of 7 texts: lists that end inside a chunk, at its end and just past it, made by
// more threads than chunks and by fewer (whose sorted runs are merged in uneven rounds),
// with keys that share a long beginning (found over all chunks) and many equal keys.
TEST(SortKeysThreads, KeysMadeInChunksOnSeveralThreadsOrderAsOneThreadDoes) {
  const QCollator collator = fw::ListBox::sortCollator();
  const struct {
    const char* name;
    QStringList texts;
  } pools[] = {
      {"near", nearTexts(400)},
      {"common beginning", nearTexts(120, QStringLiteral("Symphony Orchestra - "))},
  };
  for (const auto& pool : pools) {
    for (const int size : {0, 1, 2, 6, 7, 8, 13, 14, 15, 48, 49, 50, 120}) {
      const QStringList texts = pool.texts.mid(0, size);
      for (const size_t threads : {1u, 2u, 3u, 5u, 8u}) {
        for (const bool ascending : {true, false}) {
          SCOPED_TRACE(testing::Message() << pool.name << ", " << size << " texts, " << threads
                                          << " threads, ascending " << ascending);
          EXPECT_EQ(fed(collator, texts, ascending, threads, 7),
                    oneByOne(collator, texts, ascending));
        }
      }
    }
  }
  const QStringList many = nearTexts(400);
  EXPECT_EQ(fed(collator, many, true, 4, 7), oneByOne(collator, many, true));
}

// The texts come a few at a time from another thread while the keys are made; a feed
// cancelled while the threads wait for texts still to come ends them with no order.
TEST(SortKeysThreads, TextsFedWhileTheKeysAreMadeAndCancelledWhileTheThreadsWait) {
  const QCollator collator = fw::ListBox::sortCollator();
  const QStringList texts = nearTexts(400);
  {
    fw::SortKeys::Feed feed(static_cast<size_t>(texts.size()));
    std::vector<uint32_t> got;
    std::thread sorter([&] { got = fw::SortKeys::orderTexts(collator, feed, true, 3, 7); });
    for (int i = 0; i < texts.size(); ++i) {
      feed.add(texts[i]);
      if (i % 13 == 12) feed.publish();
    }
    feed.publish();
    sorter.join();
    EXPECT_EQ(got, oneByOne(collator, texts, true));
    EXPECT_EQ(feed.added(), 0u);  // freed
  }
  {
    fw::SortKeys::Feed feed(static_cast<size_t>(texts.size()));
    for (int i = 0; i < 100; ++i) feed.add(texts[i]);
    feed.publish();
    std::vector<uint32_t> got = {1};
    std::thread sorter([&] { got = fw::SortKeys::orderTexts(collator, feed, true, 4, 7); });
    feed.cancel();
    sorter.join();
    EXPECT_TRUE(got.empty());
  }
  // Cancelled before the keys are made; and no more texts than the feed was made for.
  fw::SortKeys::Feed feed(2);
  feed.add(texts[0]);
  feed.add(texts[1]);
  EXPECT_THROW(feed.add(texts[2]), std::length_error);
  feed.publish();
  feed.cancel();
  EXPECT_TRUE(fw::SortKeys::orderTexts(collator, feed, true, 2, 1).empty());
}
