#include "platform/framework/ListBox.h"
#include "platform/framework/SortKeys.h"

#include <gtest/gtest.h>
#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The order the collator itself gives: by its sort keys (its compare() puts an empty text
// before one of ignorable characters alone, which its keys hold equal), equal texts by their
// place.
std::vector<uint32_t> collatorOrder(const QCollator& collator, const QStringList& texts,
                                    bool ascending) {
  std::vector<QCollatorSortKey> keys;
  for (const QString& t : texts) keys.push_back(collator.sortKey(t));
  std::vector<uint32_t> order(static_cast<size_t>(texts.size()));
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return ascending ? c < 0 : c > 0;
  });
  return order;
}

std::vector<uint32_t> keysOrder(const QCollator& collator, const QStringList& texts,
                                bool ascending) {
  fw::SortKeys keys(collator);
  keys.reserve(static_cast<size_t>(texts.size()));
  for (const QString& t : texts) keys.add(t);
  EXPECT_EQ(keys.size(), static_cast<size_t>(texts.size()));
  return keys.order(ascending);
}

[[maybe_unused]] QStringList textsOf(const QStringList& texts, const std::vector<uint32_t>& order) {
  QStringList out;
  for (uint32_t i : order) out << texts[static_cast<qsizetype>(i)];
  return out;
}

QCollator collatorFor(const char* locale, Qt::CaseSensitivity cs, bool numeric,
                      bool ignorePunctuation) {
  QCollator c{QLocale(QString::fromLatin1(locale))};
  c.setCaseSensitivity(cs);
  c.setNumericMode(numeric);
  c.setIgnorePunctuation(ignorePunctuation);
  return c;
}

// Titles as a playlist holds them: letter case, accents, numbers, punctuation, other
// scripts, empty (and null) and repeated texts (equal ones apart from case, too), and
// signs that stand for whole words (whose keys are many times longer than their text).
const QStringList kTitles =
    QStringLiteral(
        "Take 10|take 9|Take 9|Take 09|Take 2|Track 2|Track 10|Track 1|track 1||Étude|Etude|"
        "étude|Scale|scale drill|Ángel|angel|Zebra|Øresund|Ärger|Arger|Zürich|Москва|москва|Ёлка|"
        "東京|日本|ひらがな|カタカナ|Ωμέγα|Άλφα|co-op|coop|co op|  spaced|A.B.|AB|ß|ss|Straße|"
        "Strasse|🎸 riff|1|01|1.5|1,000|100|2|Take 10||Étude|x|X|Song 123456789012|"
        "Song 123456789011|\u200b|-|㍿ Records|ﷺﷺ b|ﷺﷺ a")
        .split(u'|')
    << QString();

// The texts with a long beginning in common, so that most keys tie on more than their
// first bytes and many tie past them.
QStringList withCommonBeginning(const QStringList& texts) {
  QStringList out;
  for (const QString& t : texts) out << QStringLiteral("Symphony Orchestra of the Radio - ") + t;
  return out;
}

// Many short texts of a few letters and marks that collate alike or close: long runs of
// equal keys and of keys equal up to their last bytes.
QStringList nearTexts() {
  // With two combining marks, which a text may hold in either order (the same text).
  const QStringList letters = {"a", "A", "á", "b", "1",      "2",      "0",
                               " ", "-", "ß", "é", "\u0302", "\u0323", "E"};
  std::mt19937 random(7);
  QStringList out;
  for (int i = 0; i < 3000; ++i) {
    QString t;
    const int length = static_cast<int>(random() % 14);
    for (int k = 0; k < length; ++k)
      t += letters[static_cast<qsizetype>(random() % letters.size())];
    out << t;
  }
  return out;
}

// The keys order texts exactly as the collator compares them, in both directions, equal
// texts in the order they came: for the list's own collator and for other locales and
// settings (each of which changes the order of some of these texts).
TEST(SortKeys, OrderTextsAsTheCollatorDoesAndKeepEqualTextsInPlace) {
  const struct {
    const char* name;
    QCollator collator;
  } collators[] = {
      {"list", fw::ListBox::sortCollator()},
      {"de", collatorFor("de_DE", Qt::CaseInsensitive, true, false)},
      {"sv", collatorFor("sv_SE", Qt::CaseInsensitive, true, false)},
      {"ja", collatorFor("ja_JP", Qt::CaseInsensitive, true, false)},
      {"case", collatorFor("en_US", Qt::CaseSensitive, true, false)},
      {"digits", collatorFor("en_US", Qt::CaseInsensitive, false, false)},
      {"punctuation", collatorFor("fr_FR", Qt::CaseInsensitive, true, true)},
  };
  const struct {
    const char* name;
    QStringList texts;
  } sets[] = {
      {"titles", kTitles},   {"common beginning", withCommonBeginning(kTitles)},
      {"near", nearTexts()}, {"all equal", {"Same", "same", "SAME", "Same"}},
      {"one", {"Solo"}},     {"two empty", {"", ""}},
  };
  for (const auto& c : collators) {
    for (const auto& s : sets) {
      for (bool ascending : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << s.name << ", " << ascending);
        const std::vector<uint32_t> expected = collatorOrder(c.collator, s.texts, ascending);
        const std::vector<uint32_t> got = keysOrder(c.collator, s.texts, ascending);
        ASSERT_EQ(got.size(), expected.size());
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
        if (differ.first != got.end()) {
          const auto at = differ.first - got.begin();
          ADD_FAILURE() << "at " << at << ": \"" << qPrintable(s.texts[*differ.first]) << "\" (#"
                        << *differ.first << ") where the collator has \""
                        << qPrintable(s.texts[*differ.second]) << "\" (#" << *differ.second << ")";
        }
      }
    }
  }
  // Nothing to order.
  EXPECT_TRUE(keysOrder(fw::ListBox::sortCollator(), {}, true).empty());
  // Keys of long texts, a megabyte and more of them: their block grows while they are made.
  QStringList longTexts;
  for (const QString& t : nearTexts()) {
    for (int k = 0; k < 6; ++k) longTexts << t + t + QStringLiteral(" Movement %1 ").arg(k) + t;
  }
  for (bool ascending : {true, false}) {
    const QCollator list = fw::ListBox::sortCollator();
    EXPECT_EQ(keysOrder(list, longTexts, ascending), collatorOrder(list, longTexts, ascending));
  }
}

// What the list's collator promises its users, spelled out.
TEST(SortKeys, TheListOrdersNumbersByValueAndLettersBesideTheirAccentedAndOtherCase) {
  const QStringList texts = {"Take 10", "zebra Run", "Take 9", "étude nº 12", "Étude nº 3",
                             "Ángel",   "Scale",     "Apple",  "Москва",      ""};
  EXPECT_EQ(textsOf(texts, keysOrder(fw::ListBox::sortCollator(), texts, true)),
            (QStringList{"", "Ángel", "Apple", "Étude nº 3", "étude nº 12", "Scale", "Take 9",
                         "Take 10", "zebra Run", "Москва"}));
}

}  // namespace
