// A heading click on a long list sorts away from the GUI thread: what reads the rows
// while the sort is in flight, and what changes them, meets a consistent list. Runs under
// ThreadSanitizer too.
#include "WaitFor.h"

#include "platform/framework/LateWriters.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

QTableView* view(fw::ListBox& list) { return static_cast<QTableView*>(list.widget()); }

QStringList column(const fw::ListBox& list, int c = 0) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Cell(r, c);
  return out;
}

// Adds `count` pending rows made by `maker`, each tagged with its number.
void addPendingRows(fw::ListBox& list, fw::ListBox::RowMaker& maker, int count) {
  std::vector<fw::ListBox::Row> rows;
  for (int i = 0; i < count; ++i) {
    fw::ListBox::Row& r = rows.emplace_back();
    r.maker = &maker;
    r.tags.emplace_back(i);
  }
  list.AddRows(std::move(rows));
}

struct ListWindow : fw::Window {
  explicit ListWindow(int columns = 1) : list(*this, columns) {
    setBounds(0, 0, 300, 300);
    list.setBounds(0, 0, 300, 300);
    list.setHasHeading(true);
  }
  fw::ListBox list;
};

// Every list of two rows or more sorts away from the GUI thread here.
struct ListBoxSort : ::testing::Test {
  ListBoxSort() { fw::ListBox::setSortAwayFromForTests(2); }
  ~ListBoxSort() override { fw::ListBox::setSortAwayFromForTests(-1); }
};

}  // namespace

// A long list's rows sorted take the list's place with room to grow, sort after sort: the
// rows added next (a paste) go in without moving the others to larger storage.
TEST_F(ListBoxSort, RowsSortedLeaveRoomForMore) {
  fw::ListBox::setSortAwayFromForTests(2);
  ListWindow window;
  std::vector<fw::ListBox::Row> rows;
  rows.reserve(320);
  for (int i = 0; i < 320; ++i) rows.emplace_back().cells = QStringList{QString::number(i)};
  window.list.AddRows(std::move(rows));
  Q_EMIT view(window.list)->horizontalHeader()->sectionClicked(0);
  ASSERT_TRUE(waitFor([&] { return !window.list.Sorting(); }));
  EXPECT_EQ(window.list.Cell(0, 0), "0");
  EXPECT_EQ(window.list.Cell(1, 0), "1");
  EXPECT_GE(window.list.rowRoomForTests(), 340u);
  // Sorted by its ranks, the other way, then again after a row went.
  for (const char* last : {"0", "319"}) {
    Q_EMIT view(window.list)->horizontalHeader()->sectionClicked(0);
    ASSERT_FALSE(window.list.Sorting());
    EXPECT_EQ(window.list.Cell(window.list.RowCount() - 1, 0), last);
    EXPECT_GE(window.list.rowRoomForTests(), 340u);
    window.list.RemoveRow(window.list.RowCount() - 1);
  }
}

// A sort away from the GUI thread leaves the rows as they were until it lands, in one
// step, whatever reads them meanwhile; what happens to the list before it lands
// supersedes it (a second click), drops it (the sorted column set to none, as a search or
// a rebuild sets it; another Sort), or has it made again from the rows as they are then
// (a row removed, a cell edited): the landed order is always that of the rows it lands on.
TEST_F(ListBoxSort, ASortInFlightLandsOnTheRowsAsTheyAreOrNotAtAll) {
  const QStringList texts = {"pear", "Apple", "fig", "banana", "Cherry", "date"};
  const struct {
    const char* meanwhile;
    std::function<void(fw::ListBox&)> act;
    QStringList landed;  // column 0 at the end
    int sorted;          // Sorted events
  } cases[] = {
      {"nothing", [](fw::ListBox&) {}, {"Apple", "banana", "Cherry", "date", "fig", "pear"}, 1},
      {"a second click",
       [](fw::ListBox& l) { Q_EMIT view(l)->horizontalHeader()->sectionClicked(0); },
       {"pear", "fig", "date", "Cherry", "banana", "Apple"},
       1},
      {"a click on the other column",
       [](fw::ListBox& l) { Q_EMIT view(l)->horizontalHeader()->sectionClicked(1); },
       {"date", "Cherry", "banana", "fig", "Apple", "pear"},
       1},
      {"the sorted column set to none", [](fw::ListBox& l) { l.setSortedColumn(-1); }, texts, 0},
      {"a sort at once",
       [](fw::ListBox& l) {
         l.setSortedColumn(1);
         l.Sort();
       },
       {"date", "Cherry", "banana", "fig", "Apple", "pear"},
       0},
      {"the sort made at once (a wait for it at its bound)",
       [](fw::ListBox& l) {
         {
           const fw::LateWriters::Hold reading;
           EXPECT_FALSE(l.FinishSort());  // it waits for the reader
           EXPECT_TRUE(l.Sorting());
         }
         EXPECT_TRUE(l.FinishSort());
         EXPECT_FALSE(l.Sorting());
         EXPECT_EQ(l.SortedColumn(), 0);
       },
       {"Apple", "banana", "Cherry", "date", "fig", "pear"},
       1},
      {"a row removed",
       [](fw::ListBox& l) { l.RemoveRow(1); },
       {"banana", "Cherry", "date", "fig", "pear"},
       1},
      {"a cell edited",
       [](fw::ListBox& l) { l.setCell(0, 0, "Avocado"); },
       {"Apple", "Avocado", "banana", "Cherry", "date", "fig"},
       1},
      {"the rows refilled",
       [](fw::ListBox& l) {
         l.DeleteAllRows();
         for (const char* t : {"kiwi", "Grape", "lime"}) l.AddRow(QStringList{t, ""});
       },
       {"Grape", "kiwi", "lime"},
       1},
  };
  // With the texts read all at once, and a row at a time: the sort's thread then waits for
  // the texts still to come when its sort is superseded, dropped or made again.
  for (const int readAtATime : {0, 1}) {
    fw::ListBox::setSortAwayFromForTests(2, readAtATime);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.meanwhile << ", read at a time: " << readAtATime);
      ListWindow w(2);
      const QStringList second = {"5", "4", "3", "2", "1", "0"};  // column 1, reversed
      for (int i = 0; i < texts.size(); ++i) w.list.AddRow(QStringList{texts[i], second[i]});
      w.list.setSelected(2, true);  // fig
      int sorted = 0;
      w.list.Sorted = [&] { ++sorted; };
      Q_EMIT view(w.list)->horizontalHeader()->sectionClicked(0);
      ASSERT_TRUE(w.list.Sorting());
      // Meanwhile the rows are whole and as they were.
      EXPECT_EQ(column(w.list), texts);
      EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{2}));
      c.act(w.list);
      ASSERT_TRUE(waitFor([&] { return !w.list.Sorting(); }));
      // A dropped sort's thread ends, and hands back its job, even when it waited for texts.
      EXPECT_TRUE(waitFor([&] { return w.list.sortThreadsForTests() == 0; }));
      EXPECT_EQ(column(w.list), c.landed);
      EXPECT_EQ(sorted, c.sorted);
      const int fig = static_cast<int>(column(w.list).indexOf("fig"));
      if (fig >= 0) {
        EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{fig}));
      }
    }
    // A list that goes with a sort in flight takes its thread with it.
    {
      auto w = std::make_unique<ListWindow>();
      for (const QString& t : texts) w->list.AddRow(t);
      Q_EMIT view(w->list)->horizontalHeader()->sectionClicked(0);
      ASSERT_TRUE(w->list.Sorting());
      w.reset();
      QCoreApplication::processEvents();
    }
  }
}

// A long list's texts are read a slice at a time and its rows take their new places in one
// step: what is done to the rows meanwhile, at any moment of the sort (rows made as they
// are shown, selected, given a picture), goes with them, as it does with a sort made at
// once; until then the rows stand in their former order.
TEST_F(ListBoxSort, RowsSortedAwayCarryWhatWasDoneToThemMeanwhile) {
  struct Maker : fw::ListBox::RowMaker {
    void make(fw::ListBox::Row& row) const override {
      row.cells = QStringList{row.tags[0].toString(), QStringLiteral("made")};
    }
  } maker;
  const auto fill = [&](fw::ListBox& list) {
    std::vector<fw::ListBox::Row> rows;
    for (int i = 0; i < 300; ++i) {
      fw::ListBox::Row& r = rows.emplace_back();
      r.maker = &maker;
      r.tags.emplace_back(QStringLiteral("r%1").arg((i * 37) % 300, 3, 10, QLatin1Char('0')));
    }
    list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    list.AddRows(std::move(rows));
  };
  const auto picture = std::make_shared<fw::Picture>(2, 2);
  // The act of step k on a list: a row made, selected, given a picture.
  const auto act = [&](fw::ListBox& list, int k) {
    const int r = (k * 53) % 300;
    static_cast<void>(list.Cell(r, 1));
    list.setSelected((r + 7) % 300, true);
    list.setRowPicture((r + 11) % 300, picture);
  };
  fw::ListBox::setSortAwayFromForTests(2, 16);  // read 16 rows a slice
  ListWindow sliced(2);
  fill(sliced.list);
  const QStringList before = [&] {
    QStringList out;
    for (int r = 0; r < 300; ++r) out << sliced.list.CellTag(r, 0).toString();
    return out;
  }();
  int sorted = 0;
  sliced.list.Sorted = [&] { ++sorted; };
  Q_EMIT view(sliced.list)->horizontalHeader()->sectionClicked(0);
  // An act on every turn of the event loop while the sort is in flight, between its slices.
  int steps = 0;
  QTimer acting;
  acting.setInterval(0);
  QObject::connect(&acting, &QTimer::timeout, [&] {
    if (!sliced.list.Sorting()) return;
    for (int r = 0; r < 300; r += 61) {
      EXPECT_EQ(sliced.list.CellTag(r, 0).toString(), before[r]);
    }
    act(sliced.list, steps++);
  });
  acting.start();
  ASSERT_TRUE(waitFor([&] { return !sliced.list.Sorting(); }));
  acting.stop();
  EXPECT_EQ(sorted, 1);
  EXPECT_GE(steps, 2);

  // The same acts on the same rows, then a sort at once.
  ListWindow atOnce(2);
  fill(atOnce.list);
  for (int k = 0; k < steps; ++k) act(atOnce.list, k);
  atOnce.list.setSortedColumn(0);
  atOnce.list.Sort();
  for (int r = 0; r < 300; ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(sliced.list.CellTag(r, 0), atOnce.list.CellTag(r, 0));
    EXPECT_EQ(sliced.list.RowMade(r), atOnce.list.RowMade(r));
    EXPECT_EQ(sliced.list.Selected(r), atOnce.list.Selected(r));
    EXPECT_EQ(sliced.list.Cell(r, 1), "made");
  }
  EXPECT_EQ(sliced.list.SelectedRows(), atOnce.list.SelectedRows());
  EXPECT_EQ(sliced.list.SelCount(), atOnce.list.SelCount());
}

// A later click on the column a sort ordered orders the rows by the ranks that sort kept of
// its texts, none read again, and gives the order a full sort gives: equal texts (letter
// case aside) in the order they stood, whichever way. Any change of the rows or of that
// column's texts drops the ranks, and the texts are read again. Checked against a stable
// sort of the texts as they stood by the collator itself, at once and away from the GUI
// thread.
TEST_F(ListBoxSort, ALaterSortOfTheSameColumnReusesItsRanksAndGivesTheSameOrder) {
  // Column 0 a text of few values, ties among them; column 1 the row's own name.
  static const QStringList kWords = {"apple",  "Take 10", "Banana", "APPLE", "étude",  "",
                                     "Take 9", "banana",  "Étude",  "Apple", "take 10"};
  struct Maker : fw::ListBox::RowMaker {
    mutable std::atomic<int> read{0};  // rows whose texts a sort asked for
    bool cellTextsOnThreads() const override { return true; }
    static QStringList cells(const fw::ListBox::Row& row) {
      const int i = row.tags[0].toInt();
      return {kWords[(i * 7) % kWords.size()],
              QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'))};
    }
    void make(fw::ListBox::Row& row) const override { row.cells = cells(row); }
    void cellTexts(const fw::ListBox::Row* const* rows, int count, int column, QString* texts,
                   bool* given) const override {
      read += count;
      for (int k = 0; k < count; ++k) {
        texts[k] = cells(*rows[k]).value(column);
        given[k] = true;
      }
    }
  };
  const auto click = [](fw::ListBox& l, int c) {
    Q_EMIT view(l)->horizontalHeader()->sectionClicked(c);
  };
  Maker maker;
  // Pending rows, their texts read through the maker.
  const auto fill = [&](fw::ListBox& l, int count) {
    l.DeleteAllRows();
    addPendingRows(l, maker, count);
  };
  const struct {
    const char* meanwhile;
    std::function<void(fw::ListBox&)> act;
    bool ranksStand;
  } cases[] = {
      {"nothing", [](fw::ListBox&) {}, true},
      {"a cell of another column set", [](fw::ListBox& l) { l.setCell(3, 1, "renamed"); }, true},
      {"the sorted column set to none", [](fw::ListBox& l) { l.setSortedColumn(-1); }, true},
      {"a text of the column edited", [](fw::ListBox& l) { l.setCell(2, 0, "zzz"); }, false},
      {"a row inserted",
       [](fw::ListBox& l) {
         l.InsertRow(5, QStringList{"apple", "new"});
       },
       false},
      {"a row removed", [](fw::ListBox& l) { l.RemoveRow(0); }, true},
      {"a row dragged", [](fw::ListBox& l) { l.MoveRow(0, 20); }, true},
      {"a row dragged up", [](fw::ListBox& l) { l.MoveRow(30, 2); }, true},
      {"selected rows dragged",
       [](fw::ListBox& l) {
         l.setSelectionType(fw::ListBox::SelectionType::Multiple);
         for (const int r : {3, 17, 18, 33}) l.setSelected(r, true);
         l.MoveSelectedRows(9);
       },
       true},
      {"rows removed",
       [](fw::ListBox& l) {
         l.RemoveRows({1, 4, 9, 39});
       },
       true},
      {"rows removed, then one dragged",
       [](fw::ListBox& l) {
         l.RemoveRows({0, 2, 5});
         l.MoveRow(1, 30);
       },
       true},
      {"the other column sorted",
       [&](fw::ListBox& l) {
         click(l, 1);
         ASSERT_TRUE(waitFor([&] { return !l.Sorting(); }));
       },
       true},
      {"the other column sorted, then a text of it edited",
       [&](fw::ListBox& l) {
         click(l, 1);
         ASSERT_TRUE(waitFor([&] { return !l.Sorting(); }));
         l.setCell(4, 1, "edited");
       },
       true},
      {"the rows refilled", [&](fw::ListBox& l) { fill(l, 30); }, false},
  };
  // The rows' cells, pending rows' read from the maker as the list would (and left pending).
  const auto cells = [](const fw::ListBox& l) {
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < l.RowCount(); ++r) {
      if (l.RowMade(r)) {
        rows.emplace_back(l.Cell(r, 0), l.Cell(r, 1));
      } else {
        fw::ListBox::Row row;
        row.tags.emplace_back(l.CellTag(r, 0));
        const QStringList made = Maker::cells(row);
        rows.emplace_back(made[0], made[1]);
      }
    }
    return rows;
  };
  // The order a full sort gives the rows as they stand: names (column 1) in a stable sort
  // of column 0 by the collator.
  const auto sortedNames = [&](const fw::ListBox& l, bool ascending) {
    std::vector<std::pair<QString, QString>> rows = cells(l);
    const QCollator collator = fw::ListBox::sortCollator();
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      const int c = collator.compare(a.first, b.first);
      return ascending ? c < 0 : c > 0;
    });
    QStringList names;
    for (const auto& r : rows) names << r.second;
    return names;
  };
  // A list sorted at once, one sorted away from the GUI thread (its texts read a few rows at
  // a time, or on threads of four rows each), and the same with each click given while a
  // reader holds late writers off (the order lands once it has let go).
  // And a list that ranks both columns ahead while idle: each click then finds the ranks
  // made, a list's new rows or a column's edited texts ranked again.
  const struct {
    const char* name;
    int awayFrom;
    int readAtATime;
    bool held;
    bool ahead;
  } modes[] = {{"at once", 1000000, 0, false, false},
               {"away", 2, 7, false, false},
               {"away, read on threads", 2, 0, false, false},
               {"away, held", 2, 0, true, false},
               {"ranked ahead", 2, 7, false, true},
               {"ranked ahead, read on threads", 2, 0, false, true}};
  for (const auto& mode : modes) {
    fw::ListBox::setSortAwayFromForTests(mode.awayFrom, mode.readAtATime, 4);
    fw::ListBox::setRankAheadFromForTests(mode.ahead ? 2 : -1);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.meanwhile << ", " << mode.name);
      ListWindow w(2);
      if (mode.ahead) w.list.setColumnsRankedAhead({0, 1});
      fill(w.list, 40);
      bool ascending = true;
      const auto names = [&] {
        QStringList out;
        for (const auto& row : cells(w.list)) out << row.second;
        return out;
      };
      // Each click then checked against the full sort of the rows as they stood.
      const auto clickAndCheck = [&](bool readsTexts) {
        const QStringList expected = sortedNames(w.list, ascending);
        if (mode.ahead) {
          ASSERT_TRUE(
              waitFor([&] { return w.list.ranksKeptForTests(0) && w.list.ranksKeptForTests(1); }));
          readsTexts = false;
        }
        maker.read = 0;
        if (mode.held) {
          const QStringList before = names();
          fw::LateWriters::Hold hold;
          click(w.list, 0);
          QCoreApplication::processEvents();
          EXPECT_TRUE(w.list.Sorting());
          EXPECT_EQ(names(), before);
        } else {
          click(w.list, 0);
        }
        ASSERT_TRUE(waitFor([&] { return !w.list.Sorting(); }));
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(maker.read > 0, readsTexts);
        ascending = !ascending;
      };
      clickAndCheck(true);
      // Descending, then ascending again, from the ranks alone.
      clickAndCheck(false);
      clickAndCheck(false);
      c.act(w.list);
      if (w.list.SortedColumn() != 0) ascending = true;  // a click on it starts ascending
      clickAndCheck(!c.ranksStand);
      clickAndCheck(false);
    }
  }
  fw::ListBox::setRankAheadFromForTests(-1);
}

// A list ranks its columns ahead while idle, one at a time, reading its texts in slices as a
// click's sort does, nothing reordered; only long lists, only once no reader holds late
// writers off. A change of the rows under the reading has it read them again; a click on
// the column being ranked takes the work over (no text read twice) and lands as the full
// sort would.
TEST_F(ListBoxSort, RankingAheadWaitsItsTurnStartsAgainOnChangesAndIsTakenOverByAClick) {
  struct Maker : fw::ListBox::RowMaker {
    mutable std::atomic<int> read{0};
    static QString text(int i) { return QStringLiteral("Take %1").arg((i * 37) % 23); }
    void make(fw::ListBox::Row& row) const override {
      row.cells = QStringList{text(row.tags[0].toInt()), row.tags[0].toString()};
    }
    void cellTexts(const fw::ListBox::Row* const* rows, int count, int column, QString* texts,
                   bool* given) const override {
      read += count;
      for (int k = 0; k < count; ++k) {
        const int i = rows[k]->tags[0].toInt();
        texts[k] = column == 0 ? text(i) : QString::number(i);
        given[k] = true;
      }
    }
  } maker;
  const auto fill = [&](fw::ListBox& l, int count) { addPendingRows(l, maker, count); };
  // The rows' numbers (column 1) in a stable sort of column 0 by the collator.
  const auto expected = [](const fw::ListBox& l, bool ascending) {
    std::vector<int> numbers;
    for (int r = 0; r < l.RowCount(); ++r) numbers.push_back(l.CellTag(r, 0).toInt());
    const QCollator collator = fw::ListBox::sortCollator();
    std::stable_sort(numbers.begin(), numbers.end(), [&](int a, int b) {
      const int c = collator.compare(Maker::text(a), Maker::text(b));
      return ascending ? c < 0 : c > 0;
    });
    return numbers;
  };
  const auto numbers = [](const fw::ListBox& l) {
    std::vector<int> out;
    for (int r = 0; r < l.RowCount(); ++r) out.push_back(l.CellTag(r, 0).toInt());
    return out;
  };
  const auto click = [](fw::ListBox& l) { Q_EMIT view(l)->horizontalHeader()->sectionClicked(0); };
  // Read 5 rows a slice: the ranking takes many turns of the event loop.
  fw::ListBox::setSortAwayFromForTests(2, 5);
  fw::ListBox::setRankAheadFromForTests(50);
  const auto turns = [](int count) {
    for (int i = 0; i < count; ++i) QCoreApplication::processEvents();
  };
  // Runs `act` on the turn of the event loop when at least `rows` rows' texts have been read
  // (each turn reads five more): while the reading is under way.
  const auto whenRead = [&](int rows, const std::function<void()>& act) {
    bool done = false;
    QTimer acting;
    acting.setInterval(0);
    QObject::connect(&acting, &QTimer::timeout, [&] {
      if (!done && maker.read >= rows) {
        done = true;
        act();
      }
    });
    acting.start();
    ASSERT_TRUE(waitFor([&] { return done; }));
  };

  // A short list is never ranked ahead; a long one is, its shown column only.
  {
    ListWindow w(2);
    w.list.setColumnsRankedAhead({0});
    fill(w.list, 49);
    turns(40);
    EXPECT_EQ(maker.read, 0);
    fill(w.list, 11);
    ASSERT_TRUE(waitFor([&] { return w.list.ranksKeptForTests(0); }));
    EXPECT_EQ(maker.read, 60);
    EXPECT_FALSE(w.list.ranksKeptForTests(1));
    for (int r = 0; r < 60; ++r) {
      ASSERT_EQ(w.list.CellTag(r, 0).toInt(), r < 49 ? r : r - 49);  // nothing reordered
    }
  }
  // While a reader holds late writers off, nothing is read; then the ranking goes on.
  {
    ListWindow w(2);
    maker.read = 0;
    {
      fw::LateWriters::Hold hold;
      w.list.setColumnsRankedAhead({0});
      fill(w.list, 60);
      turns(40);
      EXPECT_EQ(maker.read, 0);
    }
    ASSERT_TRUE(waitFor([&] { return w.list.ranksKeptForTests(0); }));
    EXPECT_EQ(maker.read, 60);
  }
  // Rows removed, moved or added under the reading have it read them again; a cell of the
  // column edited too. The ranks made then order the rows as the full sort does.
  const struct {
    const char* meanwhile;
    std::function<void(fw::ListBox&)> act;
  } changes[] = {
      {"rows removed",
       [](fw::ListBox& l) {
         l.RemoveRows({0, 7, 30});
       }},
      {"a row dragged", [](fw::ListBox& l) { l.MoveRow(3, 40); }},
      {"a row added",
       [](fw::ListBox& l) {
         l.InsertRow(10, QStringList{"Take 3", "new"});
       }},
      {"a text of the column edited", [](fw::ListBox& l) { l.setCell(12, 0, "Take 99"); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.meanwhile);
    ListWindow w(2);
    w.list.setColumnsRankedAhead({0});
    maker.read = 0;
    fill(w.list, 80);
    whenRead(20, [&] {
      EXPECT_LT(maker.read, 80);
      change.act(w.list);
    });
    ASSERT_TRUE(waitFor([&] { return w.list.ranksKeptForTests(0); }));
    EXPECT_GT(maker.read, 80);
    // The row added or edited was made: its text is the cell's.
    std::vector<QString> texts;
    for (int r = 0; r < w.list.RowCount(); ++r) texts.push_back(w.list.Cell(r, 0));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = fw::ListBox::sortCollator();
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(texts[a], texts[b]) < 0; });
    std::vector<QString> sorted;
    for (const int i : order) sorted.push_back(texts[static_cast<size_t>(i)]);
    maker.read = 0;
    click(w.list);
    EXPECT_FALSE(w.list.Sorting());  // at once
    EXPECT_EQ(maker.read, 0);
    std::vector<QString> landed;
    for (int r = 0; r < w.list.RowCount(); ++r) landed.push_back(w.list.Cell(r, 0));
    EXPECT_EQ(landed, sorted);
  }
  // A click while the column is being ranked takes the ranking over: each text is read
  // once, the rows stand as they were until it lands, then in the full sort's order; a
  // second click meanwhile turns the direction.
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "clicked twice" : "clicked once");
    ListWindow w(2);
    w.list.setColumnsRankedAhead({0});
    maker.read = 0;
    fill(w.list, 80);
    const std::vector<int> before = numbers(w.list);
    int sorted = 0;
    w.list.Sorted = [&] { ++sorted; };
    whenRead(20, [&] {
      EXPECT_LT(maker.read, 80);
      click(w.list);
      EXPECT_TRUE(w.list.Sorting());
      EXPECT_EQ(numbers(w.list), before);
      if (twice) click(w.list);
    });
    ASSERT_TRUE(waitFor([&] { return !w.list.Sorting(); }));
    EXPECT_EQ(maker.read, 80);
    EXPECT_EQ(sorted, 1);
    EXPECT_EQ(numbers(w.list), expected(w.list, !twice));
  }
  fw::ListBox::setRankAheadFromForTests(-1);
}
