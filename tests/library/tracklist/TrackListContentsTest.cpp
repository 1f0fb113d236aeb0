#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "app/timecode.h"
#include "library/trackListContents.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Picture.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/Window.h"

#include <QHeaderView>
#include <QTableView>

namespace tlc = trackListContents;

TEST(TrackListContents, TotalTimeLabel) {
  struct Case {
    int tracks;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "0 tracks, 00:00:00 total time"},
      {1, 205.12, "1 track, 00:03:25 total time"},
      {2, 5.2, "2 tracks, 00:00:05 total time"},
      {2, 5.9, "2 tracks, 00:00:05 total time"},  // the fraction is dropped
      {3, 3600 * 99 + 3599.9, "3 tracks, 99:59:59 total time"},
      {3, 3600 * 101 + 61, "3 tracks, 101:01:01 total time"},  // every digit of the hours
      {200000, 66000000.5, "200000 tracks, 18333:20:00 total time"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tlc::totalTimeText(c.tracks, c.seconds), c.text) << c.tracks << " " << c.seconds;
  }
}

TEST(TrackListContents, RowsFollowTheDictionaryAndSkipPlaylistAndFieldKeys) {
  fw::Dictionary dic = playlist({{"20", "B", "Art", "Alb", "00:00:02.600"},
                                 {"10", "", "Art", "Alb", "00:00:02.600"},
                                 {"30", "C", "Art", "Alb", "00:01:00.000"}});
  dic.setValue(QString("path"), QString("somewhere"));
  dic.setValue(QString("30.volume"), 50);  // a number written back by the transport
  const tlc::Contents c = tlc::build(dic);
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(c.rows[0].tags[0].toString(), "20");
  EXPECT_EQ(c.rows[1].cells[1], "");  // an empty title still makes a row
  EXPECT_EQ(c.rows[2].tags[0].toString(), "30");
  EXPECT_EQ(c.rows[2].tags[1].toString(), "30.mp3");
  EXPECT_EQ(c.rows[0].cells[6], "50%");
  EXPECT_EQ(c.rows[2].cells[6], "50");
  EXPECT_DOUBLE_EQ(c.totalSeconds, 65.2);
  EXPECT_TRUE(c.problems.isEmpty());
}

TEST(TrackListContents, ADamagedEntryIsRepairedAndReportedNeverDropped) {
  fw::Dictionary dic = playlist({{"1", "One"}, {"2", "Two"}, {"3", "Three", "A", "B", "3:25"}});
  dic.Remove(QString("2.artist"));
  dic.Remove(QString("2.time"));
  dic.Remove(QString("2.bass"));
  const tlc::Contents c = tlc::build(dic);
  ASSERT_EQ(c.rows.size(), 3u);  // the save writes every row: no track may go missing
  EXPECT_EQ(c.rows[1].cells[3], "");
  EXPECT_EQ(c.rows[1].cells[2], "00:00:00.000");
  // The dictionary now has the fields the save needs.
  EXPECT_EQ(dic.Value(QString("2.bass")).toString(), "1200,1200,1200,1200,1200");
  // The repaired and the malformed lengths count nothing; the others count.
  EXPECT_DOUBLE_EQ(c.totalSeconds, 205.12);
  ASSERT_EQ(c.problems.size(), 2);
  EXPECT_TRUE(c.problems[0].contains("Track 2 lacked artist,time,bass"));
  EXPECT_TRUE(c.problems[1].contains("Track 3 has no readable length"));
}

TEST(TrackListContents, ResultRowsSkipGoneAndUntitledTracks) {
  fw::Dictionary dic = playlist({{"1", "One"}, {"2", ""}, {"3", "Three"}});
  dic.Remove(QString("3.album"));
  QStringList problems;
  const auto rows = tlc::rowsFor(dic, {"3", "2", "gone", "name", "1"}, &problems);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].tags[0].toString(), "3");
  EXPECT_EQ(rows[0].cells[4], "");
  EXPECT_EQ(rows[1].tags[0].toString(), "1");
  EXPECT_EQ(rows[1].cells, tlc::build(dic).rows[0].cells);  // the same row as the rebuild's
  EXPECT_EQ(problems.size(), 1);
}

TEST(TrackListContents, ListTotalsAndLookups) {
  fw::Window host;
  fw::ListBox list(host, 11);
  fw::Dictionary dic =
      playlist({{"1", "One", "A", "B", "00:00:02.600"}, {"2", "Two", "A", "B", "00:00:02.600"}});
  auto rows = tlc::build(dic).rows;
  rows.push_back(rows[0]);  // the same identifier twice
  list.AddRows(std::move(rows));
  const ListBoxTracks tracks(list);
  EXPECT_DOUBLE_EQ(tlc::totalSecondsOf(tracks), 5.2 + 2.6);
  EXPECT_EQ(tracks.rowOfTrack("1"), 0);
  EXPECT_EQ(tracks.rowOfTrack("2"), 1);
  EXPECT_EQ(tracks.rowOfTrack("9"), -1);
  EXPECT_EQ(list.CellTagTexts(0), std::vector<QStringView>({u"1", u"2", u"1"}));
  list.DeleteAllRows();
  EXPECT_EQ(tracks.rowOfTrack("1"), -1);
}

TEST(TrackListContents, LengthsReadExactlyAsTheTimecodeReaderReadsThem) {
  // The usual form is read straight from its digits: to the same double.
  QStringList times;
  for (int ms = 0; ms < 1000; ms += 7) {
    times << QString("01:59:%1.%2").arg(ms % 60, 2, 10, QChar('0')).arg(ms, 3, 10, QChar('0'));
  }
  times << "00:00:00.000"
        << "99:59:59.999"
        << "1:02:03"
        << "00:03:10.5"
        << "00:0a:10.500"
        << "00:03:10,500"
        << "00:03"
        << ""
        << "x";
  for (const QString& t : times) {
    bool ok = false;
    const double got = tlc::lengthSeconds(t, &ok);
    try {
      EXPECT_EQ(got, general::timeToSeconds(t)) << qPrintable(t);
      EXPECT_TRUE(ok) << qPrintable(t);
    } catch (const fw::RuntimeException&) {
      EXPECT_FALSE(ok) << qPrintable(t);
    }
  }
}

// The list fills with pending rows that are made as build makes them, when shown or asked for.
TEST(TrackListContents, PendingRowsAreMadeAsTheRebuildMakesThemAndRepairsStillHappen) {
  fw::Dictionary dic = playlist({{"20", "B", "Art", "Alb", "00:00:02.600"},
                                 {"10", "", "Art", "Alb", "00:00:02.600"},
                                 {"30", "C", "Art", "Alb", "3:25"}});
  dic.setValue(QString("30.volume"), 50);
  fw::Dictionary copy = dic;
  const tlc::Contents built = tlc::build(copy);
  const tlc::TrackRowMaker maker([&] { return &dic; });
  tlc::Contents pending = tlc::buildPending(dic, maker);
  ASSERT_EQ(pending.rows.size(), 3u);
  EXPECT_DOUBLE_EQ(pending.totalSeconds, built.totalSeconds);
  EXPECT_EQ(pending.problems, built.problems);  // the unreadable length
  EXPECT_EQ(pending.rows[1].maker, &maker);
  EXPECT_TRUE(pending.rows[1].cells.isEmpty());

  fw::Window host;
  fw::ListBox list(host, 11);
  list.AddRows(std::move(pending.rows));
  // The total time reads the lengths of rows not made from the playlist, making none.
  EXPECT_DOUBLE_EQ(tlc::totalSecondsOf(ListBoxTracks(list), dic), built.totalSeconds);
  EXPECT_FALSE(list.RowMade(0));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 11; ++c) EXPECT_EQ(list.Cell(r, c), built.rows[r].cells[c]) << r << c;
    EXPECT_EQ(list.CellTag(r, 0), built.rows[r].tags[0]);
    EXPECT_EQ(list.CellTag(r, 1), built.rows[r].tags[1]);
  }
  list.setCell(0, 2, "00:00:10.000");  // a made row's own length counts
  EXPECT_DOUBLE_EQ(tlc::totalSecondsOf(ListBoxTracks(list), dic), built.totalSeconds + 7.4);

  // A track that may lack fields: the rows and repairs are build's.
  fw::Dictionary damaged = playlist({{"1", "One"}, {"2", "Two"}});
  damaged.Remove(QString("2.artist"));
  damaged.Remove(QString("2.bass"));
  const tlc::Contents repaired = tlc::buildPending(damaged, maker);
  EXPECT_EQ(repaired.rows.size(), 2u);
  EXPECT_EQ(damaged.Value(QString("2.bass")).toString(), "1200,1200,1200,1200,1200");
  ASSERT_EQ(repaired.problems.size(), 1);
  EXPECT_TRUE(repaired.problems[0].contains("Track 2 lacked artist,bass"));
  EXPECT_EQ(repaired.rows[1].cells, tlc::build(damaged).rows[1].cells);

  // One whose lack the entry count cannot show (a stray field key beside it) too.
  fw::Dictionary masked = playlist({{"1", "One"}, {"2", "Two"}});
  masked.Remove(QString("2.album"));
  masked.setValue(QString("1.stray"), QString("x"));
  const tlc::Contents unmasked = tlc::buildPending(masked, maker);
  ASSERT_EQ(unmasked.rows.size(), 2u);
  EXPECT_EQ(unmasked.rows[1].maker, nullptr);
  EXPECT_TRUE(masked.HasKey(QString("2.album")));
  ASSERT_EQ(unmasked.problems.size(), 1);
  EXPECT_TRUE(unmasked.problems[0].contains("Track 2 lacked album"));

  // A field lost after the list filled is repaired as its row is made.
  fw::Dictionary later = playlist({{"1", "One"}, {"2", "Two"}});
  QStringList told;
  const tlc::TrackRowMaker laterMaker([&] { return &later; }, [&](const QString& p) { told << p; });
  fw::ListBox laterList(host, 11);
  laterList.AddRows(tlc::buildPending(later, laterMaker).rows);
  later.Remove(QString("2.album"));
  EXPECT_EQ(laterList.Cell(1, 4), "");
  EXPECT_TRUE(later.HasKey(QString("2.album")));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("Track 2 lacked album"));

  // More field keys than the tracks' full sets: keys of no track, as a cut leaves the
  // markers of the tracks it took. Every track complete, the rows stay pending (a long
  // playlist is not made whole); one that lacks a field is repaired as build repairs it.
  for (const bool lacking : {false, true}) {
    fw::Dictionary leftover = playlist({{"1", "One"}, {"2", "Two"}});
    leftover.setValue(QString("9.markerlabels"), QString("Intro"));
    leftover.setValue(QString("9.markerlocs"), QString("1.5"));
    if (lacking) leftover.Remove(QString("2.artist"));
    const tlc::Contents c = tlc::buildPending(leftover, maker);
    ASSERT_EQ(c.rows.size(), 2u) << lacking;
    EXPECT_EQ(c.rows[1].tags[0].toString(), "2");
    EXPECT_EQ(c.rows[1].maker, lacking ? nullptr : &maker) << lacking;
    EXPECT_EQ(c.problems.size(), lacking ? 1 : 0);
    EXPECT_TRUE(leftover.HasKey(QString("2.artist")));
    EXPECT_EQ(leftover.Value(QString("9.markerlocs")).toString(), "1.5");
  }

  // Tracks without marker entries, as an import or a paste adds them, are complete: their
  // rows stay pending, and making them adds no entry and tells of no repair.
  fw::Dictionary unmarked = playlist({{"1", "One"}, {"2", "Two"}});
  for (const char* id : {"1", "2"}) {
    unmarked.Remove(QString(id) + ".markerlabels");
    unmarked.Remove(QString(id) + ".markerlocs");
  }
  const int entries = unmarked.Count();
  QStringList unmarkedTold;
  const tlc::TrackRowMaker unmarkedMaker([&] { return &unmarked; },
                                         [&](const QString& p) { unmarkedTold << p; });
  tlc::Contents u = tlc::buildPending(unmarked, unmarkedMaker);
  ASSERT_EQ(u.rows.size(), 2u);
  EXPECT_EQ(u.rows[1].maker, &unmarkedMaker);
  EXPECT_TRUE(u.problems.isEmpty());
  fw::ListBox unmarkedList(host, 11);
  unmarkedList.AddRows(std::move(u.rows));
  EXPECT_EQ(unmarkedList.Cell(1, 1), "Two");
  EXPECT_EQ(unmarked.Count(), entries);
  EXPECT_TRUE(unmarkedTold.isEmpty()) << qPrintable(unmarkedTold.join('\n'));
}

// A refill written over the rows a list had (fewer than the tracks, as many, or more) gives
// the rows a fresh refill gives, though those rows were made, selected, unselectable, with
// a picture, offsets, further tags or a first tag that holds no text: nothing of them is
// left. A track's id goes into the memory of the old row's id where it fits.
TEST(TrackListContents, RowsWrittenOverAListsOwnRowsAreThoseOfAFreshRefill) {
  fw::Dictionary dic = playlist({{"101", "One", "Art", "Alb", "00:01:00.000"},
                                 {"102", "Two", "Art", "Alb", "00:02:30.500"},
                                 {"103", "Three"},
                                 {"104", "Four", "Art", "Alb", "bad"}});
  const tlc::TrackRowMaker maker([&] { return &dic; });
  const tlc::Contents fresh = tlc::buildPending(dic, maker);
  ASSERT_EQ(fresh.rows.size(), 4u);
  const auto picture = std::make_shared<fw::Picture>(2, 2);
  fw::Window host;
  for (const size_t had : {size_t{0}, size_t{2}, size_t{4}, size_t{7}}) {
    SCOPED_TRACE(had);
    std::vector<fw::ListBox::Row> old;
    for (size_t i = 0; i < had; ++i) {
      fw::ListBox::Row& r = old.emplace_back();
      r.cells = QStringList(11, QStringLiteral("stale"));
      r.tags = {QStringLiteral("stale-%1").arg(i), QStringLiteral("stale.mp3")};
      r.extras.setPicture(picture);
      r.extras.alignmentOffsets() = {3, 4};
      r.selectable = false;
      r.selected = true;
      r.amount = 999;
    }
    if (had > 1) old[1].tags = {5};
    const QChar* const firstText =
        had > 0 ? static_cast<const QString*>(old[0].tags[0].constData())->constData() : nullptr;
    tlc::Contents c = tlc::buildPending(dic, maker, std::move(old));
    ASSERT_EQ(c.rows.size(), 4u);
    EXPECT_DOUBLE_EQ(c.totalSeconds, fresh.totalSeconds);
    EXPECT_EQ(c.problems, fresh.problems);
    for (size_t r = 0; r < 4; ++r) {
      const fw::ListBox::Row& row = c.rows[r];
      EXPECT_TRUE(row.cells.isEmpty()) << r;
      ASSERT_EQ(row.tags.size(), 1u) << r;
      EXPECT_EQ(row.tags[0], fresh.rows[r].tags[0]) << r;
      EXPECT_EQ(row.extras.picture(), nullptr) << r;
      EXPECT_TRUE(row.extras.alignmentOffsets().empty()) << r;
      EXPECT_TRUE(row.selectable) << r;
      EXPECT_FALSE(row.selected) << r;
      EXPECT_EQ(row.maker, &maker) << r;
      EXPECT_EQ(row.amount, fresh.rows[r].amount) << r;
    }
    if (firstText != nullptr) {
      EXPECT_EQ(static_cast<const QString*>(c.rows[0].tags[0].constData())->constData(), firstText);
    }
    // Made in a list, the rows are the tracks'.
    fw::ListBox list(host, 11);
    list.AddRows(std::move(c.rows));
    const tlc::Contents built = tlc::build(dic);
    for (int r = 0; r < 4; ++r) {
      for (int col = 0; col < 11; ++col) {
        EXPECT_EQ(list.Cell(r, col), built.rows[static_cast<size_t>(r)].cells[col]) << r << col;
      }
      EXPECT_EQ(list.CellTag(r, 1), built.rows[static_cast<size_t>(r)].tags[1]) << r;
    }
  }
}

// A refill made in steps gives what the one-step refill gives, whatever the step a batch
// of keys ends on (none, one batch exactly: the playlist's three keys and 61 tracks, one
// track more), over a dictionary with the
// entries of removed tracks still in it (a cut's) and a length that cannot be read; and
// a change of the playlist between two steps is seen, the refill made again from it.
TEST(TrackListContents, ARefillInStepsGivesWhatTheOneStepRefillGives) {
  const auto ids = [](const tlc::Contents& c) {
    QStringList out;
    for (const fw::ListBox::Row& r : c.rows) out << r.tags[0].toString();
    return out;
  };
  const auto amounts = [](const tlc::Contents& c) {
    std::vector<int64_t> out;
    for (const fw::ListBox::Row& r : c.rows) out.push_back(r.amount);
    return out;
  };
  for (const int tracks : {0, 1, 61, 62, 200}) {
    SCOPED_TRACE(tracks);
    fw::Dictionary dic = playlist({});
    for (int t = 0; t < tracks + 3; ++t) {
      addTrack(dic, {QString::number(1000 + t), "Song " + QString::number(t), "A", "B",
                     t == 5 ? "bad" : "00:01:0" + QString::number(t % 10) + ".000"});
    }
    // Three tracks removed whole (marked, not squeezed out): the steps walk over them.
    for (int t = 0; t < 3 && t < tracks + 3; ++t) {
      const QString id = QString::number(1000 + (t * 7) % (tracks + 3));
      for (const QString& key : dic.Keys()) {
        if (key == id || key.startsWith(id + ".")) dic.Remove(key);
      }
    }
    const tlc::TrackRowMaker maker([&] { return &dic; });
    const tlc::Contents whole = tlc::buildPending(dic, maker);
    tlc::PendingBuild steps(dic, maker);
    int taken = 0;
    while (!steps.step(0)) ++taken;  // a batch of 64 keys a step
    EXPECT_EQ(taken, (tracks + 3 + 63) / 64);
    EXPECT_TRUE(steps.holds());
    const tlc::Contents c = steps.take();
    EXPECT_EQ(ids(c), ids(whole));
    EXPECT_EQ(amounts(c), amounts(whole));
    EXPECT_DOUBLE_EQ(c.totalSeconds, whole.totalSeconds);
    EXPECT_EQ(c.problems, whole.problems);
    for (const fw::ListBox::Row& r : c.rows) EXPECT_EQ(r.maker, &maker);
  }

  // The playlist changed between two steps: a value set, a track added, tracks removed
  // and squeezed out (no value changes, the keys' places do).
  enum class Change { value, added, squeezed };
  for (const Change change : {Change::value, Change::added, Change::squeezed}) {
    SCOPED_TRACE(static_cast<int>(change));
    fw::Dictionary dic = playlist({});
    for (int t = 0; t < 200; ++t) addTrack(dic, {QString::number(1000 + t), "Song"});
    for (const QString& key : dic.Keys()) {
      if (key.startsWith("1150")) dic.Remove(key);
    }
    const tlc::TrackRowMaker maker([&] { return &dic; });
    auto steps = std::make_unique<tlc::PendingBuild>(dic, maker);
    ASSERT_FALSE(steps->step(0));
    const uint64_t stamp = dic.stamp();
    if (change == Change::value) dic.setValue(QString("1199.time"), QString("00:09:00.000"));
    if (change == Change::added) addTrack(dic, {"2000", "New"});
    if (change == Change::squeezed) {
      static_cast<void>(dic.Key(0));  // an index asked for squeezes the removed entries out
      ASSERT_EQ(dic.stamp(), stamp);
    }
    EXPECT_FALSE(steps->holds());
    steps = std::make_unique<tlc::PendingBuild>(dic, maker);
    while (!steps->step(0)) {
    }
    const tlc::Contents c = steps->take();
    const tlc::Contents whole = tlc::buildPending(dic, maker);
    EXPECT_EQ(ids(c), ids(whole));
    EXPECT_EQ(c.rows.size(), change == Change::added ? 200u : 199u);
    EXPECT_DOUBLE_EQ(c.totalSeconds, whole.totalSeconds);
  }
}

// A sort reads the texts of pending rows from the tracks' fields without making the rows:
// sorted by any column, either way, pending rows take the order that the same rows made
// take, also for a number value, equal and empty texts, a track that lacks the column's
// field (repaired as its row is made) and rows whose track is gone.
TEST(TrackListContents, PendingRowsSortByEveryColumnAsMadeRowsDo) {
  fw::Dictionary dic = playlist({{"1", "Take 10", "Bee", "B", "00:00:09.000"},
                                 {"2", "take 9", "ant", "A", "00:01:00.000"},
                                 {"3", "", "Bee", "", "00:00:09.000"},
                                 {"4", "Étude", "Cat", "C", "00:00:10.000"},
                                 {"5", "Take 9", "ant", "B", "00:00:08.500"}});
  dic.setValue(QString("2.volume"), 7);  // a number written back by the transport
  dic.setValue(QString("4.semi"), QString("-2"));
  dic.Remove(QString("5.album"));
  const tlc::TrackRowMaker maker([&] { return &dic; });
  const auto pendingList = [&](fw::Window& host) {
    auto list = std::make_unique<fw::ListBox>(host, 11);
    list->setHasHeading(true);
    std::vector<fw::ListBox::Row> rows;
    for (const char* id : {"1", "2", "3", "4", "5", "9", "name"}) {  // 9 and name: no track
      fw::ListBox::Row& r = rows.emplace_back();
      r.maker = &maker;
      r.tags.emplace_back(QString(id));
    }
    list->AddRows(std::move(rows));
    return list;
  };
  fw::Window host;
  const std::unique_ptr<fw::ListBox> pending = pendingList(host);
  const std::unique_ptr<fw::ListBox> made = pendingList(host);
  ASSERT_EQ(pending->RowCount(), 7);
  const auto ids = [](const fw::ListBox& list) {
    QStringList out;
    for (int r = 0; r < list.RowCount(); ++r) out << list.CellTag(r, 0).toString();
    return out;
  };
  // The album first: the pending list's sort meets track 5 before any row is made.
  for (const int c : {4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10}) {
    for (int click = 0; click < 2; ++click) {  // ascending, then descending
      for (fw::ListBox* list : {pending.get(), made.get()}) {
        if (list == made.get()) {
          for (int r = 0; r < made->RowCount(); ++r) made->Cell(r, 0);
        }
        Q_EMIT static_cast<QTableView*>(list->widget())->horizontalHeader()->sectionClicked(c);
      }
      EXPECT_EQ(ids(*pending), ids(*made)) << c << " " << click;
    }
  }
  for (int r = 0; r < pending->RowCount(); ++r) {
    EXPECT_FALSE(pending->RowMade(r)) << r;
  }
}

TEST(TrackListContents, PendingResultRowsSkipGoneAndUntitledTracksWhereverTheyNowStand) {
  fw::Dictionary dic = playlist({{"1", "One"}, {"2", ""}, {"3", "Three"}, {"4", "Four"}});
  const int at1 = 3;  // past the playlist's own keys
  ASSERT_EQ(dic.Key(at1), "1");
  const int stride = trackFields::kCount - 1;
  // Entries as a scan saw them: "3" has moved since (stale), "4" went, "x" was never a track.
  const int entries[] = {at1, at1 + stride, at1, -1, at1 + 3 * stride};
  dic.Remove(QString("4"));
  for (const int* hints : {static_cast<const int*>(nullptr), entries}) {
    const auto rows = tlc::pendingRowsFor(dic, {"1", "2", "3", "x", "4"}, hints);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tags[0].toString(), "1");
    EXPECT_EQ(rows[1].tags[0].toString(), "3");
    EXPECT_FALSE(rows[1].maker == nullptr);
    EXPECT_TRUE(rows[1].cells.isEmpty());
  }
}
