// Work that lands after the command that began it returned (a long list's sort made on a
// thread, the new order taken into the dictionary in timer steps) waits while a save
// walks the rows with its progress sheet letting the event loop run, and lands after it.
#include "PlaylistFixture.h"

#include <QHeaderView>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <functional>
#include <set>

#include "library/trackOrder.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/XmlDocument.h"

namespace {

// The track list as the save reads it, the first read of some rows' identifiers taking a
// while (a loaded machine): the save's sheet is then due, and its next step lets the
// event loop run.
class SlowLists : public FakeLists {
 public:
  QString trackTag(int row, int column) const override {
    if (column == 0 && slowRows.erase(row) > 0) {
      QThread::msleep(static_cast<unsigned long>(frmProgress::kShowAfterMs) + 60);
      if (atSlowRow) atSlowRow(row);
    }
    return FakeLists::trackTag(row, column);
  }
  mutable std::set<int> slowRows;
  std::function<void(int)> atSlowRow;
};

struct SortAwayFrom {
  explicit SortAwayFrom(int rows) { fw::ListBox::setSortAwayFromForTests(rows); }
  ~SortAwayFrom() { fw::ListBox::setSortAwayFromForTests(-1); }
};

QStringList rowIds(const fw::ListBox& list) {
  QStringList ids;
  for (int r = 0; r < list.RowCount(); ++r) ids << list.CellTag(r, 0).toString();
  return ids;
}

QStringList savedIds(const QString& path) {
  fw::XmlDocument saved;
  saved.LoadFile(path);
  QStringList ids;
  fw::XmlNode t = saved.DocumentElement().FirstChild();
  for (int i = saved.DocumentElement().ChildCount(); i > 0; --i, t = t.NextSibling()) {
    ids << t.GetAttribute("id");
  }
  return ids;
}

class SaveWhileWorkLands : public PlaylistViewFixture {};

}  // namespace

TEST_F(SaveWhileWorkLands,
       TheSavedPlaylistIsTheOrderItBeganWithEveryTrackOnceAndTheWorkLandsAfter) {
  SlowLists lists;  // installed over the fixture's
  constexpr int kTracks = 3000;
  QStringList tracks;
  QStringList byTitle(kTracks);  // the ids in the order of their titles
  for (int i = 0; i < kTracks; ++i) {
    const int title = i * 7919 % kTracks;
    tracks << track(QString("t%1").arg(i),
                    {{"name", QString("Song %1").arg(title, 6, 10, QChar('0'))}});
    byTitle[title] = QString("t%1").arg(i);
  }
  const QString path = writePackage("a.cvpp", playlistXml("A", tracks)) + "/index.xml";
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  fw::ListBox& list = lists.tracks;
  ASSERT_EQ(list.RowCount(), kTracks);

  // A drag moved the last row first: the window's timer takes that order into the
  // dictionary in steps.
  list.MoveRow(kTracks - 1, 0);
  const QStringList before = rowIds(list);
  trackOrder::Resequence reorder;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (reorder.step(dic(), list, 1e9)) timer.stop();
  });
  timer.start();
  // A heading click on the titles sorts the list away from the window's thread.
  const SortAwayFrom away(100);
  Q_EMIT static_cast<QTableView*>(list.widget())->horizontalHeader()->sectionClicked(1);
  ASSERT_TRUE(list.Sorting());

  // The dictionary as the save reaches row 300, and whether it moved by row 1500.
  uint64_t stamp = 0;
  bool moved = false;
  lists.slowRows = {300, 1500};
  lists.atSlowRow = [&](int row) {
    if (row == 300) stamp = dic().stamp();
    if (row == 1500) moved = dic().stamp() != stamp;
  };
  ASSERT_TRUE(general::savePlaylist());
  EXPECT_TRUE(lists.slowRows.empty());
  EXPECT_FALSE(moved) << "the order was taken into the dictionary inside the save";
  const QStringList saved = savedIds(path);
  EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), kTracks)
      << "tracks written twice, others gone";
  EXPECT_TRUE(saved == before) << "not the order the save began with";

  // Neither the sort nor the order was lost: both land once the save has ended, and the
  // next save writes the sorted list.
  ASSERT_TRUE(
      fw::waitUntil([&] { return !list.Sorting() && !timer.isActive(); }, QDeadlineTimer(30000)));
  ASSERT_TRUE(general::savePlaylist());
  EXPECT_TRUE(savedIds(path) == byTitle) << "not the sorted order";
}
