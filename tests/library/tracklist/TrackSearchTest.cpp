#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "WaitFor.h"
#include "app/modReusableMethods.h"
#include "library/trackSearch.h"
#include "platform/framework/Thread.h"
#include "platform/system/SystemLog.h"

#include <memory>
#include <vector>

TEST(TrackSearch, TextsGiveTheMatchingTracksInPlaylistOrder) {
  const fw::Dictionary dic = playlist({{"1", "Blue Moon", "ELLA", "Songbook"},
                                       {"2", "Moonlight", "Group", "Moon Album"},
                                       {"3", "", "Moon Man", "x"},
                                       {"4", "Sun", "Group", " moon "},
                                       {"5", "Rain", "Group", "Clouds"}});
  struct Case {
    const char* text;
    QStringList ids;
  };
  const Case cases[] = {
      {"moon", {"1", "2", "3", "4"}},  // title, artist or album; one entry per track
      {"ella", {"1"}},                 // letter case ignored
      {" moon ", {"4"}},               // spaces are part of the text
      {"Band", {}},                    // the playlist's own name is no track
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trackSearch::scan(dic, c.text), c.ids) << c.text;
  }
}

// Each with the scan alone on the GUI thread, and shared with two helper threads in parts
// of 64 tracks.
class TrackSearchThread : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    search.setHelpers(GetParam(), 0, 64);
    dic = std::make_shared<fw::Dictionary>(playlist({}));
    for (int i = 0; i < 2000; ++i) {
      addTrack(*dic, {QString::number(1000 + i), i % 2 ? "odd" : "even"});
    }
    search.ResultsReady = [this] { ++ready; };
    search.setSliceMicroseconds(0);  // give way every 64 entries
  }
  // Runs the threads until no scan runs.
  void finish() {
    ASSERT_TRUE(waitFor([&] {
      fw::Thread::YieldToNext();
      return !search.running();
    }));
  }
  std::shared_ptr<fw::Dictionary> dic;
  TrackSearch search;
  int ready = 0;
};

TEST_P(TrackSearchThread, ScanRunsOnTheGuiThreadAndGivesWay) {
  search.start("odd", dic);
  fw::Thread::YieldToNext();  // one turn: the scan has begun and given way
  EXPECT_TRUE(search.running());
  QStringList ids;
  EXPECT_FALSE(search.takeResults(&ids));  // nothing before the scan ends
  finish();
  EXPECT_EQ(ready, 1);
  ASSERT_TRUE(search.takeResults(&ids));
  EXPECT_EQ(ids.size(), 1000);
  EXPECT_EQ(ids.front(), "1001");
  EXPECT_FALSE(search.takeResults(&ids));  // taken once
}

TEST_P(TrackSearchThread, TypingWhileAScanRunsShowsOnlyTheNewestText) {
  search.start("odd", dic);
  fw::Thread::YieldToNext();
  search.start("even", dic);  // the older scan is dropped mid-way
  finish();
  EXPECT_EQ(ready, 1);
  QStringList ids;
  ASSERT_TRUE(search.takeResults(&ids));
  EXPECT_EQ(ids.size(), 1000);
  EXPECT_EQ(ids.front(), "1000");
}

namespace {
QStringList gLog;
}

TEST_P(TrackSearchThread, ScansWriteTheirDebugLines) {
  gLog.clear();
  sys::SystemLog::setSink([](const QString& line) { gLog << line; });
  modReusableMethods::doDebug = 1;
  search.start("odd", dic);
  fw::Thread::YieldToNext();
  search.start("even", dic);
  finish();
  modReusableMethods::doDebug = 0;
  sys::SystemLog::setSink(nullptr);
  // The count is that of the dictionary's entries less one, as it always was.
  const QString count = "Searching " + QString::number(dic->Count() - 1) + " tracks";
  EXPECT_EQ(gLog, QStringList({"Searching for: odd", count,
                               "Exiting this search thread - another in progress",
                               "Searching for: even", count}))
      << qPrintable(gLog.join(" / "));
}

TEST_P(TrackSearchThread, AClearedOrStaleSearchAddsNothing) {
  // Cleared while it runs.
  search.start("odd", dic);
  fw::Thread::YieldToNext();
  search.cancel();
  finish();
  QStringList ids;
  EXPECT_FALSE(search.takeResults(&ids));
  // Cleared after it handed over, before the timer took the results.
  search.start("odd", dic);
  finish();
  EXPECT_EQ(ready, 1);
  search.cancel();
  EXPECT_FALSE(search.takeResults(&ids));
}

TEST_P(TrackSearchThread, TracksRemovedWhileTheScanGivesWayAreNotReported) {
  search.start("odd", dic);
  fw::Thread::YieldToNext();
  for (int i = 1000; i < 2000; ++i) {
    dic->Remove(QString::number(1000 + i));  // the second half goes
  }
  finish();
  QStringList ids;
  std::vector<int> entries;
  uint64_t stamp = 1;
  ASSERT_TRUE(search.takeResults(&ids, &entries, &stamp));
  EXPECT_EQ(ids.size(), 500);
  EXPECT_EQ(ids.back(), "1999");
  EXPECT_EQ(stamp, 0u);  // where they stood may have moved meanwhile
}

// Rows are made from a scan's hand-over without reading the dictionary only while it
// is as the scan left it; once it changed (a track removed, a title emptied, another
// dictionary in its place) every row is read again and the rows are what it holds then.
TEST_P(TrackSearchThread, RowsOfAHandOverFollowTheDictionaryAsItIsWhenMade) {
  addTrack(*dic, {"3000", "", "odd one"});  // matched by its artist, without a title
  const auto handOver = [&](QStringList* ids, std::vector<int>* entries, uint64_t* stamp) {
    search.start("odd", dic);
    finish();
    ASSERT_TRUE(search.takeResults(ids, entries, stamp));
  };
  const auto rowsOf = [](const fw::Dictionary& d, const QStringList& ids,
                         const std::vector<int>& entries, uint64_t stamp) {
    SearchRowFeed feed;
    feed.start(ids, entries, stamp);
    QStringList rows;
    while (feed.pending()) {
      for (const fw::ListBox::Row& r : feed.next(const_cast<fw::Dictionary&>(d), 1e9, nullptr)) {
        rows << r.tags[0].toString();
      }
    }
    return rows;
  };
  QStringList ids;
  std::vector<int> entries;
  uint64_t stamp = 0;
  handOver(&ids, &entries, &stamp);
  ASSERT_EQ(ids.size(), 1001);
  EXPECT_NE(stamp, 0u);
  QStringList odd = ids;
  odd.removeAll(QStringLiteral("3000"));
  EXPECT_EQ(rowsOf(*dic, ids, entries, stamp), odd);
  // Changed after the hand-over.
  dic->Remove(QStringLiteral("1005"));
  dic->setValue(QStringLiteral("1007"), QString());
  odd.removeAll(QStringLiteral("1005"));
  odd.removeAll(QStringLiteral("1007"));
  EXPECT_EQ(rowsOf(*dic, ids, entries, stamp), odd);
  // Another dictionary of the same keys and values.
  handOver(&ids, &entries, &stamp);
  fw::Dictionary copy = *dic;
  copy.Remove(QStringLiteral("1009"));
  copy.setValue(QStringLiteral("1009"), QStringLiteral("odd again"));  // now last
  EXPECT_EQ(rowsOf(copy, ids, entries, stamp), odd);
}

INSTANTIATE_TEST_SUITE_P(AloneAndShared, TrackSearchThread, ::testing::Values(0, 2));

TEST(SearchRowFeed, MakesTheRowsABatchAtATimeInOrder) {
  fw::Dictionary dic = playlist({});
  QStringList ids;
  for (int i = 0; i < 300; ++i) {
    const QString id = QString::number(5000 + i);
    addTrack(dic, {id, i == 7 ? QString() : "Song " + id});  // an empty title gets no row
    ids << id;
  }
  ids << "gone";  // no longer a track: no row
  SearchRowFeed feed;
  feed.start(ids);
  QStringList rows;
  int batches = 0;
  while (feed.pending()) {
    // No time at all still makes one batch, never every row at once.
    const std::vector<fw::ListBox::Row> batch = feed.next(dic, 0, nullptr);
    EXPECT_LT(batch.size(), 300u);
    for (const fw::ListBox::Row& r : batch) rows << r.tags[0].toString();
    ++batches;
  }
  EXPECT_GT(batches, 1);
  QStringList expected = ids.mid(0, 300);
  expected.removeAt(7);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(feed.made(), 299);

  // A new start or a clear drops what was not made yet.
  feed.start(ids);
  feed.next(dic, 0, nullptr);
  feed.clear();
  EXPECT_FALSE(feed.pending());
  EXPECT_TRUE(feed.next(dic, 1e9, nullptr).empty());
}

namespace {

// The ids (100 on, one a title) of the tracks titled `titles`, by artist "Vox" on album
// "Lp", whose title, artist or album QString::contains finds `needle` in, letter case
// ignored.
QStringList tracksContaining(const QStringList& titles, const QString& needle) {
  QStringList ids;
  for (int i = 0; i < titles.size(); ++i) {
    if (titles[i].contains(needle, Qt::CaseInsensitive) ||
        QStringLiteral("Vox").contains(needle, Qt::CaseInsensitive) ||
        QStringLiteral("Lp").contains(needle, Qt::CaseInsensitive)) {
      ids << QString::number(100 + i);
    }
  }
  return ids;
}

}  // namespace

// A search reads titles, artists and albums as the playlist's reader keeps them (UTF-8
// text never made into a value) or as values set since; either way a track matches
// exactly where QString::contains, letter case ignored, finds the text: plain ASCII,
// accents, and letters beyond ASCII that fold to ASCII ones (the Kelvin sign, the long
// s).
TEST(TrackSearch, TextsKeptAsReadMatchAsStringsDo) {
  const QStringList titles = {"Blue Moon",
                              "CAFÉ del Mar",
                              "café society",
                              "Straße",
                              "\u212Aelvin",  // KELVIN SIGN
                              "Mi\u017Fs",    // LATIN SMALL LETTER LONG S
                              "",
                              "kiss"};
  const QStringList needles = {"moon",    "MOON",   "café", "CAFÉ", "cafe",   "é",
                               "STRASSE", "straße", "k",    "K",    "\u212A", "s",
                               "S",       "\u017F", "iss",  "ss"};
  fw::Dictionary asValues = playlist({});
  fw::Dictionary asTexts = playlist({});
  for (int i = 0; i < titles.size(); ++i) {
    const QString id = QString::number(100 + i);
    addTrack(asValues, {id, titles[i], "Vox", "Lp"});
    // The reader's way: every entry of the track as UTF-8 text.
    fw::Dictionary fields = playlist({});
    addTrack(fields, {id, titles[i], "Vox", "Lp"});
    QStringList keys;
    QList<QByteArray> utf8;
    for (int k = 3; k < fields.Count(); ++k) {  // past the playlist's own keys
      keys << fields.Key(k);
      utf8 << fields.Value(fields.Key(k)).toString().toUtf8();
    }
    std::vector<QStringView> kv(keys.begin(), keys.end());
    std::vector<QByteArrayView> tv(utf8.begin(), utf8.end());
    asTexts.setTexts(kv.data(), tv.data(), static_cast<int>(kv.size()));
  }
  for (const QString& needle : needles) {
    const QStringList expected = tracksContaining(titles, needle);
    EXPECT_EQ(trackSearch::scan(asTexts, needle), expected) << qPrintable(needle);
    EXPECT_EQ(trackSearch::scan(asValues, needle), expected) << qPrintable(needle);
  }
}

namespace {

// Tracks titled `titles` (artist "Vox", album "Lp") searched for each of `needles`, first
// with the titles kept as read and then made values: each search finds exactly the tracks
// whose title, artist or album QString::contains finds it in.
void scansMatchContains(const QStringList& titles, const QStringList& needles) {
  fw::Dictionary dic = playlist({});
  for (int i = 0; i < titles.size(); ++i) {
    addTrack(dic, {QString::number(100 + i), titles[i], "Vox", "Lp"});
  }
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {  // every title made a value
      for (int i = 0; i < titles.size(); ++i)
        ASSERT_EQ(dic.Value(QString::number(100 + i)), titles[i]);
    }
    for (const QString& needle : needles) {
      ASSERT_EQ(trackSearch::scan(dic, needle), tracksContaining(titles, needle))
          << qPrintable(needle) << " pass " << pass;
    }
  }
}

}  // namespace

// Plain-ASCII texts are matched window by window, skipping ahead by the needle's
// letters: needles of repeated and overlapping letters in either case find exactly
// what QString::contains finds, in texts kept as read and in values made since.
TEST(TrackSearch, AsciiNeedlesOfRepeatedLettersMatchAsStringsDo) {
  QStringList titles;
  uint32_t x = 7;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  const char letters[] = "abAB ";
  for (int i = 0; i < 200; ++i) {
    QString t;
    for (uint32_t n = next() % 13; n > 0; --n) t += QLatin1Char(letters[(next() >> 8) % 5]);
    titles << t;
  }
  QStringList needles;
  for (int length = 1; length <= 4; ++length) {
    for (int code = 0; code < (1 << (2 * length)); ++code) {
      QString n;
      for (int k = 0; k < length; ++k) n += QLatin1Char(letters[(code >> (2 * k)) & 3]);
      needles << n;
    }
  }
  scansMatchContains(titles, needles);
}

// Texts are looked through sixteen places at a time, the last places of a text in a window
// of their own: needles shorter and longer than that, found at the start, across a window's
// edge and at the end of texts up to sixty letters long, some beyond ASCII, find exactly
// what QString::contains finds, in texts kept as read and in values made since.
TEST(TrackSearch, NeedlesAnywhereInLongTextsMatchAsStringsDo) {
  uint32_t x = 11;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  const QString letters = QStringLiteral("abAB -\u00E9\u212A");  // é, the Kelvin sign
  QStringList titles;
  for (int i = 0; i < 300; ++i) {
    QString t;
    for (uint32_t n = (next() >> 8) % 61; n > 0; --n) {
      const uint32_t pick = (next() >> 8) % 64;
      t +=
          letters[pick < 62 ? static_cast<qsizetype>(pick % 6) : static_cast<qsizetype>(pick - 56)];
    }
    titles << t;
  }
  QStringList needles = {"k", "K", "\u00C9", "ab-", "zz"};
  for (const int length : {1, 2, 3, 5, 8, 15, 16, 17, 20, 31}) {
    for (int k = 0; k < 6; ++k) {
      const QString& from = titles[static_cast<qsizetype>((next() >> 8) % 300)];
      if (from.size() < length) continue;
      QString n =
          from.mid(static_cast<qsizetype>((next() >> 8) % (from.size() - length + 1)), length);
      for (QChar& c : n) {
        if ((next() >> 9) % 2) c = c.toUpper();
      }
      needles << n;
    }
  }
  scansMatchContains(titles, needles);
}
