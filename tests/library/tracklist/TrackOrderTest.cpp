#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "library/playlistKeys.h"
#include "library/trackOrder.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <functional>
#include <vector>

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

// A long list's order is taken in steps, each looking up the next rows: between two steps
// the rows or the dictionary may change, and the order taken at the end is that of the
// rows as they are then, as one resequence of them gives it.
TEST(TrackOrder, TheRowsOrderTakenInStepsIsThatOfTheRowsAtTheEnd) {
  constexpr int kTracks = 2100;  // more rows than a step looks up
  fw::Dictionary tracks = playlist({});
  for (int i = 0; i < kTracks; ++i) {
    addTrack(tracks, {QString::number(i), "Song " + QString::number(i)});
  }
  const struct {
    const char* meanwhile;
    std::function<void(fw::Dictionary&, fw::ListBox&)> act;
  } cases[] = {
      {"nothing", [](fw::Dictionary&, fw::ListBox&) {}},
      {"a row removed", [](fw::Dictionary&, fw::ListBox& l) { l.RemoveRow(10); }},
      {"rows moved", [](fw::Dictionary&, fw::ListBox& l) { l.MoveRow(0, kTracks - 1); }},
      {"a value written", [](fw::Dictionary& d, fw::ListBox&) { d.setValue(QString("3"), "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    fw::Window host;
    fw::ListBox list(host, 2);
    fw::Dictionary dic = tracks;
    std::vector<fw::ListBox::Row> rows;
    for (int i = 0; i < kTracks; ++i) {
      fw::ListBox::Row& r = rows.emplace_back();
      r.tags.emplace_back(QString::number(i * 1009 % kTracks));  // the rows shuffled
    }
    list.AddRows(std::move(rows));
    trackOrder::Resequence steps;
    ASSERT_FALSE(steps.step(dic, list, 0));  // the first rows only
    c.act(dic, list);
    int taken = 1;
    while (!steps.step(dic, list, 0)) ASSERT_LT(++taken, 100);
    EXPECT_GT(taken, 1);
    QStringList ids;
    for (int r = 0; r < list.RowCount(); ++r) ids << list.CellTag(r, 0).toString();
    fw::Dictionary once = tracks;
    EXPECT_TRUE(trackOrder::resequence(once, {ids.begin(), ids.end()}));
    EXPECT_EQ(trackIds(dic), trackIds(once));
    EXPECT_EQ(dic.Count(), once.Count());
  }
}

// Rows that give the dictionary no track to move (none at all, or none of its ids), the
// dictionary written between the first steps (once its rows have all been looked up too):
// the order ends within a few steps, as it was.
TEST(TrackOrder, AnOrderThatFindsNoTrackEndsAlsoWhenTheDictionaryChanges) {
  constexpr int kRows = 2100;  // more rows than a step looks up
  const fw::Dictionary tracks = playlist({{"1", "One"}, {"2", "Two"}});
  for (const int rows : {0, kRows}) {
    SCOPED_TRACE(rows);
    fw::Window host;
    fw::ListBox list(host, 2);
    std::vector<fw::ListBox::Row> added;
    for (int i = 0; i < rows; ++i) {
      added.emplace_back().tags.emplace_back(QString("x%1").arg(i));  // no track of it
    }
    list.AddRows(std::move(added));
    fw::Dictionary dic = tracks;
    trackOrder::Resequence steps;
    int taken = 0;
    bool ended = false;
    while (!ended && taken < 100) {
      ended = steps.step(dic, list, 0);
      ++taken;
      if (taken <= 3) dic.setValue(QString("1"), QString("One %1").arg(taken));  // meanwhile
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(trackIds(dic), QStringList({"1", "2"}));
  }
}
