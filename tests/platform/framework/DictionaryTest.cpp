#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(Dictionary, MatchesAnOrderedModelThroughGrowthRemovalsAndBatches) {
  // Random inserts, replacements and removals (deterministic), with a reserve
  // part-way and batches (of inserts and of removals) mixed in, checked against a plain ordered
  // model.
  fw::Dictionary d;
  std::vector<std::pair<QString, int>> model;
  auto modelFind = [&](const QString& k) {
    return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == k; });
  };
  uint32_t x = 12345;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int step = 0; step < 40000; ++step) {
    if (step == 5000) d.reserve(20000);
    const QString key = QStringLiteral("k%1").arg(next() % 6000);
    const uint32_t op = next() % 10;
    if (op < 6) {
      d.setValue(key, step);
      auto it = modelFind(key);
      if (it == model.end())
        model.emplace_back(key, step);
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
          model.emplace_back(keys[i], step + i);
        else
          it->second = step + i;
      }
    }
  }
  ASSERT_EQ(d.Count(), static_cast<int>(model.size()));
  const fw::Dictionary early = d;  // copied before any text value was read
  QStringList order;
  for (const auto& e : model) order << e.first;
  EXPECT_EQ(d.Keys(), order);
  std::vector<QStringView> views;
  for (const auto& e : model) views.push_back(e.first);
  views.push_back(u"missing");
  std::vector<const QVariant*> found(views.size());
  d.findMany(views.data(), static_cast<int>(views.size()), found.data());
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_TRUE(found[i]) << model[i].first.toStdString();
    EXPECT_EQ(found[i]->toInt(), model[i].second);
    EXPECT_EQ(d.keyView(static_cast<int>(i)), model[i].first);
  }
  EXPECT_EQ(found.back(), nullptr);
  for (const auto& e : model) EXPECT_EQ(early.Value(e.first).toInt(), e.second);
  const fw::Dictionary copy = d;  // a copy owns its own key texts
  d.RemoveAll();
  EXPECT_EQ(copy.Keys(), order);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.HasKey(order.value(0)));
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
// no value made of it, HasKey included), a value made or set is given as the value, and
// either reads as Value does; a missing key is not found.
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
  EXPECT_TRUE(got[2].found && !got[2].value);
  EXPECT_TRUE(got[3].found && got[3].value);
  EXPECT_FALSE(got[4].found);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].toString(), d.Value(asked[i]).toString()) << i;
    EXPECT_EQ(got[i].toString().isNull(), d.Value(asked[i]).toString().isNull()) << i;
  }
  // Once read, a text is a value: peeking gives the value.
  d.peekMany(asked, 1, got);
  ASSERT_TRUE(got[0].value);
  EXPECT_EQ(got[0].value->toString(), "x");
}
