#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "library/playlistKeys.h"
#include "library/trackOrder.h"

namespace {
QStringList trackIds(const fw::Dictionary& dic) {
  QStringList ids;
  for (const QString& k : dic.Keys()) {
    if (general::isTrackKey(k)) ids << k;
  }
  return ids;
}
}  // namespace

TEST(TrackOrder, RowsOrderBecomesTheDictionaryOrder) {
  struct Case {
    const char* what;
    QStringList rows;
    QStringList after;
    bool changed;
  };
  const Case cases[] = {
      {"whole list reordered", {"3", "1", "4", "2"}, {"3", "1", "4", "2"}, true},
      {"same order", {"1", "2", "3", "4"}, {"1", "2", "3", "4"}, false},
      // A search shows 2 and 4: they swap places, 1 and 3 keep theirs.
      {"search rows", {"4", "2"}, {"1", "4", "3", "2"}, true},
      {"unknown and repeated ids", {"x", "2", "name", "1", "2"}, {"2", "1", "3", "4"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::Dictionary dic = playlist({{"1", "One"}, {"2", "Two"}, {"3", "Three"}, {"4", "Four"}});
    dic.setValue(QString("2.artist"), 7);  // a number value keeps its type
    const int count = dic.Count();
    EXPECT_EQ(trackOrder::resequence(dic, {c.rows.begin(), c.rows.end()}), c.changed);
    EXPECT_EQ(trackIds(dic), c.after);
    EXPECT_EQ(dic.Count(), count);
    EXPECT_EQ(dic.Keys().mid(0, 3), QStringList({"name", "id", "columns"}));
    EXPECT_EQ(dic.Value(QString("2")).toString(), "Two");
    EXPECT_EQ(dic.Value(QString("2.artist")).typeId(), QMetaType::Int);
    EXPECT_EQ(dic.Value(QString("4.path")).toString(), "4.mp3");
    // Each track's fields follow it.
    const int at = static_cast<int>(dic.Keys().indexOf(c.after[0]));
    EXPECT_EQ(dic.Key(at + 1), c.after[0] + ".artist");
  }
}
