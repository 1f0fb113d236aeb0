#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/ProcessorsIdle.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <functional>
#include <list>
#include <thread>
#include <vector>

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace) {
  fw::Dictionary d;
  d.setValue("name", "Playlist");
  d.setValue("id", "playlist.cvpp");
  d.setValue("Name", 3);  // keys are case-sensitive
  d.setValue("name", "Renamed");
  EXPECT_EQ(d.Keys(), (QStringList{"name", "id", "Name"}));
  EXPECT_EQ(d.Value("name").toString(), "Renamed");
  EXPECT_EQ(d.Value("Name").toInt(), 3);
  EXPECT_EQ(d.Key(2), "Name");
}

TEST(Dictionary, MissingKeysAndIndexesRaise) {
  fw::Dictionary d;
  d.setValue("a", 1);
  EXPECT_THROW(d.Value("A"), fw::KeyNotFoundException);
  EXPECT_THROW(d.Remove("b"), fw::KeyNotFoundException);
  EXPECT_THROW(d.Key(1), fw::OutOfBoundsException);
  EXPECT_THROW(d.Key(-1), fw::OutOfBoundsException);
  EXPECT_EQ(d.Lookup("b", "none").toString(), "none");
  EXPECT_TRUE(d.HasKey("a"));
  EXPECT_FALSE(d.HasKey("A"));
}

TEST(Dictionary, RemovalKeepsOrderAndIndexesOfTheRest) {
  fw::Dictionary d;
  for (int i = 0; i < 10; ++i) d.setValue(QString::number(i), i);
  d.Remove("0");
  d.Remove("5");
  d.setValue("5", "again");  // a removed key comes back at the end
  EXPECT_EQ(d.Count(), 9);
  EXPECT_EQ(d.Keys(), (QStringList{"1", "2", "3", "4", "6", "7", "8", "9", "5"}));
  EXPECT_EQ(d.Key(3), "4");
  EXPECT_EQ(d.Value("9").toInt(), 9);
}

TEST(Dictionary, APlaylistSizedRebuildKeepsEveryEntry) {
  // 5,000 tracks x 33 keys: remove every track entry and add them back.
  fw::Dictionary d;
  d.setValue("name", "p");
  for (int t = 0; t < 5000; ++t)
    for (int k = 0; k < 33; ++k) d.setValue(QStringLiteral("%1.%2").arg(t).arg(k), k);
  for (int t = 0; t < 5000; ++t)
    for (int k = 0; k < 33; ++k) d.Remove(QStringLiteral("%1.%2").arg(t).arg(k));
  EXPECT_EQ(d.Count(), 1);
  d.setValue("x", 1);
  EXPECT_EQ(d.Keys(), (QStringList{"name", "x"}));
}

// Keys and texts of many megabytes pass through every size of key block,
// up to the large ones: each entry must read back whole, in order.
TEST(Dictionary, MegabytesOfKeysAndTextsReadBackWhole) {
  constexpr int kCount = 200000;
  std::vector<QString> keys;
  std::vector<QByteArray> texts;
  keys.reserve(kCount);
  texts.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    keys.push_back(QStringLiteral("track-%1-a-longer-key-name").arg(i));
    texts.push_back(QByteArray::number(i * 7) + "-value");
  }
  std::vector<QStringView> kv(keys.begin(), keys.end());
  std::vector<QByteArrayView> tv(texts.begin(), texts.end());
  fw::Dictionary d;
  d.setTexts(kv.data(), tv.data(), kCount);
  ASSERT_EQ(d.Count(), kCount);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(d.keyView(i), keys[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(d.Value(keys[static_cast<size_t>(i)]).toString(),
              QString::fromUtf8(texts[static_cast<size_t>(i)]))
        << i;
  }
}

TEST(Dictionary, ADictionaryBuiltInTheArraysOfADroppedOneHoldsOnlyItsOwnKeys) {
  // Large enough for the table and entries to be kept for reuse when dropped.
  const int count = 200000;
  {
    fw::Dictionary old;
    old.reserve(count);
    for (int i = 0; i < count; ++i) old.setValue(QStringLiteral("old.%1").arg(i), i);
  }
  fw::Dictionary d;
  d.reserve(count);
  for (int i = 0; i < count; ++i) d.setValue(QStringLiteral("new.%1").arg(i), -i);
  EXPECT_EQ(d.Count(), count);
  EXPECT_FALSE(d.HasKey("old.0"));
  EXPECT_FALSE(d.HasKey(QStringLiteral("old.%1").arg(count - 1)));
  EXPECT_EQ(d.Value(QStringLiteral("new.%1").arg(count - 1)).toInt(), 1 - count);
  EXPECT_EQ(d.Key(0), "new.0");
  fw::Dictionary copy = d;  // a second pair of arrays alongside
  d.Remove("new.0");
  EXPECT_EQ(copy.Count(), count);
  EXPECT_EQ(copy.Key(0), "new.0");
  EXPECT_EQ(d.Key(0), "new.1");
}

// Large arrays are faulted in on other threads ahead of their filling (by the filling
// thread itself when no processor is idle): dictionaries of several sizes, each dropped
// right after its room was taken, must hold their own keys, and nothing may touch an array
// once given back (the sanitizers' builds watch for that): the two arrays kept for reuse
// give way to those of each next size and are given back while they may still be being
// faulted in.
TEST(Dictionary, LargeArraysDroppedWhileTheyFillHoldTheirOwnKeys) {
  const int sizes[] = {2000000, 2500000, 3000000, 1800000, 2200000, 2700000};
  struct IdleProcessors {
    ~IdleProcessors() { fw::SetProcessorsIdleForTests(-1); }
  } resetIdle;
  for (int round = 0; round < 48; ++round) {
    fw::SetProcessorsIdleForTests(round < 40 ? 4 : 0);
    const int count = sizes[round % 6];
    fw::Dictionary d;
    d.reserve(count, 100);
    const int filled = round % 8 == 0 ? 1000 : 1;
    for (int i = 0; i < filled; ++i) d.setValue(QStringLiteral("%1.%2").arg(count).arg(i), i);
    ASSERT_EQ(d.Count(), filled);
    EXPECT_EQ(d.Value(QStringLiteral("%1.%2").arg(count).arg(filled - 1)).toInt(), filled - 1);
  }
}

// A large playlist just opened (its room reserved for its tracks) or just sorted (its keys
// moved into arrays made anew) takes a few percent more tracks without a larger copy of
// its arrays: no large array is taken or given back meanwhile. The entries fill their size
// class to within a few dozen, so that without room to grow the first tracks added copied
// them all.
TEST(Dictionary, ALargePlaylistOpenedOrSortedTakesMoreTracksInTheArraysItHas) {
  constexpr int kTracks = 87350;            // two entries of 12 bytes each: just under 2 MiB
  const QStringList suffixes = {"", ".b"};  // the stem itself is a key, as a track's is
  const std::vector<QStringView> fields(suffixes.begin(), suffixes.end());
  const QVariant value(7);
  const std::vector<fw::Dictionary::Stored> values(2 * kTracks, {true, &value, {}});
  const auto add = [&](fw::Dictionary& d, const QString& prefix, int count) {
    QStringList stems;
    for (int i = 0; i < count; ++i) stems << prefix + QString::number(i);
    const std::vector<QStringView> views(stems.begin(), stems.end());
    d.setStoredFields(views.data(), count, fields.data(), 2, values.data());
    return stems;
  };
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "opened");
    fw::Dictionary d;
    d.reserve(2 * kTracks, kTracks, size_t{8} << 20);
    const QStringList stems = add(d, "t", kTracks);
    if (sorted) {
      const std::vector<QStringView> order(stems.crbegin(), stems.crend());
      ASSERT_TRUE(d.moveStems(order.data(), kTracks));
    }
    const size_t kept = fw::detail::keptArrayBytes();
    add(d, "p", 1000);
    EXPECT_EQ(fw::detail::keptArrayBytes(), kept);
    EXPECT_EQ(d.Count(), 2 * kTracks + 2000);
    EXPECT_EQ(d.Value("p999.b").toInt(), 7);
    EXPECT_EQ(d.Value(stems.back()).toInt(), 7);
  }
}

namespace {

// What a batch by stem does, done key by key: every key "stem + suffix" set from
// `values` (stem after stem, the suffixes of each in order).
void setKeyByKey(fw::Dictionary& d, const QStringList& stems, const QStringList& suffixes,
                 const fw::Dictionary::Stored* values) {
  for (qsizetype s = 0; s < stems.size(); ++s) {
    for (qsizetype f = 0; f < suffixes.size(); ++f) {
      const QString key = stems[s] + suffixes[f];
      const QStringView k(key);
      d.setStored(&k, &values[s * suffixes.size() + f], 1);
    }
  }
}

// ... and every such key removed; how many there were.
int removeKeyByKey(fw::Dictionary& d, const QStringList& stems, const QStringList& suffixes) {
  int removed = 0;
  for (const QString& stem : stems) {
    for (const QString& suffix : suffixes) {
      const QString key = stem + suffix;
      const QStringView k(key);
      removed += d.RemoveMany(&k, 1);
    }
  }
  return removed;
}

// The reads by track agree with reading key by key: the keys without a full stop in
// order (in whole and in uneven pieces, by range and by index), and the fields of their
// stems read from their entries.
void expectTrackReadsMatchKeys(const fw::Dictionary& d) {
  const QStringList keys = d.Keys();
  std::vector<int> plain;
  for (int i = 0; i < keys.size(); ++i) {
    if (!keys[i].contains('.')) plain.push_back(i);
  }
  ASSERT_EQ(d.countWithoutFullStop(), static_cast<int>(plain.size()));
  std::vector<int> stepped;
  fw::Dictionary::KeyWithoutFullStop got[13];
  for (int from = 0, piece = 1; from < d.Count(); piece = piece * 7 % 23 + 1) {
    const int to = from + piece * 5;
    const int n = d.keysWithoutFullStop(from, to, got, 13);
    for (int k = 0; k < n; ++k) {
      ASSERT_GE(got[k].index, from);
      ASSERT_LT(got[k].index, to);
      stepped.push_back(got[k].index);
      EXPECT_EQ(got[k].key, keys[got[k].index]);
      EXPECT_EQ(got[k].value.toString(), d.Value(keys[got[k].index]).toString());
    }
    from = n == 13 ? got[12].index + 1 : to;
  }
  EXPECT_EQ(stepped, plain);
  std::vector<int> every;
  for (int i = -2; i < d.Count() + 2; ++i) every.push_back(i);
  std::vector<fw::Dictionary::KeyWithoutFullStop> at(every.size());
  d.keysWithoutFullStopAt(every.data(), static_cast<int>(every.size()), at.data());
  for (size_t i = 0; i < every.size(); ++i) {
    const bool isPlain = std::binary_search(plain.begin(), plain.end(), every[i]);
    ASSERT_EQ(at[i].index, isPlain ? every[i] : -1) << every[i];
    if (isPlain) {
      EXPECT_EQ(at[i].key, keys[every[i]]);
    }
  }
  const QStringList suffixes = {"", ".s1", ".s7", ".nosuch", "x", ".a.b"};
  std::vector<QStringView> sv(suffixes.begin(), suffixes.end());
  const int fields = static_cast<int>(sv.size());
  std::vector<int> asked = plain;
  if (static_cast<qsizetype>(plain.size()) < keys.size()) {  // a key with a full stop finds none
    for (int i = 0; i < keys.size(); ++i) {
      if (keys[i].contains('.')) {
        asked.push_back(i);
        break;
      }
    }
  }
  std::vector<fw::Dictionary::Stored> fieldsAt(asked.size() * sv.size());
  d.peekFieldsAt(asked.data(), static_cast<int>(asked.size()), sv.data(), fields, fieldsAt.data());
  for (size_t s = 0; s < asked.size(); ++s) {
    const QString& key = keys[asked[s]];
    for (int f = 0; f < fields; ++f) {
      const fw::Dictionary::Stored& one = fieldsAt[s * sv.size() + static_cast<size_t>(f)];
      if (key.contains('.')) {
        EXPECT_FALSE(one.found);
        continue;
      }
      const QString field = key + suffixes[f];
      ASSERT_EQ(one.found, d.HasKey(field)) << qPrintable(field);
      if (one.found) {
        EXPECT_EQ(one.toString(), d.Value(field).toString()) << qPrintable(field);
      }
    }
  }
}

// The plain model of a dictionary: its entries in the order they were added, each
// found by its key at once (a search along the entries made the checks below slow).
template <class Value>
struct OrderedModel {
  using Entries = std::list<std::pair<QString, Value>>;
  using Iterator = typename Entries::iterator;
  Entries entries;
  QHash<QString, Iterator> where;

  Iterator end() { return entries.end(); }
  Iterator find(const QString& k) { return where.value(k, entries.end()); }
  void add(const QString& k, const Value& v) {
    where.insert(k, entries.emplace(entries.end(), k, v));
  }
  void erase(Iterator it) {
    where.remove(it->first);
    entries.erase(it);
  }
  size_t size() const { return entries.size(); }
};

// Random inserts, replacements and removals (deterministic), with a reserve
// part-way and batches (of inserts and of removals) mixed in, checked against a plain ordered
// model; keys are keyOf(a number below 6000).
void matchAnOrderedModel(const std::function<QString(uint32_t)>& keyOf) {
  fw::Dictionary d;
  OrderedModel<int> model;
  auto modelFind = [&](const QString& k) { return model.find(k); };
  uint32_t x = 12345;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int step = 0; step < 40000; ++step) {
    if (step == 5000) d.reserve(20000);
    if (step % 9999 == 9998) expectTrackReadsMatchKeys(d);
    const QString key = keyOf(next() % 6000);
    const uint32_t op = next() % 10;
    if (op < 6) {
      d.setValue(key, step);
      auto it = modelFind(key);
      if (it == model.end())
        model.add(key, step);
      else
        it->second = step;
    } else if (op < 8) {
      auto it = modelFind(key);
      if (it == model.end()) {
        EXPECT_THROW(d.Remove(key), fw::KeyNotFoundException);
      } else {
        d.Remove(key);
        model.erase(it);
      }
    } else if (op < 9) {  // a batch removal: missing and repeated keys pass by
      const QString keys[4] = {key, key + "x", QStringLiteral("missing"), key};
      QStringView views[4] = {keys[0], keys[1], keys[2], keys[3]};
      int expected = 0;
      for (const QString& k : keys) {
        auto it = modelFind(k);
        if (it != model.end()) {
          model.erase(it);
          ++expected;
        }
      }
      EXPECT_EQ(d.RemoveMany(views, 4), expected);
    } else {
      const QString keys[3] = {key, key + "x", key};
      QStringView views[3] = {keys[0], keys[1], keys[2]};
      if (step % 2) {
        QVariant values[3] = {step, step + 1, step + 2};
        d.setValues(views, values, 3);
      } else {  // values as text, made into strings when read
        const QByteArray texts[3] = {QByteArray::number(step), QByteArray::number(step + 1),
                                     QByteArray::number(step + 2)};
        QByteArrayView textViews[3] = {texts[0], texts[1], texts[2]};
        d.setTexts(views, textViews, 3);
      }
      for (int i = 0; i < 3; ++i) {
        auto it = modelFind(keys[i]);
        if (it == model.end())
          model.add(keys[i], step + i);
        else
          it->second = step + i;
      }
    }
  }
  ASSERT_EQ(d.Count(), static_cast<int>(model.size()));
  const fw::Dictionary early = d;  // copied before any text value was read
  QStringList order;
  for (const auto& e : model.entries) order << e.first;
  EXPECT_EQ(d.Keys(), order);
  std::vector<QStringView> views;
  for (const auto& e : model.entries) views.push_back(e.first);
  views.push_back(u"missing");
  std::vector<const QVariant*> found(views.size());
  d.findMany(views.data(), static_cast<int>(views.size()), found.data());
  size_t i = 0;
  for (const auto& [key, value] : model.entries) {
    ASSERT_TRUE(found[i]) << key.toStdString();
    EXPECT_EQ(found[i]->toInt(), value);
    EXPECT_EQ(d.keyView(static_cast<int>(i)), key);
    ++i;
  }
  EXPECT_EQ(found.back(), nullptr);
  for (const auto& e : model.entries) EXPECT_EQ(early.Value(e.first).toInt(), e.second);
  expectTrackReadsMatchKeys(d);
  const fw::Dictionary copy = d;  // a copy owns its own key texts
  d.RemoveAll();
  EXPECT_EQ(copy.Keys(), order);
  expectTrackReadsMatchKeys(copy);
  expectTrackReadsMatchKeys(d);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.HasKey(order.value(0)));
}

}  // namespace

TEST(Dictionary, MatchesAnOrderedModelThroughGrowthRemovalsAndBatches) {
  matchAnOrderedModel([](uint32_t n) { return QStringLiteral("k%1").arg(n); });
}

// The same with keys of 90 stems and over a hundred suffixes: stems with more suffixes
// than a group's mask holds, and suffixes numbered beyond it.
TEST(Dictionary, MatchesAnOrderedModelWithManySuffixesPerStem) {
  matchAnOrderedModel([](uint32_t n) { return QStringLiteral("k%1.s%2").arg(n % 90).arg(n / 90); });
}

// The same with tracks: stems without a full stop (some of them keys themselves, added,
// removed and added again) and their fields, as a playlist keeps them.
TEST(Dictionary, MatchesAnOrderedModelOfTracksAndTheirFields) {
  matchAnOrderedModel([](uint32_t n) {
    return n % 8 == 0 ? QStringLiteral("t%1").arg(n % 300)
                      : QStringLiteral("t%1.s%2").arg(n % 300).arg(n % 9);
  });
}

TEST(Dictionary, TextValuesReadAsStringsAndSurviveCompactionAndCopies) {
  fw::Dictionary d;
  d.setValue("first", 1);
  // Keys of odd and even length so that the texts kept after them fall on
  // either byte position; an empty text and text beyond ASCII.
  const QString keys[5] = {"a", "bb", "ccc", "dddd", "e"};
  const QByteArray texts[5] = {"x", "", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "12.5", "y"};
  QStringView kv[5];
  QByteArrayView tv[5];
  for (int i = 0; i < 5; ++i) {
    kv[i] = keys[i];
    tv[i] = texts[i];
  }
  d.setTexts(kv, tv, 5);
  EXPECT_EQ(d.Keys(), (QStringList{"first", "a", "bb", "ccc", "dddd", "e"}));
  d.setValue("e", 7);  // replaces the unread text in place
  const QByteArrayView again[1] = {"z"};
  const QStringView first[1] = {u"first"};
  d.setTexts(first, again, 1);
  EXPECT_EQ(d.Value("first").typeId(), QMetaType::QString);
  EXPECT_EQ(d.Value("first").toString(), "z");
  EXPECT_EQ(d.Value("e").toInt(), 7);
  // Enough removals to squeeze the dictionary while texts are still unread.
  for (int i = 0; i < 3000; ++i) d.setValue(QString::number(i), i);
  for (int i = 0; i < 3000; ++i) d.Remove(QString::number(i));
  const fw::Dictionary copy = d;
  const fw::Dictionary* both[2] = {&d, &copy};
  for (const fw::Dictionary* x : both) {
    EXPECT_EQ(x->Keys(), (QStringList{"first", "a", "bb", "ccc", "dddd", "e"}));
    EXPECT_EQ(x->Value("a").toString(), "x");
    EXPECT_EQ(x->Value("a").typeId(), QMetaType::QString);
    EXPECT_TRUE(x->Value("bb").toString().isNull());
    EXPECT_EQ(x->Value("ccc").toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(x->Lookup("dddd", 0).toDouble(), 12.5);
  }
}

// Reading values as they are kept: a text never read stays text (its bytes given back,
// no value made of it, HasKey, Value and Lookup included), a value made (find) or set is
// given as the value, and either reads as Value does; a missing key is not found.
TEST(Dictionary, PeekReadsTextsWithoutMakingValues) {
  fw::Dictionary d;
  d.setValue("number", 7);
  const QString keys[3] = {"a", "bb", "ccc"};
  const QByteArray texts[3] = {"x", "", "\xC3\xA9t\xC3\xA9"};
  QStringView kv[3];
  QByteArrayView tv[3];
  for (int i = 0; i < 3; ++i) {
    kv[i] = keys[i];
    tv[i] = texts[i];
  }
  d.setTexts(kv, tv, 3);
  EXPECT_TRUE(d.HasKey("a"));
  EXPECT_FALSE(d.HasKey("zz"));
  const QStringView asked[5] = {u"a", u"bb", u"ccc", u"number", u"zz"};
  fw::Dictionary::Stored got[5];
  d.peekMany(asked, 5, got);
  EXPECT_TRUE(got[0].found && !got[0].value);  // HasKey made no value of it
  EXPECT_EQ(got[0].text, QByteArrayView("x"));
  const fw::Dictionary::Stored byIndex = d.peekAt(1);  // "a", after "number"
  EXPECT_TRUE(byIndex.found && !byIndex.value);
  EXPECT_EQ(byIndex.text, QByteArrayView("x"));
  EXPECT_THROW(d.peekAt(4), fw::OutOfBoundsException);
  EXPECT_TRUE(got[2].found && !got[2].value);
  EXPECT_TRUE(got[3].found && got[3].value);
  EXPECT_FALSE(got[4].found);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].toString(), d.Value(asked[i]).toString()) << i;
    EXPECT_EQ(got[i].toString().isNull(), d.Value(asked[i]).toString().isNull()) << i;
  }
  // Value and Lookup read a text for their caller alone: it stays a text (a command
  // reading every field leaves none as a lasting value). find keeps the value it makes.
  EXPECT_EQ(d.Lookup(u"ccc", QVariant()).toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  d.peekMany(asked, 3, got);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(got[i].found && !got[i].value) << i;
  const QVariant* made = d.find(u"a");
  ASSERT_TRUE(made);
  d.peekMany(asked, 1, got);
  EXPECT_EQ(got[0].value, made);
  EXPECT_EQ(got[0].value->toString(), "x");
  EXPECT_EQ(d.Value(u"a").toString(), "x");
}

// Which keys hold a full stop is known from the entries alone, through removals,
// compaction and copies, for keys set as values and as texts.
TEST(Dictionary, KnowsWhichKeysHoldAFullStop) {
  fw::Dictionary d;
  d.setValue("track", 1);
  d.setValue("track.tempo", 2);
  d.setValue(".", 3);
  d.setValue("a.b.c", 4);
  const QStringView kv[2] = {u"text.key", u"text"};
  const QByteArrayView tv[2] = {"x", "y"};
  d.setTexts(kv, tv, 2);
  for (int i = 0; i < 3000; ++i) d.setValue(QString::number(i), i);
  for (int i = 0; i < 3000; ++i) d.Remove(QString::number(i));
  d.Remove("track.tempo");
  const fw::Dictionary copy = d;
  const fw::Dictionary* both[2] = {&d, &copy};
  for (const fw::Dictionary* x : both) {
    ASSERT_EQ(x->Count(), 5);
    for (int i = 0; i < x->Count(); ++i) {
      EXPECT_EQ(x->keyHasFullStop(i), x->Key(i).contains('.')) << qPrintable(x->Key(i));
    }
  }
  EXPECT_THROW(d.keyHasFullStop(5), fw::OutOfBoundsException);
}

// Keys are kept as a stem and the suffix after their last full stop: keys of every shape
// read back as given, apart from their neighbours in either part, case-sensitively.
TEST(Dictionary, KeysOfEveryShapeStayApart) {
  const QStringList keys = {
      "t",              // a track's own key
      "t.path",         // a field
      "t.Path",         // case counts, in the suffix
      "T.path",         // and in the stem
      "t.nosuchfield",  // a suffix no other key has
      "t.",             // an empty suffix is not no suffix
      "",               // the empty key
      ".",              // an empty stem and suffix
      ".path",          // an empty stem
      "a.b.c",          // split at the last full stop
      "a.b",            // its stem is a key of its own
      "a..b",           // two full stops together
      "a",              // "a.b" and "a.b.c" do not make "a" a key
      "é.ü",            // beyond Latin-1 is kept as it is
  };
  fw::Dictionary d;
  for (int i = 0; i < keys.size(); ++i) d.setValue(keys[i], i);
  ASSERT_EQ(d.Count(), keys.size());
  EXPECT_EQ(d.Keys(), keys);
  for (int i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(d.Value(keys[i]).toInt(), i) << qPrintable(keys[i]);
    EXPECT_EQ(d.Key(i), keys[i]);
    EXPECT_EQ(d.keyView(i), keys[i]);
    EXPECT_EQ(d.keyHasFullStop(i), keys[i].contains('.')) << qPrintable(keys[i]);
  }
  for (const char* missing :
       {"t.PATH", "T", "t.path.", "t..path", "b.c", "a.c", "path", "a.b.c.d", ".t", "t.nosuch"}) {
    EXPECT_FALSE(d.HasKey(QString::fromUtf8(missing))) << missing;
  }
  // Taking a stem's last key away and back puts it at the end, and leaves its neighbours.
  d.Remove("t");
  d.Remove("T.path");
  d.setValue("t", "back");
  QStringList order = keys;
  order.removeAll("t");
  order.removeAll("T.path");
  order << "t";
  EXPECT_EQ(d.Keys(), order);
  EXPECT_EQ(d.Value("t.path").toInt(), 1);
  EXPECT_FALSE(d.HasKey("T.path"));
  EXPECT_EQ(d.Value("t").toString(), "back");
  const fw::Dictionary copy = d;
  EXPECT_EQ(copy.Keys(), order);
}

// A view of a key with a full stop lasts while fewer than kKeyViews more such views
// are taken.
TEST(Dictionary, ViewsOfFieldKeysLastForSeveralMore) {
  fw::Dictionary d;
  for (int i = 0; i < fw::Dictionary::kKeyViews; ++i)
    d.setValue(QStringLiteral("t%1.f%1").arg(i), i);
  std::vector<QStringView> views;
  for (int i = 0; i < fw::Dictionary::kKeyViews; ++i) views.push_back(d.keyView(i));
  for (int i = 0; i < fw::Dictionary::kKeyViews; ++i) {
    EXPECT_EQ(views[static_cast<size_t>(i)], QStringLiteral("t%1.f%1").arg(i));
  }
}

// Whole tracks' keys, given as unread texts, removed in one batch: what stays reads back
// whole, also once the texts' storage has been rewritten without the removed ones, and
// in a copy.
TEST(Dictionary, RemovingMostTracksKeepsTheRestWhole) {
  constexpr int kTracks = 20000;
  constexpr int kFields = 30;
  std::vector<QString> keys;
  std::vector<QByteArray> texts;
  for (int t = 0; t < kTracks; ++t) {
    const QString id = QStringLiteral("2026121409%1").arg(t, 5, 10, QLatin1Char('0'));
    keys.push_back(id);
    texts.push_back("Title " + QByteArray::number(t));
    for (int f = 0; f < kFields; ++f) {
      keys.push_back(id + QStringLiteral(".field%1").arg(f));
      texts.push_back(f % 7 == 0 ? QByteArray() : QByteArray::number(t * kFields + f));
    }
  }
  std::vector<QStringView> kv(keys.begin(), keys.end());
  std::vector<QByteArrayView> tv(texts.begin(), texts.end());
  fw::Dictionary d;
  d.reserve(static_cast<int>(kv.size()));
  d.setTexts(kv.data(), tv.data(), static_cast<int>(kv.size()));
  d.setValue(keys[1], "made");  // one value made, one read
  EXPECT_EQ(d.Value(keys[2]).toString(), QString::fromUtf8(texts[2]));
  std::vector<QStringView> going;
  std::vector<size_t> staying;
  for (size_t i = 0; i < keys.size(); ++i) {
    if ((i / (kFields + 1)) % 4 != 3) {
      going.push_back(keys[i]);
    } else {
      staying.push_back(i);
    }
  }
  EXPECT_EQ(d.RemoveMany(going.data(), static_cast<int>(going.size())),
            static_cast<int>(going.size()));
  const fw::Dictionary copy = d;
  for (const fw::Dictionary* x : {static_cast<const fw::Dictionary*>(&d), &copy}) {
    ASSERT_EQ(x->Count(), static_cast<int>(staying.size()));
    for (size_t n = 0; n < staying.size(); ++n) {
      const size_t i = staying[n];
      ASSERT_EQ(x->keyView(static_cast<int>(n)), keys[i]);
      ASSERT_EQ(x->peekAt(static_cast<int>(n)).toString(), QString::fromUtf8(texts[i]));
      ASSERT_EQ(x->Value(keys[i]).toString().isNull(), texts[i].isEmpty());
    }
    EXPECT_FALSE(x->HasKey(keys[0]));
    EXPECT_FALSE(x->HasKey(keys[1]));
  }
  // The removed tracks come back, after the rest.
  d.setTexts(kv.data(), tv.data(), kFields + 1);
  EXPECT_EQ(d.Key(static_cast<int>(staying.size())), keys[0]);
  EXPECT_EQ(d.Value(keys[kFields]).toString(), QString::fromUtf8(texts[kFields]));
}

// Text values are kept as their UTF-8 bytes where those read back the same: every kind
// of text reads back equal, null where it was null, with the type it had.
TEST(Dictionary, TextValuesOfEveryKindReadBackAsSet) {
  const QChar lone[2] = {QChar(0xD83D), QChar('x')};
  const QVariant values[] = {
      QString(),    // null
      QString(""),  // empty, not null
      QStringLiteral("plain ASCII 00:03:12.120"),
      QStringLiteral("Ünïcödé – ½ € 漢字"),
      QString::fromUtf8("\xF0\x9F\x8E\xB5 notes"),  // beyond the BMP: a surrogate pair
      QString(lone, 2),                             // a lone surrogate half
      QString(QChar(0xDC00)),                       // a lone low half at the end
      42,
      2.5,
  };
  fw::Dictionary d;
  for (size_t i = 0; i < std::size(values); ++i) {
    d.setValue(QStringLiteral("t.f%1").arg(i), values[i]);
  }
  d.setValue("t.f1", QString(""));  // replaced with the same kinds
  d.setValue("t.f2", QStringLiteral("replaced"));
  const fw::Dictionary copy = d;
  for (const fw::Dictionary* x : {static_cast<const fw::Dictionary*>(&d), &copy}) {
    for (size_t i = 0; i < std::size(values); ++i) {
      const QString key = QStringLiteral("t.f%1").arg(i);
      const QVariant expected = i == 2 ? QVariant(QStringLiteral("replaced")) : values[i];
      const QVariant got = x->Value(key);
      EXPECT_EQ(got.typeId(), expected.typeId()) << i;
      EXPECT_EQ(got, expected) << i;
      if (expected.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), expected.toString().isNull()) << i;
        EXPECT_EQ(x->peekAt(static_cast<int>(i)).toString(), expected.toString()) << i;
      }
    }
  }
}

// An empty text that is not null stays apart from a null one wherever a track's fields
// go: read in a batch, recorded into another dictionary by stem and key by key, copied,
// and kept through the removal of most tracks (which rewrites what the rest keep).
TEST(Dictionary, EmptyTextsStayApartFromNullOnesThroughBatchesAndRemovals) {
  const QStringList fieldNames = {"", ".empty", ".null", ".text", ".number"};
  std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int fields = static_cast<int>(fv.size());
  constexpr int kTracks = 3000;
  fw::Dictionary d;
  QStringList stems;
  for (int t = 0; t < kTracks; ++t) {
    stems << QStringLiteral("t%1").arg(t);
    d.setValue(stems.back(), QStringLiteral("Title %1").arg(t));
    d.setValue(stems.back() + ".empty", QString(""));
    d.setValue(stems.back() + ".null", QString());
    d.setValue(stems.back() + ".text", t % 7 ? QString("") : QStringLiteral("x%1").arg(t));
    d.setValue(stems.back() + ".number", t);
  }
  const auto expectTrack = [&](const fw::Dictionary& x, int t, const char* how) {
    const QString& stem = stems[t];
    SCOPED_TRACE(how);
    SCOPED_TRACE(stem.toStdString());
    const QString empty = x.Value(stem + ".empty").toString();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(x.Value(stem + ".null").toString().isNull());
    EXPECT_EQ(x.Value(stem + ".text").toString(),
              t % 7 ? QString("") : QStringLiteral("x%1").arg(t));
    EXPECT_FALSE(x.Value(stem + ".text").toString().isNull());
    EXPECT_EQ(x.Value(stem + ".number"), QVariant(t));
    const QString keys[2] = {stem + ".empty", stem + ".null"};
    const QStringView views[2] = {keys[0], keys[1]};
    fw::Dictionary::Stored peeked[2];
    x.peekMany(views, 2, peeked);
    EXPECT_FALSE(peeked[0].toString().isNull());
    EXPECT_TRUE(peeked[1].toString().isNull());
  };

  std::vector<QStringView> sv(stems.begin(), stems.end());
  std::vector<fw::Dictionary::Stored> got(static_cast<size_t>(kTracks * fields));
  fw::Dictionary::StemPlaces places;
  d.peekFields(sv.data(), kTracks, fv.data(), fields, got.data(), &places);
  for (int t = 0; t < kTracks; ++t) {
    const fw::Dictionary::Stored* v = got.data() + static_cast<ptrdiff_t>(t) * fields;
    ASSERT_FALSE(v[1].toString().isNull()) << t;
    ASSERT_TRUE(v[2].toString().isNull()) << t;
  }
  fw::Dictionary record;
  record.setStoredFields(sv.data(), kTracks, fv.data(), fields, got.data());
  fw::Dictionary byKey;
  setKeyByKey(byKey, stems.mid(0, 50), fieldNames, got.data());
  for (int t = 0; t < kTracks; t += 37) {
    expectTrack(record, t, "recorded by stem");
    expectTrack(fw::Dictionary(record), t, "a copy of the record");
  }
  for (int t = 0; t < 50; ++t) expectTrack(byKey, t, "recorded key by key");

  // Two tracks in three go, through the places found: the rest are rewritten.
  std::vector<QStringView> going;
  for (int t = 0; t < kTracks; ++t) {
    if (t % 3) going.push_back(sv[static_cast<size_t>(t)]);
  }
  fw::Dictionary::StemPlaces goingPlaces;
  std::vector<fw::Dictionary::Stored> unused(going.size() * static_cast<size_t>(fields));
  d.peekFields(going.data(), static_cast<int>(going.size()), fv.data(), fields, unused.data(),
               &goingPlaces);
  EXPECT_EQ(
      d.removeFields(going.data(), static_cast<int>(going.size()), fv.data(), fields, &goingPlaces),
      static_cast<int>(going.size()) * fields);
  ASSERT_EQ(d.Count(), (kTracks + 2) / 3 * fields);
  EXPECT_FALSE(d.HasKey("t1.empty"));
  for (int t = 0; t < kTracks; t += 3) expectTrack(d, t, "kept");
  EXPECT_EQ(d.Key(fields), "t3");
}

// The batches by stem do what the same keys one by one do, for stems and suffixes of
// every shape: keys that split elsewhere (a stem or a suffix with a full stop, a suffix
// without one), unknown suffixes, a stem given twice, a stem whose every key goes.
TEST(Dictionary, BatchesByStemMatchTheSameKeysOneByOne) {
  const QStringList stems = {"t1", "t2", "a.b", "", "t1", "new"};
  const QStringList suffixes = {"", ".path", ".", ".nosuch", "x", ".a.b", ".path"};
  std::vector<QStringView> sv(stems.begin(), stems.end());
  std::vector<QStringView> fv(suffixes.begin(), suffixes.end());
  const int count = static_cast<int>(sv.size());
  const int fields = static_cast<int>(fv.size());

  fw::Dictionary base;
  for (const char* k : {"t1", "t1.path", "t1.tempo", "t2.path", "a.b", "a.b.path", "a.bx", ".path",
                        "t2", "t2.", "t2x", "t1.a.b"}) {
    base.setValue(QString::fromUtf8(k), QString::fromUtf8(k) + "=");
  }
  // Peeking.
  std::vector<fw::Dictionary::Stored> batch(static_cast<size_t>(count * fields));
  base.peekFields(sv.data(), count, fv.data(), fields, batch.data());
  for (int s = 0; s < count; ++s) {
    for (int f = 0; f < fields; ++f) {
      const QString key = stems[s] + suffixes[f];
      const fw::Dictionary::Stored& got = batch[static_cast<size_t>(s * fields + f)];
      EXPECT_EQ(got.found, base.HasKey(key)) << qPrintable(key);
      if (got.found) {
        EXPECT_EQ(got.toString(), key + "=");
      }
    }
  }
  // Setting, from values as another dictionary keeps them.
  std::vector<QString> texts;
  for (int i = 0; i < count * fields; ++i) texts.push_back(QString::number(i));
  fw::Dictionary source;
  for (int i = 0; i < count * fields; ++i) {
    if (i % 3 == 0) {
      source.setValue(QString::number(i), i);  // a number stays a number
    } else {
      source.setValue(QString::number(i), texts[static_cast<size_t>(i)]);
    }
  }
  std::vector<QStringView> tv(texts.begin(), texts.end());
  std::vector<fw::Dictionary::Stored> values(static_cast<size_t>(count * fields));
  source.peekMany(tv.data(), count * fields, values.data());
  fw::Dictionary byStem = base;
  fw::Dictionary byKey = base;
  byStem.setStoredFields(sv.data(), count, fv.data(), fields, values.data());
  setKeyByKey(byKey, stems, suffixes, values.data());
  ASSERT_EQ(byStem.Keys(), byKey.Keys());
  for (const QString& key : byKey.Keys()) {
    EXPECT_EQ(byStem.Value(key), byKey.Value(key)) << qPrintable(key);
    EXPECT_EQ(byStem.Value(key).typeId(), byKey.Value(key).typeId()) << qPrintable(key);
  }
  // Removing: every key of "t1" and "t2" that the suffixes name, keys that split elsewhere.
  const int removedOneByOne = removeKeyByKey(byKey, stems, suffixes);
  EXPECT_EQ(byStem.removeFields(sv.data(), count, fv.data(), fields), removedOneByOne);
  EXPECT_EQ(byStem.Keys(), byKey.Keys());
  EXPECT_TRUE(byStem.HasKey("t1.tempo"));
  EXPECT_FALSE(byStem.HasKey("t1.path"));
  // A stem all of whose keys went comes back after the rest.
  byStem.removeFields(sv.data(), 1, fv.data(), fields);
  byStem.Remove("t1.tempo");
  byStem.setValue("t1", 1);
  EXPECT_EQ(byStem.Key(byStem.Count() - 1), "t1");
}

// The same with the playlist's shape of batch, every suffix "." and a field name, none
// twice: stems new to the dictionary (written in one go), stems holding every field
// (read and removed through the places their mask gives, one mask after another),
// stems with more fields or fewer, a stem twice; values of every kind.
TEST(Dictionary, BatchesOfFieldsByStemMatchTheSameKeysOneByOne) {
  const QStringList fieldNames = {"", ".path", ".time", ".a", ".b"};
  std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int fields = static_cast<int>(fv.size());
  fw::Dictionary base;
  const auto track = [&](const QString& id, const QStringList& names) {
    for (const QString& n : names) base.setValue(id + n, id + n + "=");
  };
  track("full1", fieldNames);
  track("more", QStringList{"", ".b", ".time", ".x", ".path", ".a", ".markers"});
  track("full2", {"", ".a", ".b", ".path", ".time"});  // another order: the same mask
  track("fewer", {"", ".path", ".time"});
  track("full3", fieldNames);
  const QStringList stems = {"full1", "more",   "fresh1", "full2",  "fewer",
                             "full1", "fresh2", "full3",  "fresh1", "absent"};
  std::vector<QStringView> sv(stems.begin(), stems.end());
  const int count = static_cast<int>(sv.size());

  std::vector<fw::Dictionary::Stored> batch(static_cast<size_t>(count * fields));
  base.peekFields(sv.data(), count, fv.data(), fields, batch.data());
  for (int s = 0; s < count; ++s) {
    for (int f = 0; f < fields; ++f) {
      const QString key = stems[s] + fieldNames[f];
      const fw::Dictionary::Stored& got = batch[static_cast<size_t>(s * fields + f)];
      ASSERT_EQ(got.found, base.HasKey(key)) << qPrintable(key);
      if (got.found) {
        EXPECT_EQ(got.toString(), key + "=");
      }
    }
  }

  const QChar lone[2] = {QChar(0xD83D), QChar('x')};
  const QVariant kinds[] = {QString(),
                            QString(""),
                            QStringLiteral("plain"),
                            QString::fromUtf8("\xF0\x9F\x8E\xB5 Ü"),
                            QString(lone, 2),
                            7,
                            2.5};
  fw::Dictionary source;
  QStringList sourceKeys;
  for (int i = 0; i < count * fields; ++i) {
    sourceKeys << QString::number(i);
    source.setValue(sourceKeys.back(), kinds[static_cast<size_t>(i) % std::size(kinds)]);
  }
  std::vector<QStringView> tv(sourceKeys.begin(), sourceKeys.end());
  std::vector<fw::Dictionary::Stored> values(static_cast<size_t>(count * fields));
  source.peekMany(tv.data(), count * fields, values.data());
  fw::Dictionary byStem = base;
  fw::Dictionary byKey = base;
  byStem.setStoredFields(sv.data(), count, fv.data(), fields, values.data());
  expectTrackReadsMatchKeys(byStem);
  setKeyByKey(byKey, stems, fieldNames, values.data());
  ASSERT_EQ(byStem.Keys(), byKey.Keys());
  for (const QString& key : byKey.Keys()) {
    const QVariant a = byStem.Value(key);
    const QVariant b = byKey.Value(key);
    EXPECT_EQ(a, b) << qPrintable(key);
    EXPECT_EQ(a.typeId(), b.typeId()) << qPrintable(key);
    EXPECT_EQ(a.toString().isNull(), b.toString().isNull()) << qPrintable(key);
  }

  const int removedOneByOne = removeKeyByKey(byKey, stems, fieldNames);
  EXPECT_EQ(byStem.removeFields(sv.data(), count, fv.data(), fields), removedOneByOne);
  EXPECT_EQ(byStem.Keys(), byKey.Keys());
  EXPECT_EQ(byStem.Keys(), (QStringList{"more.x", "more.markers"}));
  EXPECT_EQ(byStem.Value("more.markers").toString(), "more.markers=");
  // Stems whose keys all went come back after the rest, and take new fields in one go.
  byStem.setStoredFields(sv.data() + 2, 2, fv.data(), fields, values.data());
  EXPECT_EQ(byStem.Count(), 2 + 2 * fields);
  EXPECT_EQ(byStem.Key(2), "fresh1");
  EXPECT_EQ(byStem.Key(2 + fields), "full2");
  EXPECT_EQ(byStem.Value("full2.b"), values[static_cast<size_t>(2 * fields - 1)].toString());
  expectTrackReadsMatchKeys(byStem);
}

// Stems peeked at and then removed through the places the peek found: the same as
// finding them again, also with a stem holding a full stop, a stem twice, a stem that is
// missing, and places that no longer hold (a stem came or went in between, places of
// another dictionary or of other stems), when the stems are found again. Entries taken
// from their groups by a batch are marked dead only later: a stem removed and set again
// meanwhile keeps only its new keys, copies and indexes see none of the old ones.
TEST(Dictionary, RemovingThroughThePlacesAPeekFoundMatchesFindingTheStemsAgain) {
  const QStringList fieldNames = {"", ".path", ".time"};
  std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int fields = static_cast<int>(fv.size());
  fw::Dictionary base;
  QStringList stems;
  for (int t = 0; t < 40; ++t) {
    stems << QStringLiteral("t%1").arg(t);
    for (const QString& f : fieldNames) base.setValue(stems.back() + f, stems.back() + f);
    if (t % 3 == 0) base.setValue(stems.back() + ".markers", t);  // a field that stays
  }
  for (const char* k : {"a.b", "a.b.path", "a.b.time"}) base.setValue(QString(k), 1);
  const QStringList asked = stems.mid(0, 30) + QStringList{"a.b", "missing", "t4", "t31"};
  std::vector<QStringView> sv(asked.begin(), asked.end());
  const int count = static_cast<int>(sv.size());
  std::vector<fw::Dictionary::Stored> out(static_cast<size_t>(count * fields));

  fw::Dictionary expected = base;
  const int removedAgain = expected.removeFields(sv.data(), count, fv.data(), fields);
  const auto same = [&](const fw::Dictionary& d, const char* how) {
    EXPECT_EQ(d.Count(), expected.Count()) << how;
    ASSERT_EQ(d.Keys(), expected.Keys()) << how;
    for (const QString& k : expected.Keys()) EXPECT_EQ(d.Value(k), expected.Value(k)) << how;
  };
  {
    fw::Dictionary d = base;
    fw::Dictionary::StemPlaces places;
    d.peekFields(sv.data(), 20, fv.data(), fields, out.data(), &places);  // in two runs
    d.peekFields(sv.data() + 20, count - 20, fv.data(), fields, out.data(), &places);
    EXPECT_EQ(d.removeFields(sv.data(), count, fv.data(), fields, &places), removedAgain);
    EXPECT_EQ(d.Count(), expected.Count());
    // Set again before anything marked the old entries dead: only the new keys count.
    d.setValue("t5", "new t5");
    d.setValue("t5.path", "new path");
    const fw::Dictionary copy = d;
    d.Remove("t5");
    d.Remove("t5.path");
    same(d, "through the places");
    EXPECT_EQ(copy.Value("t5").toString(), "new t5");
    EXPECT_EQ(copy.Count(), expected.Count() + 2);
    EXPECT_EQ(copy.Key(copy.Count() - 1), "t5.path");
  }
  {
    fw::Dictionary d = base;
    fw::Dictionary::StemPlaces places;
    d.peekFields(sv.data(), count, fv.data(), fields, out.data(), &places);
    d.setValue("t35", 1);  // a key of a stem that is there: no stem came or went
    d.setValue("new", 1);  // a stem came: the places no longer hold
    d.Remove("new");
    expected.setValue("t35", 1);
    EXPECT_EQ(d.removeFields(sv.data(), count, fv.data(), fields, &places), removedAgain);
    same(d, "a stem came and went");
    fw::Dictionary other = base;
    EXPECT_EQ(other.removeFields(sv.data(), count, fv.data(), fields, &places), removedAgain);
    fw::Dictionary fewer = base;
    EXPECT_EQ(fewer.removeFields(sv.data(), 1, fv.data(), fields, &places), fields);
  }
}

// Read with a stride, a stem's items land that far apart and what lies between is left
// as the caller put it; the items are those read without one.
TEST(Dictionary, PeekingWithAStrideLeavesTheRoomBetweenStemsAlone) {
  const QStringList fieldNames = {"", ".path", ".missing", ".empty"};
  std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int fields = static_cast<int>(fv.size());
  fw::Dictionary d;
  QStringList stems;
  for (int t = 0; t < 40; ++t) {
    stems << QStringLiteral("t%1").arg(t);
    d.setValue(stems.back(), stems.back());
    d.setValue(stems.back() + ".path", QStringLiteral("%1.mp3").arg(t));
    d.setValue(stems.back() + ".empty", QString(""));
  }
  stems << "absent"
        << "a.b";
  std::vector<QStringView> sv(stems.begin(), stems.end());
  const int count = static_cast<int>(sv.size());
  std::vector<fw::Dictionary::Stored> plain(static_cast<size_t>(count * fields));
  d.peekFields(sv.data(), count, fv.data(), fields, plain.data());
  const int stride = fields + 2;
  const fw::Dictionary::Stored gap{true, nullptr, QByteArrayView("gap")};
  std::vector<fw::Dictionary::Stored> strided(static_cast<size_t>(count * stride + 1), gap);
  d.peekFields(sv.data(), count, fv.data(), fields, strided.data() + 1, nullptr, stride);
  for (int s = 0; s < count; ++s) {
    for (int i = 0; i < stride; ++i) {
      const fw::Dictionary::Stored& got = strided[static_cast<size_t>(s * stride + i + 1)];
      if (i >= fields) {
        EXPECT_EQ(got.text, QByteArrayView("gap")) << s << " " << i;
        continue;
      }
      const fw::Dictionary::Stored& want = plain[static_cast<size_t>(s * fields + i)];
      ASSERT_EQ(got.found, want.found) << s << " " << i;
      EXPECT_EQ(got.toString(), want.toString()) << s << " " << i;
      EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << s << " " << i;
    }
  }
  EXPECT_EQ(strided[0].text, QByteArrayView("gap"));
}

// Random rounds of track-shaped batches against a plain ordered model: fresh and
// existing stems set by stem, stems peeked at and removed through the places found (or
// found again after a stem came in between), single keys set and removed, with the
// keys, values and a copy checked now and then, while removed entries wait to be marked.
TEST(Dictionary, BatchesByStemMatchAnOrderedModelThroughRandomRounds) {
  const QStringList fieldNames = {"", ".a", ".b", ".c"};
  std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int fields = static_cast<int>(fv.size());
  fw::Dictionary d;
  OrderedModel<QString> model;
  const auto find = [&](const QString& k) { return model.find(k); };
  const auto put = [&](const QString& k, const QString& v) {
    auto it = find(k);
    if (it == model.end()) {
      model.add(k, v);
    } else {
      it->second = v;
    }
  };
  uint32_t x = 777;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    QStringList stems;
    for (int i = 0; i < 6; ++i) stems << QStringLiteral("s%1").arg(next() % 400);
    std::vector<QStringView> sv(stems.begin(), stems.end());
    const uint32_t op = next() % 4;
    if (op < 2) {
      QStringList texts;
      for (int i = 0; i < 6 * fields; ++i) texts << QStringLiteral("v%1.%2").arg(round).arg(i);
      fw::Dictionary source;
      for (const QString& t : texts) source.setValue(t, t);
      std::vector<QStringView> tv(texts.begin(), texts.end());
      std::vector<fw::Dictionary::Stored> values(texts.size());
      source.peekMany(tv.data(), static_cast<int>(tv.size()), values.data());
      d.setStoredFields(sv.data(), 6, fv.data(), fields, values.data());
      for (int s = 0; s < 6; ++s) {
        for (int f = 0; f < fields; ++f) put(stems[s] + fieldNames[f], texts[s * fields + f]);
      }
    } else if (op == 2) {
      fw::Dictionary::StemPlaces places;
      std::vector<fw::Dictionary::Stored> out(static_cast<size_t>(6 * fields));
      d.peekFields(sv.data(), 6, fv.data(), fields, out.data(), &places);
      if (next() % 3 == 0) {
        d.setValue(QStringLiteral("s%1.z").arg(next() % 400), round);  // maybe a new stem
        put(QStringLiteral("s%1.z").arg(x % 400), QString::number(round));
      }
      int expected = 0;
      for (const QString& stem : stems) {
        for (const QString& f : fieldNames) {
          auto it = find(stem + f);
          if (it != model.end()) {
            model.erase(it);
            ++expected;
          }
        }
      }
      ASSERT_EQ(d.removeFields(sv.data(), 6, fv.data(), fields, &places), expected) << round;
    } else {
      const QString key = stems[0] + fieldNames[static_cast<int>(next() % 4)];
      if (next() % 2) {
        d.setValue(key, QStringLiteral("one %1").arg(round));
        put(key, QStringLiteral("one %1").arg(round));
      } else if (find(key) != model.end()) {
        d.Remove(key);
        model.erase(find(key));
      }
    }
    ASSERT_EQ(d.Count(), static_cast<int>(model.size())) << round;
    if (round % 250 == 0 || round == 2999) {
      const fw::Dictionary copy = d;
      QStringList order;
      for (const auto& e : model.entries) order << e.first;
      ASSERT_EQ(copy.Keys(), order) << round;
      ASSERT_EQ(d.Keys(), order) << round;
      for (const auto& e : model.entries) ASSERT_EQ(d.Value(e.first).toString(), e.second) << round;
    }
  }
}

// A stem with more suffixes than a group's mask holds, its keys removed by the batch in
// an odd order and twice over: the rest stay, in order, and the stem goes with its last.
TEST(Dictionary, RemovingFieldsOfAStemWithManySuffixes) {
  fw::Dictionary d;
  QStringList keys;
  for (int i = 0; i < 80; ++i) keys << QStringLiteral("big.s%1").arg(i);
  keys << "big"
       << "other.s3";
  for (const QString& k : keys) d.setValue(k, k);
  QStringList suffixes;
  for (int i = 79; i >= 0; i -= 3) suffixes << QStringLiteral(".s%1").arg(i);
  suffixes << ".s79"
           << "";
  std::vector<QStringView> fv(suffixes.begin(), suffixes.end());
  const QStringView stem[2] = {u"big", u"big"};
  QStringList left = keys;
  for (const QString& s : suffixes) left.removeAll("big" + s);
  EXPECT_EQ(d.removeFields(stem, 2, fv.data(), static_cast<int>(fv.size())),
            keys.size() - left.size());
  EXPECT_EQ(d.Keys(), left);
  for (const QString& k : left) EXPECT_EQ(d.Value(k).toString(), k);
  QStringList all;
  for (int i = 0; i < 80; ++i) all << QStringLiteral(".s%1").arg(i);
  std::vector<QStringView> av(all.begin(), all.end());
  d.removeFields(stem, 1, av.data(), static_cast<int>(av.size()));
  EXPECT_EQ(d.Keys(), QStringList{"other.s3"});
  d.setValue("big.s5", 5);
  EXPECT_EQ(d.Keys(), (QStringList{"other.s3", "big.s5"}));
}

// A stamp changes with every call that may change a dictionary, never with a read, and
// no two dictionaries (copies and moves included) share one.
TEST(Dictionary, AStampChangesWithEveryChangeAndNeverWithAReading) {
  fw::Dictionary d;
  d.setValue("t", "title");
  d.setValue("t.a", "artist");
  std::vector<uint64_t> seen = {d.stamp()};
  const auto expectNew = [&](uint64_t stamp, const char* what) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), stamp), 0) << what;
    seen.push_back(stamp);
  };
  const uint64_t before = d.stamp();
  d.Value("t");  // a text made a value
  d.Keys();
  d.keyView(1);
  d.peekAt(0);
  d.Lookup("nothing", 0);
  d.countWithoutFullStop();
  EXPECT_EQ(d.stamp(), before);

  const QStringView stem = u"t";
  const QStringView suffix = u".a";
  const QStringView key = u"t.b";
  QVariant value = 1;
  const QByteArrayView text = "x";
  fw::Dictionary::Stored stored;
  d.peekMany(&key, 1, &stored);
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"setValue", [&] { d.setValue("t", "title"); }},
      {"setValues", [&] { d.setValues(&key, &value, 1); }},
      {"setTexts", [&] { d.setTexts(&key, &text, 1); }},
      {"setStored", [&] { d.setStored(&key, &stored, 1); }},
      {"setStoredFields", [&] { d.setStoredFields(&stem, 1, &suffix, 1, &stored); }},
      {"removeFields", [&] { d.removeFields(&stem, 1, &suffix, 1); }},
      {"Remove", [&] { d.Remove("t.b"); }},
      {"RemoveMany", [&] { d.RemoveMany(&key, 1); }},
      {"copy assigned", [&] { d = fw::Dictionary(d); }},
      {"RemoveAll", [&] { d.RemoveAll(); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    expectNew(d.stamp(), what);
  }
  d.setValue("t", "title");
  expectNew(d.stamp(), "setValue");
  fw::Dictionary copy = d;
  expectNew(copy.stamp(), "a copy");
  fw::Dictionary moved = std::move(copy);
  expectNew(moved.stamp(), "moved to");
  expectNew(copy.stamp(), "moved from");
  d = std::move(moved);
  expectNew(d.stamp(), "move assigned");
  EXPECT_EQ(d.Value("t").toString(), "title");
}

namespace {

// Every key, in order, with its value as kept (no value made of a text), then as a value.
void expectSame(const fw::Dictionary& got, const fw::Dictionary& want) {
  ASSERT_EQ(got.Keys(), want.Keys());
  for (int i = 0; i < want.Count(); ++i) {
    EXPECT_EQ(got.peekAt(i).toString(), want.peekAt(i).toString()) << qPrintable(want.Key(i));
    EXPECT_EQ(got.peekAt(i).text.isEmpty(), want.peekAt(i).text.isEmpty());
  }
  for (const QString& key : want.Keys()) {
    EXPECT_EQ(got.Value(key), want.Value(key)) << qPrintable(key);
  }
}

}  // namespace

// Stems filled a batch at a time, most of their texts the same as the stem before's (a
// playlist's fields mostly repeat from track to track): each key reads what the same key
// set by itself reads, through replaced values, values read, removals that squeeze the
// texts, copies and further batches. The suffix sets: new in rising order (the reader's
// fields), not rising, one with a value among the texts, and stems given twice or already
// there.
TEST(Dictionary, BatchesSharingRepeatedTextsMatchTheSameKeysOneByOne) {
  const QStringList suffixSets[] = {
      {"", ".a", ".b", ".c", ".d"}, {".d", ".a", ""}, {".e", ".b"}, {".a", ".f", ""}};
  fw::Dictionary byStem;
  fw::Dictionary byKey;
  for (const QString k : {"a", "s7", "s9.a"}) {  // a stem and a key that a batch meets
    byStem.setValue(k, k);
    byKey.setValue(k, k);
  }
  int round = 0;
  const auto fill = [&](int from, int count, int set) {
    const QStringList& suffixes = suffixSets[set];
    std::vector<QStringView> fv(suffixes.begin(), suffixes.end());
    const int fields = static_cast<int>(fv.size());
    QStringList stems;
    std::vector<QByteArray> texts;
    for (int s = 0; s < count; ++s) {
      // Every fifth stem the one before it again.
      stems << QStringLiteral("s%1").arg(s % 5 == 4 ? from + s - 1 : from + s);
      for (int f = 0; f < fields; ++f) {
        switch (f % 4) {
          case 0:  // the stem's own
            texts.push_back(QByteArray("own ") + QByteArray::number(from + s + round));
            break;
          case 1:  // always the same, but for one round
            texts.push_back(round == 2 ? QByteArray("other") : QByteArray("same"));
            break;
          case 2:  // alternating, empty every other stem
            texts.push_back(s % 2 ? QByteArray() : QByteArray("\xC3\xA9t\xC3\xA9"));
            break;
          default:  // in runs of three
            texts.push_back(QByteArray::number((from + s) / 3));
        }
      }
    }
    std::vector<QStringView> sv(stems.begin(), stems.end());
    std::vector<fw::Dictionary::Stored> values(texts.size());
    const QVariant number(42);
    for (size_t i = 0; i < texts.size(); ++i) {
      values[i].found = true;
      values[i].text = texts[i];
      if (set == 3 && i == 7) values[i].value = &number;
    }
    byStem.setStoredFields(sv.data(), count, fv.data(), fields, values.data());
    setKeyByKey(byKey, stems, suffixes, values.data());
    ++round;
  };
  fill(0, 30000, 0);
  fill(5, 40, 1);      // stems already there, suffixes new and old
  fill(29990, 30, 2);  // stems old and new, values other than the stem before's
  fill(40000, 20, 3);
  expectSame(byStem, byKey);
  expectTrackReadsMatchKeys(byStem);
  // Texts replaced and read, then most stems removed: the texts are squeezed.
  for (const char* k : {"s3.b", "s4.c", "s40002.a", "s40005"}) {
    byStem.setValue(k, "changed");
    byKey.setValue(k, "changed");
  }
  EXPECT_EQ(byStem.Value("s10.a"), byKey.Value("s10.a"));
  const QStringList all = {"", ".a", ".b", ".c", ".d", ".e", ".f"};
  std::vector<QStringView> av(all.begin(), all.end());
  QStringList gone;
  for (int s = 0; s < 30000; ++s) {
    if (s % 7 != 0) gone << QStringLiteral("s%1").arg(s);
  }
  std::vector<QStringView> gv(gone.begin(), gone.end());
  const int removed = byStem.removeFields(gv.data(), static_cast<int>(gv.size()), av.data(), 7);
  EXPECT_EQ(byKey.removeFields(gv.data(), static_cast<int>(gv.size()), av.data(), 7), removed);
  EXPECT_GT(removed, 100000);
  expectSame(byStem, byKey);
  const fw::Dictionary copy = byStem;
  expectSame(copy, byKey);
  fill(50000, 300, 0);  // into the squeezed texts
  fill(50100, 10, 1);
  expectSame(byStem, byKey);
}

// A text is shared with the same field of the stem before only when every byte is the
// same: texts of every length up to 40 bytes, each after one that differs from it in one
// byte only (at each place in turn) and before the same text again.
TEST(Dictionary, BatchesShareATextOnlyWhenEveryByteIsTheSame) {
  QStringList stems;
  std::vector<QByteArray> texts;
  for (int length = 0; length <= 40; ++length) {
    const QByteArray base(length, 'x');
    for (int at = 0; at < std::max(length, 1); ++at) {
      QByteArray changed = base;
      if (length > 0) changed[at] = 'y';
      for (const QByteArray& t : {base, changed, changed}) {
        stems << QStringLiteral("s%1").arg(stems.size());
        texts.push_back(t);
      }
    }
  }
  std::vector<QStringView> sv(stems.begin(), stems.end());
  std::vector<fw::Dictionary::Stored> values(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) values[i] = {true, nullptr, texts[i]};
  const QStringView suffix = u".t";
  fw::Dictionary d;
  for (size_t from = 0; from < sv.size(); from += 64) {  // in batches, as a read fills it
    const int n = static_cast<int>(std::min<size_t>(64, sv.size() - from));
    d.setStoredFields(sv.data() + from, n, &suffix, 1, values.data() + from);
  }
  ASSERT_EQ(d.Count(), static_cast<int>(stems.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(d.Value(stems[static_cast<qsizetype>(i)] + ".t").toString(),
              QString::fromUtf8(texts[i]))
        << i;
  }
}

// Moving stems: each moved stem's keys go together into the place of a moved stem's
// key, in their order; every other key keeps its place; lookups, removals and the
// scan of keys without a full stop then find every key where the order says.
TEST(Dictionary, MovingStemsTakesEachStemsKeysAlongAndLeavesTheRestInPlace) {
  fw::Dictionary d;
  QStringList keys;
  const auto add = [&](const QString& key) {
    d.setValue(key, key + "!");
    keys << key;
  };
  add("name");
  add("b.before");  // a stem's key ahead of the stem itself
  for (const char* stem : {"a", "b", "c", "d"}) {
    add(stem);
    for (int f = 0; f < (QString(stem) == "c" ? 70 : 3); ++f)
      add(QString("%1.f%2").arg(stem).arg(f));
  }
  add("orphan.x");  // no key "orphan"
  add("e");
  add("a.late");  // a key of a's added after the others
  add("path");
  // The model: the walk over the keys as the order describes it.
  const QStringList order = {"d", "x", "b", "d", "a"};  // x is no key, d is given twice
  const QStringList moving = {"d", "b", "a"};
  const auto stemOf = [](const QString& k) {
    return k.left(std::max<qsizetype>(0, k.lastIndexOf('.')));
  };
  QStringList expected;
  int next = 0;
  for (const QString& k : keys) {
    const bool dotted = k.contains('.');
    const QString stem = dotted ? stemOf(k) : k;
    if (!moving.contains(stem)) {
      expected << k;
    } else if (!dotted) {
      const QString to = moving[next++];
      for (const QString& j : keys) {
        if (j == to || (j.contains('.') && stemOf(j) == to)) expected << j;
      }
    }
  }
  std::vector<QStringView> stems(order.begin(), order.end());
  EXPECT_TRUE(d.moveStems(stems.data(), static_cast<int>(stems.size())));
  EXPECT_EQ(d.Keys(), expected);
  for (const QString& k : keys) EXPECT_EQ(d.Value(k).toString(), k + "!") << k.toStdString();
  std::vector<fw::Dictionary::KeyWithoutFullStop> plain(10);
  const int n = d.keysWithoutFullStop(0, d.Count(), plain.data(), 10);
  QStringList plainKeys;
  for (int i = 0; i < n; ++i) {
    plainKeys << plain[static_cast<size_t>(i)].key.toString();
    EXPECT_EQ(d.Key(plain[static_cast<size_t>(i)].index), plainKeys.back());
  }
  EXPECT_EQ(plainKeys, QStringList({"name", "d", "b", "c", "a", "e", "path"}));
  // The same order again changes nothing; the dictionary goes on working.
  EXPECT_FALSE(d.moveStems(stems.data(), static_cast<int>(stems.size())));
  d.Remove("b.f1");
  d.setValue("b.f9", 9);
  expected.removeAll("b.f1");
  expected << "b.f9";
  EXPECT_EQ(d.Keys(), expected);
  EXPECT_EQ(d.Value("c.f65").toString(), "c.f65!");
}

// A move taken in steps, its entries written aside a few at a time, leaves the dictionary
// as it was until the move, and then as one moveStems: stems whose keys lie apart, a stem
// with suffixes from 64 on, removed keys not yet squeezed out. A change between two steps
// has the rest of that move do nothing; a move begun again lands as one would.
TEST(Dictionary, AStemMoveInStepsLandsAsOneAndAChangeBetweenStepsStopsIt) {
  fw::Dictionary d;
  d.setValue("name", "list");
  for (int s = 0; s < 8; ++s) d.setValue(QString::number(s), s);
  for (int s = 0; s < 8; ++s) {
    for (int f = 0; f < (s == 5 ? 70 : 3); ++f) d.setValue(QString("%1.f%2").arg(s).arg(f), f);
  }
  d.setValue("2.late", "x");
  d.setValue("orphan.x", 1);
  d.Remove("4.f1");  // left for the move to squeeze out
  const QStringList order = {"7", "2", "nope", "5", "0", "3", "6", "1", "4"};
  const std::vector<QStringView> stems(order.begin(), order.end());
  const auto plainKeys = [](const fw::Dictionary& dic) {
    std::vector<fw::Dictionary::KeyWithoutFullStop> plain(20);
    const int n = dic.keysWithoutFullStop(0, dic.Count(), plain.data(), 20);
    QStringList keys;
    for (int i = 0; i < n; ++i) keys << plain[static_cast<size_t>(i)].key.toString();
    return keys;
  };
  const auto stepped = [&](fw::Dictionary& dic, const std::function<void(int)>& between) {
    fw::Dictionary::StemMove move;
    dic.findStems(move, stems.data(), 4);
    dic.findStems(move, stems.data() + 4, static_cast<int>(stems.size()) - 4);
    while (!dic.prepareStemMove(move, 4096)) {
    }
    const QStringList before = dic.Keys();
    int step = 0;
    while (!dic.placeFoundStems(move, 5)) {
      EXPECT_EQ(dic.Keys(), before);
      EXPECT_EQ(dic.Value("5.f66").toInt(), 66);
      between(step++);
      if (dic.stamp() != move.stamp()) {
        EXPECT_FALSE(dic.placeFoundStems(move, 5));
        return dic.moveFoundStems(move);
      }
    }
    EXPECT_GE(step, 4);
    return dic.moveFoundStems(move);
  };

  fw::Dictionary once = d;
  ASSERT_TRUE(once.moveStems(stems.data(), static_cast<int>(stems.size())));
  fw::Dictionary steps = d;
  EXPECT_TRUE(stepped(steps, [](int) {}));
  EXPECT_EQ(steps.Keys(), once.Keys());
  EXPECT_EQ(plainKeys(steps), plainKeys(once));
  EXPECT_EQ(plainKeys(steps), QStringList({"name", "7", "2", "5", "0", "3", "6", "1", "4"}));
  for (const QString& k : once.Keys()) EXPECT_EQ(steps.Value(k), once.Value(k)) << k.toStdString();

  // A value written between two steps, while the entries are laid out and while the keys
  // are pointed at them (the last steps): nothing moves, and the move begun again lands.
  int count = 0;
  fw::Dictionary counted = d;
  stepped(counted, [&](int) { ++count; });
  const QStringList before = d.Keys();
  for (const int at : {2, count - 2}) {
    EXPECT_FALSE(stepped(d, [&](int step) {
      if (step == at) d.setValue("3.f0", "changed");
    }));
    EXPECT_EQ(d.Keys(), before);
  }
  EXPECT_TRUE(stepped(d, [](int) {}));
  once.setValue("3.f0", "changed");
  EXPECT_EQ(d.Keys(), once.Keys());
  EXPECT_EQ(plainKeys(d), plainKeys(once));
  for (const QString& k : once.Keys()) EXPECT_EQ(d.Value(k), once.Value(k)) << k.toStdString();
  d.Remove("2.late");
  d.setValue("0.f9", 9);
  EXPECT_EQ(d.Value("0.f9").toInt(), 9);
  EXPECT_FALSE(d.HasKey("2.late"));
}

// A walk over the keys without a full stop, taken after tracks were removed and before
// anything squeezed their entries out, gives what a scan by index gives after the
// squeeze: the same keys and values in order, each stem's fields, and whether it has
// every required suffix (among the first 64 suffixes, which a stem's mask holds, and
// beyond them). The walk leaves the dictionary as it was.
TEST(Dictionary, AWalkStepsOverRemovedKeysAsAScanByIndexDoes) {
  const auto fill = [](fw::Dictionary& d) {
    d.setValue("name", "list");
    // Suffixes f0 … f69 numbered in that order: f66 lies beyond a mask's 64.
    for (int f = 0; f < 70; ++f) d.setValue(QStringLiteral("pad.f%1").arg(f), f);
    for (int t = 0; t < 300; ++t) {
      const QString id = QStringLiteral("t%1").arg(t);
      d.setValue(id, QStringLiteral("Title %1").arg(t));
      for (int f : {1, 2, 3, 66}) {
        if ((t % 7 == 3 && f == 2) || (f == 66 && t % 3 != 0)) continue;
        d.setValue(id + QStringLiteral(".f%1").arg(f), QStringLiteral("%1/%2").arg(t).arg(f));
      }
    }
    d.setValue("path", "/x");
  };
  // Removed as a cut removes them (noted, not marked), one by one, and a lone title.
  const auto remove = [](fw::Dictionary& d) {
    QStringList cut;
    for (int t = 0; t < 100; ++t) cut << QStringLiteral("t%1").arg(t * 2);
    const std::vector<QStringView> stems(cut.begin(), cut.end());
    const QStringList suffixes = {"", ".f1", ".f2", ".f3"};  // f66 stays where there is one
    const std::vector<QStringView> sv(suffixes.begin(), suffixes.end());
    fw::Dictionary::StemPlaces places;
    std::vector<fw::Dictionary::Stored> read(stems.size() * sv.size());
    d.peekFields(stems.data(), static_cast<int>(stems.size()), sv.data(), 4, read.data(), &places);
    d.removeFields(stems.data(), static_cast<int>(stems.size()), sv.data(), 4, &places);
    d.Remove("t151");
    d.Remove("t161.f1");
  };
  fw::Dictionary walked;
  fw::Dictionary scanned;
  for (fw::Dictionary* d : {&walked, &scanned}) {
    fill(*d);
    remove(*d);
  }
  const QStringList fieldNames = {".f1", ".f66", ".nosuch", "", ".a.b"};
  const std::vector<QStringView> fields(fieldNames.begin(), fieldNames.end());
  const std::vector<QStringList> requiredSets = {
      {".f1", ".f2", ".f3"}, {".f1", ".f66"}, {}, {".f1", ".nosuch"}};
  for (const QStringList& required : requiredSets) {
    SCOPED_TRACE(required.join(' ').toStdString());
    const std::vector<QStringView> rv(required.begin(), required.end());
    fw::Dictionary::KeyWalk walk(walked, fields.data(), 5, rv.data(), static_cast<int>(rv.size()));
    EXPECT_GE(walk.atMost(), scanned.countWithoutFullStop());
    std::vector<fw::Dictionary::KeyWithoutFullStop> got(80);
    std::vector<fw::Dictionary::Stored> values(80 * 5);
    bool complete[80];
    QStringList keys;
    for (int piece = 1;; piece = piece * 7 % 79 + 1) {
      const int n = walk.next(got.data(), piece, values.data(), complete);
      if (n == 0) break;
      ASSERT_LE(n, piece);
      for (int k = 0; k < n; ++k) {
        const QString key = got[static_cast<size_t>(k)].key.toString();
        keys << key;
        EXPECT_EQ(got[static_cast<size_t>(k)].index, -1);
        EXPECT_EQ(got[static_cast<size_t>(k)].value.toString(), scanned.Value(key).toString());
        bool all = true;
        for (const QString& r : required) all = all && scanned.HasKey(key + r);
        EXPECT_EQ(complete[k], all) << key.toStdString();
        for (int f = 0; f < 5; ++f) {
          const fw::Dictionary::Stored& v = values[static_cast<size_t>(k * 5 + f)];
          // A suffix that splits elsewhere names none of the stem's keys.
          const bool has = f != 4 && scanned.HasKey(key + fieldNames[f]);
          ASSERT_EQ(v.found, has) << key.toStdString() << fieldNames[f].toStdString();
          if (has) {
            EXPECT_EQ(v.toString(), scanned.Value(key + fieldNames[f]).toString());
          }
        }
      }
    }
    QStringList expected;
    std::vector<fw::Dictionary::KeyWithoutFullStop> plain(
        static_cast<size_t>(scanned.countWithoutFullStop()));
    const int n = scanned.keysWithoutFullStop(0, scanned.Count(), plain.data(),
                                              static_cast<int>(plain.size()));
    for (int i = 0; i < n; ++i) expected << plain[static_cast<size_t>(i)].key.toString();
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(keys.contains("t0"));
    EXPECT_FALSE(keys.contains("t151"));
    EXPECT_TRUE(keys.contains("t161"));
  }
  // A walk from an index squeezes the removed keys out first and gives, from the first key
  // without a full stop at that index on, what keysWithoutFullStop and peekFieldsAt give:
  // each key's index, text, value and fields.
  std::vector<fw::Dictionary::KeyWithoutFullStop> plain(
      static_cast<size_t>(scanned.countWithoutFullStop()));
  const int plainCount =
      scanned.keysWithoutFullStop(0, scanned.Count(), plain.data(), static_cast<int>(plain.size()));
  ASSERT_GT(plainCount, 10);
  const int fromAt[] = {
      0, 1, plain[5].index, plain[5].index + 1, plain[plainCount - 1].index, scanned.Count()};
  for (const int from : fromAt) {
    SCOPED_TRACE(from);
    fw::Dictionary::KeyWalk walk(walked, from, fields.data(), 5);
    std::vector<fw::Dictionary::KeyWithoutFullStop> got(80);
    std::vector<fw::Dictionary::Stored> values(80 * 5);
    int k = 0;
    while (k < plainCount && plain[static_cast<size_t>(k)].index < from) ++k;
    for (int piece = 1;; piece = piece * 7 % 79 + 1) {
      const int n = walk.next(got.data(), piece, values.data(), nullptr);
      if (n == 0) break;
      for (int i = 0; i < n; ++i, ++k) {
        ASSERT_LT(k, plainCount);
        const fw::Dictionary::KeyWithoutFullStop& want = plain[static_cast<size_t>(k)];
        const fw::Dictionary::KeyWithoutFullStop& have = got[static_cast<size_t>(i)];
        ASSERT_EQ(have.index, want.index);
        EXPECT_EQ(have.key, want.key);
        EXPECT_EQ(have.value.toString(), want.value.toString());
        fw::Dictionary::Stored expected[5];
        scanned.peekFieldsAt(&want.index, 1, fields.data(), 5, expected);
        for (int f = 0; f < 5; ++f) {
          const fw::Dictionary::Stored& v = values[static_cast<size_t>(i * 5 + f)];
          ASSERT_EQ(v.found, expected[f].found) << want.key.toString().toStdString() << f;
          EXPECT_EQ(v.toString(), expected[f].toString());
        }
      }
    }
    EXPECT_EQ(k, plainCount);
  }
  EXPECT_EQ(walked.Count(), scanned.Count());
  EXPECT_EQ(walked.Keys(), scanned.Keys());
  expectTrackReadsMatchKeys(walked);
}

// The dead entries squeezed out after the stems were moved into a new order (the entries
// then lie in an order the groups do not follow) and removed in runs (a cut's, noted), one
// by one and with a suffix beyond a mask's 64: every key left finds its own value, by key,
// by index and among the keys without a full stop, as a dictionary built afresh in that
// order holds them.
TEST(Dictionary, SqueezingOutRemovedKeysAfterAReorderKeepsEveryOtherKeyAtItsValue) {
  fw::Dictionary d;
  d.setValue("name", "list");
  for (int f = 0; f < 70; ++f) d.setValue(QStringLiteral("pad.f%1").arg(f), f);
  QStringList stems;
  for (int t = 0; t < 400; ++t) {
    const QString id = QStringLiteral("t%1").arg(t);
    stems << id;
    d.setValue(id, QStringLiteral("Title %1").arg(t));
    for (int f : {1, 2, 66}) {
      if (f == 66 && t % 5 != 0) continue;
      d.setValue(id + QStringLiteral(".f%1").arg(f), QStringLiteral("%1/%2").arg(t).arg(f));
    }
  }
  // Every third stem to the front, in reverse: the entries' order is no longer the groups'.
  QStringList moved;
  for (int t = 399; t >= 0; t -= 3) moved << stems[t];
  const std::vector<QStringView> mv(moved.begin(), moved.end());
  ASSERT_TRUE(d.moveStems(mv.data(), static_cast<int>(mv.size())));
  const QStringList beforeKeys = d.Keys();
  // Tracks removed whole as a cut removes them, then a field and a title alone.
  QStringList cut;
  for (int t = 10; t < 400; t += 9) cut << QStringLiteral("t%1").arg(t);
  const std::vector<QStringView> cv(cut.begin(), cut.end());
  const QStringList suffixes = {"", ".f1", ".f2", ".f66"};
  const std::vector<QStringView> sv(suffixes.begin(), suffixes.end());
  EXPECT_GT(d.removeFields(cv.data(), static_cast<int>(cv.size()), sv.data(), 4), 0);
  d.Remove("t3.f1");
  d.Remove("t200");
  d.Remove("t5.f66");
  QStringList expected;
  for (const QString& key : beforeKeys) {
    const QString stem = key.section('.', 0, 0);
    if (cut.contains(stem) || key == "t3.f1" || key == "t200" || key == "t5.f66") continue;
    expected << key;
  }
  ASSERT_EQ(d.Keys(), expected);  // squeezes the removed entries out
  fw::Dictionary fresh;
  for (const QString& key : expected) fresh.setValue(key, d.Value(key));
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d.Value(expected[i]).toString(), fresh.Value(expected[i]).toString())
        << expected[i].toStdString();
    EXPECT_EQ(d.keyView(i), expected[i]);
  }
  std::vector<fw::Dictionary::KeyWithoutFullStop> plain(1000);
  const int count = d.keysWithoutFullStop(0, d.Count(), plain.data(), 1000);
  ASSERT_EQ(count, d.countWithoutFullStop());
  QStringList plainKeys;
  for (const QString& key : expected) {
    if (!key.contains('.')) plainKeys << key;
  }
  ASSERT_EQ(count, plainKeys.size());
  for (int k = 0; k < count; ++k) {
    const fw::Dictionary::KeyWithoutFullStop& p = plain[static_cast<size_t>(k)];
    EXPECT_EQ(p.key, plainKeys[k]);
    EXPECT_EQ(d.keyView(p.index), plainKeys[k]);
    EXPECT_EQ(p.value.toString(), d.Value(plainKeys[k]).toString());
  }
  // Fields reached from a stem's entry, the one beyond 64 among them.
  const QStringList asked = {".f1", ".f66"};
  const std::vector<QStringView> av(asked.begin(), asked.end());
  std::vector<int> at;
  for (int k = 0; k < count; ++k) at.push_back(plain[static_cast<size_t>(k)].index);
  std::vector<fw::Dictionary::Stored> fields(at.size() * 2);
  d.peekFieldsAt(at.data(), count, av.data(), 2, fields.data());
  for (int k = 0; k < count; ++k) {
    for (int f = 0; f < 2; ++f) {
      const QString key = plainKeys[k] + asked[f];
      const fw::Dictionary::Stored& v = fields[static_cast<size_t>(k * 2 + f)];
      ASSERT_EQ(v.found, fresh.HasKey(key)) << key.toStdString();
      if (v.found) {
        EXPECT_EQ(v.toString(), fresh.Value(key).toString());
      }
    }
  }
}

// peekFields without places only reads: several threads peeking at once (tracks' fields as
// texts, values and empty texts, keys that split elsewhere, stems and suffixes missing)
// read what one thread reads. Runs under ThreadSanitizer too.
TEST(Dictionary, PeekingFromSeveralThreadsAtOnceReadsWhatOneThreadReads) {
  fw::Dictionary d;
  QStringList stems;
  for (int t = 0; t < 2000; ++t) {
    stems << QStringLiteral("t%1").arg(t);
    d.setValue(stems.back(), QStringLiteral("Title %1").arg(t % 97));
    d.setValue(stems.back() + ".tempo", t);  // a number stays a number
    if (t % 5 == 0) d.setValue(stems.back() + ".path", QString(""));
  }
  d.setValue("a.b", "split");
  d.setValue("a.b.tempo", "split tempo");
  stems << "absent"
        << "a.b";
  const QStringList fieldNames = {"", ".tempo", ".path", ".missing", ".x.y"};
  const std::vector<QStringView> sv(stems.begin(), stems.end());
  const std::vector<QStringView> fv(fieldNames.begin(), fieldNames.end());
  const int count = static_cast<int>(sv.size());
  const int fields = static_cast<int>(fv.size());
  const auto peek = [&] {
    std::vector<fw::Dictionary::Stored> out(static_cast<size_t>(count * fields));
    d.peekFields(sv.data(), count, fv.data(), fields, out.data());
    QStringList texts;
    for (const fw::Dictionary::Stored& s : out) {
      texts << (s.found ? QStringLiteral("+") + s.toString() : QStringLiteral("-"));
    }
    return texts;
  };
  const QStringList once = peek();
  EXPECT_EQ(once[static_cast<qsizetype>(fields) * 3 + 1], "+3");
  EXPECT_EQ(once[static_cast<qsizetype>(fields) * (count - 1) + 1], "+split tempo");
  std::vector<QStringList> got(4);
  std::vector<std::thread> threads;
  for (QStringList& g : got) threads.emplace_back([&] { g = peek(); });
  for (std::thread& t : threads) t.join();
  for (const QStringList& g : got) EXPECT_EQ(g, once);
}
