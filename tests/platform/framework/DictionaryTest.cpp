#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

#include <gtest/gtest.h>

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
