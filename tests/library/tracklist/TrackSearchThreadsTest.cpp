#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "WaitFor.h"
#include "library/trackSearch.h"
#include "platform/framework/Thread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a search hands over.
struct HandOver {
  QStringList ids;
  std::vector<int> entries;
  uint64_t stamp = 0;
  TrackSearch::Misses misses;
};

// Runs the cooperative threads until the search has neither a scan nor a making of texts.
void settle(TrackSearch& search) {
  EXPECT_TRUE(waitFor([&] {
    fw::Thread::YieldToNext();
    return !search.running() && !search.preparing();
  }));
}

HandOver searched(TrackSearch& search, const QString& text,
                  const std::shared_ptr<fw::Dictionary>& dic) {
  HandOver h;
  search.start(text, dic);
  EXPECT_TRUE(waitFor([&] {
    fw::Thread::YieldToNext();
    return !search.running();
  }));
  EXPECT_TRUE(search.takeResults(&h.ids, &h.entries, &h.stamp, &h.misses));
  return h;
}

QString trackId(int i) { return QString::number(100000 + i); }

void removeTrack(fw::Dictionary& dic, const QString& id) {
  dic.Remove(id);
  for (const trackFields::FieldSpec& f : trackFields::kFields) {
    const QString key = id + "." + QLatin1String(f.attribute);
    if (dic.HasKey(key)) dic.Remove(key);
  }
}

}  // namespace

// A long playlist's scan shared with helper threads, each reading parts of it, and one that
// reads the search texts made ahead hand over exactly what the GUI thread alone does when
// it reads the dictionary (the same tracks in the same order, where they stand, the stamp,
// the tracks missed and whether that is all of them), as the playlist is edited, has tracks
// deleted and pasted in its middle and is reordered, whether the scan gives way after every
// part or reads everything in one turn: needles that fold beyond ASCII (the Kelvin sign, ß,
// accents, a capital beyond the Basic Multilingual Plane), that match few tracks and most,
// and none; and texts made before a change are never read after it.
TEST(TrackSearch, ScansSharedWithHelperThreadsHandOverWhatOneThreadDoes) {
  const QStringList titles = {"Blue Moon",
                              "moonlight",
                              "CAF\u00C9 del Mar",
                              "\u212Aelvin",
                              "",
                              "Stra\u00DFe",
                              "rain",
                              "kiss",
                              "\U00010400 Deseret \u0130stanbul",
                              QString(QChar(0xD801)) + "lone half \u017Fun"};
  auto dic = std::make_shared<fw::Dictionary>(playlist({}));
  constexpr int kTracks = 5000;
  for (int i = 0; i < kTracks; ++i) {
    addTrack(*dic, {trackId(i), titles[(i * 7 + i / 100) % titles.size()],
                    i % 97 == 0 ? "Moon Band" : "Vox", i % 13 == 0 ? "Sun" : "Lp"});
  }
  int pasted = 0;
  const struct Change {
    const char* what;
    std::function<void(fw::Dictionary&)> apply;
  } changes[] = {
      {"as read", [](fw::Dictionary&) {}},
      {"edited",
       [](fw::Dictionary& d) {
         d.setValue(trackId(10), QStringLiteral("MOON"));
         d.setValue(trackId(11) + ".artist", QStringLiteral("k"));
         d.setValue(trackId(12) + ".album", QString());
         d.setValue(trackId(13) + ".artist", 1234);
         d.setValue(trackId(14), QStringLiteral("\u00C9T\u00C9 \u1E9E"));
         d.Remove(trackId(15) + ".album");
       }},
      {"deleted",
       [](fw::Dictionary& d) {
         for (int i = 0; i < kTracks; i += 7) removeTrack(d, trackId(i));
       }},
      {"pasted",
       [&](fw::Dictionary& d) {
         std::vector<QString> order;
         for (int k = 0; k < 300; ++k, ++pasted) {
           const QString id = trackId(kTracks + pasted);
           addTrack(d, {id, titles[k % titles.size()], "Pasted", "Lp"});
           order.push_back(id);
         }
         // In the middle: the pasted tracks take the places from track 2001 on.
         for (int i = 2001; i < kTracks; ++i) {
           if (d.HasKey(trackId(i))) order.push_back(trackId(i));
         }
         const std::vector<QStringView> stems(order.begin(), order.end());
         d.moveStems(stems.data(), static_cast<int>(stems.size()));
       }},
      {"reordered",
       [&](fw::Dictionary& d) {
         std::vector<QString> ids;
         for (int i = kTracks + pasted - 1; i >= 0; --i) {
           if (d.HasKey(trackId(i))) ids.push_back(trackId(i));
         }
         const std::vector<QStringView> stems(ids.begin(), ids.end());
         ASSERT_TRUE(d.moveStems(stems.data(), static_cast<int>(stems.size())));
       }},
  };
  const QStringList needles = {"MOON",
                               "k",
                               "\u212A",
                               "ss",
                               "zzz",
                               "caf\u00E9",
                               "\u00DF",
                               "\u00E9t\u00E9",
                               "\u00DF ",
                               "S",
                               "23",
                               "i\u0307",
                               "\U00010428",
                               QString(QChar(0xD801)),
                               QString(QChar(0)) + "a",
                               "e\u0301"};
  TrackSearch alone;
  alone.setHelpers(0, 0, 1);
  TrackSearch shared;
  TrackSearch texts;
  texts.setHelpers(0, 0, 1);
  texts.setTextsFrom(0);
  for (const Change& change : changes) {
    // Texts made before the change hold no more: the scan reads the dictionary.
    texts.prepare(dic);
    settle(texts);
    const uint64_t before = dic->stamp();
    change.apply(*dic);
    EXPECT_EQ(texts.textsReady(*dic), dic->stamp() == before) << change.what;
    texts.setSliceMicroseconds(1e9);  // no turn ends: the texts are judged before it starts
    const HandOver stale = searched(texts, "moon", dic);
    EXPECT_EQ(stale.ids, trackSearch::scan(*dic, "moon")) << change.what;
    texts.prepare(dic);
    settle(texts);
    ASSERT_TRUE(texts.textsReady(*dic)) << change.what;
    for (qsizetype n = 0; n < needles.size(); ++n) {
      const QString& needle = needles[n];
      {
        const double slice = n % 2 ? 0.0 : 1e9;
        shared.setHelpers(3, 0, 97);
        shared.setSliceMicroseconds(slice);
        const HandOver want = searched(alone, needle, dic);
        const HandOver got = searched(shared, needle, dic);
        const std::string where = std::string(change.what) + " / " + needle.toStdString() +
                                  " / slice " + std::to_string(slice);
        ASSERT_EQ(got.ids, want.ids) << where;
        EXPECT_EQ(got.ids, trackSearch::scan(*dic, needle)) << where;
        EXPECT_EQ(got.entries, want.entries) << where;
        EXPECT_EQ(got.stamp, want.stamp) << where;
        EXPECT_NE(got.stamp, 0u) << where;
        EXPECT_EQ(got.misses.entries, want.misses.entries) << where;
        EXPECT_EQ(got.misses.whole, want.misses.whole) << where;
        texts.setSliceMicroseconds(slice);
        const HandOver read = searched(texts, needle, dic);
        EXPECT_EQ(read.ids, want.ids) << where << " (texts)";
        EXPECT_EQ(read.entries, want.entries) << where << " (texts)";
        EXPECT_EQ(read.stamp, want.stamp) << where << " (texts)";
        EXPECT_EQ(read.misses.entries, want.misses.entries) << where << " (texts)";
        EXPECT_EQ(read.misses.whole, want.misses.whole) << where << " (texts)";
        EXPECT_TRUE(texts.textsReady(*dic)) << where;
      }
    }
  }
}

// The texts made ahead: a change of the playlist while they are made drops them, and one
// while a scan of them gives way has the scan read the dictionary as it now stands. A
// short playlist has none made.
TEST(TrackSearch, TextsChangedUnderfootAreNeverRead) {
  auto dic = std::make_shared<fw::Dictionary>(playlist({}));
  for (int i = 0; i < 5000; ++i) {
    addTrack(*dic, {trackId(i), i % 3 ? "Blue Moon" : "Rain"});
  }
  TrackSearch search;
  search.setHelpers(0, 0, 1);
  search.setSliceMicroseconds(0);  // a turn for every part
  search.prepare(dic);
  EXPECT_FALSE(search.preparing());  // fewer tracks than 20,000
  search.setTextsFrom(100);
  search.prepare(dic);
  ASSERT_TRUE(search.preparing());
  fw::Thread::YieldToNext();
  dic->setValue(trackId(3), QStringLiteral("Moon"));
  settle(search);
  EXPECT_FALSE(search.textsReady(*dic));
  search.prepare(dic);
  settle(search);
  ASSERT_TRUE(search.textsReady(*dic));
  // A scan of the texts that gives way, the playlist changed meanwhile.
  search.start(QStringLiteral("moon"), dic);
  fw::Thread::YieldToNext();
  fw::Thread::YieldToNext();
  ASSERT_TRUE(search.running());
  dic->setValue(trackId(6), QStringLiteral("Moon"));
  dic->Remove(trackId(1));
  ASSERT_TRUE(waitFor([&] {
    fw::Thread::YieldToNext();
    return !search.running();
  }));
  HandOver h;
  ASSERT_TRUE(search.takeResults(&h.ids, &h.entries, &h.stamp, &h.misses));
  EXPECT_EQ(h.ids, trackSearch::scan(*dic, QStringLiteral("moon")));
  EXPECT_EQ(h.stamp, dic->stamp());
  // A search started while texts are made stops the making.
  search.prepare(dic);
  ASSERT_TRUE(search.preparing());
  search.start(QStringLiteral("rain"), dic);
  EXPECT_FALSE(search.preparing());
  settle(search);
  EXPECT_FALSE(search.textsReady(*dic));
}

// The tracks a scan misses are kept while they are no more than its matches so far (at least
// 4,096): in a long playlist that most tracks match, a scan shared with helper threads, and
// one of the texts made ahead, keep exactly the misses one thread keeps, each part's counted
// against the matches before it.
TEST(TrackSearch, ScansSharedWithHelperThreadsKeepTheMissesOneThreadKeeps) {
  auto dic = std::make_shared<fw::Dictionary>(playlist({}));
  for (int i = 0; i < 14000; ++i) {
    const QString id = trackId(i);
    dic->setValue(id, i % 10 < 7 ? QStringLiteral("Blue Moon") : QStringLiteral("Rain"));
    dic->setValue(id + ".artist", QStringLiteral("Vox"));
    dic->setValue(id + ".album", QStringLiteral("Lp"));
  }
  TrackSearch alone;
  alone.setHelpers(0, 0, 1);
  const HandOver want = searched(alone, QStringLiteral("moon"), dic);
  ASSERT_TRUE(want.misses.whole);  // 4,200 misses, never more than the matches before them
  ASSERT_EQ(want.misses.entries.size(), 4200u);
  TrackSearch shared;
  for (const double slice : {0.0, 1e9}) {
    shared.setHelpers(3, 0, 97);
    shared.setSliceMicroseconds(slice);
    const HandOver got = searched(shared, QStringLiteral("moon"), dic);
    EXPECT_EQ(got.ids, want.ids);
    EXPECT_EQ(got.misses.whole, want.misses.whole);
    EXPECT_EQ(got.misses.entries, want.misses.entries);
  }
  TrackSearch texts;
  texts.setTextsFrom(0);
  texts.prepare(dic);
  settle(texts);
  ASSERT_TRUE(texts.textsReady(*dic));
  for (const double slice : {0.0, 1e9}) {
    texts.setSliceMicroseconds(slice);
    const HandOver got = searched(texts, QStringLiteral("moon"), dic);
    EXPECT_EQ(got.ids, want.ids);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.misses.whole, want.misses.whole);
    EXPECT_EQ(got.misses.entries, want.misses.entries);
  }
}
