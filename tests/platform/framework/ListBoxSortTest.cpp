// A heading click on a long list sorts away from the GUI thread: what reads the rows
// while the sort is in flight, and what changes them, meets a consistent list. Runs under
// ThreadSanitizer too.
#include "WaitFor.h"

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace {

QTableView* view(fw::ListBox& list) { return static_cast<QTableView*>(list.widget()); }

QStringList column(const fw::ListBox& list, int c = 0) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Cell(r, c);
  return out;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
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
    QCoreApplication::processEvents();  // a dropped sort's thread hands back its job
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
