/*
 * Exercises small helper functions on keys, equaliser strings and file names as plain calls,
 * without a fixture, a window or a library folder. Most tests walk a table of inputs and expected
 * results, so a new edge case is a new row, and the failing row's input is printed where the check
 * streams it. The one unpredictable function, the key generator, is sampled repeatedly and held to
 * a pattern instead. The last test also walks the program's own field table, so a field added
 * there is checked without touching the test.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include "app/trackFields.h"
#include "library/playlistKeys.h"

TEST(PlaylistKeys, RandomKeyIsDateDigitsAndAnUnpaddedNumber) {
  const QString before = QDateTime::currentDateTime().toString("yyyyMMddhhmmss");
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString k = general::getRandomKey();
    // The date takes 14 digits and the number after it one to five, hence 15 to 19 in all.
    ASSERT_TRUE(QRegularExpression("^\\d{15,19}$").match(k).hasMatch()) << k.toStdString();
    // No leading zero in the random part unless it is the single digit 0.
    const QString tail = k.mid(14);
    EXPECT_TRUE(tail == "0" || !tail.startsWith('0')) << k.toStdString();
    // Equal-length digit strings sort as their times do, so a plain string comparison shows that
    // the date part is not earlier than the loop's start.
    EXPECT_GE(k.left(14), before);
    EXPECT_TRUE(general::isTrackKey(k));
    seen.insert(k);
  }
  EXPECT_GT(seen.size(), 150);  // calls within one second differ
}

// The cases fix two rules: a full stop anywhere rules a key out, and the reserved words are
// matched by case, so "name" is refused while "Name" passes.
TEST(PlaylistKeys, TrackKeyTest) {
  const struct {
    const char* key;
    bool track;
  } cases[] = {{"2024010112000042", true},
               {"name", false},
               {"id", false},
               {"columns", false},
               {"path", false},
               {"2024.bass", false},
               {"Name", true},
               {"x.y", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(general::isTrackKey(c.key), c.track) << c.key;
  }
}

// A single number n gives 24n for three bands, then two whole steps towards 1200. For 2.1 that is
// 50, a step of (1200 - 50) / 3 = 383, then 433 and 816; treble is the same list reversed. Text
// without a leading number counts as 0, and a huge value stops at 1000000000. Five values pass
// unchanged in both directions, while two give zeros.
TEST(PlaylistKeys, BassAndTrebleConversion) {
  const struct {
    const char* in;
    const char* bass;
    const char* treble;
  } cases[] = {
      {"50", "1200,1200,1200,1200,1200", "1200,1200,1200,1200,1200"},
      {"100", "2400,2400,2400,2000,1600", "1600,2000,2400,2400,2400"},
      {"75", "1800,1800,1800,1600,1400", "1400,1600,1800,1800,1800"},
      {"0", "0,0,0,400,800", "800,400,0,0,0"},
      {"2.1", "50,50,50,433,816", "816,433,50,50,50"},
      {"-10", "-240,-240,-240,240,720", "720,240,-240,-240,-240"},
      {"1,2", "0,0,0,0,0", "0,0,0,0,0"},
      {"1,2,3,4,5", "1,2,3,4,5", "1,2,3,4,5"},
      {"", "0,0,0,400,800", "800,400,0,0,0"},
      {"abc", "0,0,0,400,800", "800,400,0,0,0"},
      {" 75 dB", "1800,1800,1800,1600,1400", "1400,1600,1800,1800,1800"},  // the leading number
      {"1e300", "1000000000,1000000000,1000000000,666667067,333334134",
       "333334134,666667067,1000000000,1000000000,1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(general::convertBassToEQ(c.in), c.bass) << c.in;
    EXPECT_EQ(general::convertTrebleToEQ(c.in), c.treble) << c.in;
  }
}

// The dot names are refused as whole names, so "..a" is still a plain name; a slash or a backslash
// anywhere refuses it.
TEST(PlaylistKeys, PlainFileNames) {
  for (const char* ok : {"a.mp3", "2024.m4a", "..a", "a b"}) {
    EXPECT_TRUE(playlistKeys::isPlainFileName(ok)) << ok;
  }
  for (const char* bad : {"", ".", "..", "../a.mp3", "/etc/passwd", "Media/a.mp3", "a\\b"}) {
    EXPECT_FALSE(playlistKeys::isPlainFileName(bad)) << bad;
  }
}

// Every field's key is the identifier, a full stop and the attribute the
// document stores it under; the loops' fields come in threes.
TEST(PlaylistKeys, TrackEntryKeysNameTheStoredAttribute) {
  using trackFields::Field;
  using trackFields::LoopPart;
  // Loops are counted from 0 in the code and from 1 in the stored attribute: loopField(2, in)
  // becomes "loop3in".
  const struct {
    Field field;
    const char* key;
  } cases[] = {{Field::tempo, "42.tempo"},
               {Field::path, "42.path"},
               {Field::markerlocs, "42.markerlocs"},
               {trackFields::loopField(0, LoopPart::name), "42.loop1name"},
               {trackFields::loopField(2, LoopPart::in), "42.loop3in"},
               {trackFields::loopField(4, LoopPart::out), "42.loop5out"}};
  for (const auto& c : cases) {
    EXPECT_EQ(trackFields::trackKey("42", c.field), c.key);
  }
  for (const trackFields::FieldSpec& f : trackFields::kFields) {
    EXPECT_EQ(trackFields::keySuffix(f.field), QString(".") + f.attribute);
  }
}
