// The main window's track list on a real display, light and dark: rows in
// alternating colours, the selected row in the system's selection colour, the
// playing icon on the playing row and texts readable in both appearances; on a
// long list the title column fills the list inside its scroll bar.
#include "Desktop.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlist/PlaylistFixture.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/SystemColors.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>

namespace {

QRgb at(const QImage& image, QPoint p) { return image.pixel(p) & 0xFFFFFF; }

}  // namespace

TEST(TrackListLooks, RowsSelectionAndPlayingIconInBothAppearances) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  LibraryFixture::openableLibrary(dir.path(), {"t1", "t2", "t3", "t4", "t5", "t6"});

  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  desktop::showActive(w.widget());
  ASSERT_EQ(w.lstNewPlaylist.RowCount(), 6);
  w.lstNewPlaylist.SetFocus();
  w.lstNewPlaylist.setListIndex(3);
  general::intCurrentPlay = 1;
  w.markPlaying(1);
  general::boolHasFocus = true;

  QWidget* viewport = static_cast<QAbstractScrollArea*>(w.lstNewPlaylist.widget())->viewport();
  const QPoint origin = viewport->mapTo(w.widget()->window(), QPoint(0, 0));
  const int rowHeight = w.lstNewPlaylist.RowHeight();
  // A point of row r right of its text; and the playing icon's cell.
  auto plain = [&](int r) { return origin + QPoint(viewport->width() - 20, r * rowHeight + 9); };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    general::boolIsDarkMode = dark;
    w.setTheme(1);
    w.Refresh();
    ASSERT_TRUE(w.lstNewPlaylist.HasFocus());
    const QImage shot =
        desktop::screenshot(w.widget()->window(), dark ? "tracklist-dark" : "tracklist-light");
    const QRgb even = dark ? 0x1D1E20 : 0xF6F7F9;
    const QRgb odd = dark ? 0x161618 : 0xFFFFFF;
    EXPECT_EQ(at(shot, plain(0)), even);
    EXPECT_EQ(at(shot, plain(1)), odd);
    EXPECT_EQ(at(shot, plain(2)), even);
    EXPECT_EQ(at(shot, plain(3)), fw::SelectionColor(true).rgb() & 0xFFFFFF);
    EXPECT_EQ(at(shot, plain(4)), even);
    EXPECT_EQ(at(shot, plain(5)), odd);
    // The icon on row 1 only, within x 1..14, y 4..15 of its cell.
    auto inked = [&](int r) {
      for (int y = 0; y < rowHeight; ++y) {
        for (int x = 0; x < 18; ++x) {
          if (at(shot, origin + QPoint(x, r * rowHeight + y)) != (r % 2 == 0 ? even : odd))
            return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(inked(1));
    EXPECT_FALSE(inked(0));
    EXPECT_FALSE(inked(2));
    // The title of row 0 reads against its row: dark text in the light, light
    // text in the dark.
    int lightest = 0, darkest = 255;
    for (int y = 0; y < rowHeight; ++y) {
      for (int x = 20; x < 80; ++x) {
        const int v = QColor(shot.pixel(origin + QPoint(x, y))).lightness();
        lightest = std::max(lightest, v);
        darkest = std::min(darkest, v);
      }
    }
    if (dark) {
      EXPECT_GT(lightest, 150);
    } else {
      EXPECT_LT(darkest, 100);
    }
    // The area below the rows and the heading follow the appearance too.
    const int below =
        QColor(shot.pixel(origin + QPoint(viewport->width() / 2, viewport->height() - 3)))
            .lightness();
    EXPECT_EQ(below < 100, dark);
  }
  general::boolIsDarkMode = false;
  general::boolDirty = false;
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TrackListLooks, OnALongListAHeadingClickLeavesNoSidewaysScrolling) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (!FileTypes::Any()) FileTypes::Initialize();
  const QString lib = dir.path() + "/Library";
  QDir().mkpath(lib + "/A.cvpp/Media");
  QStringList tracks;
  for (int i = 0; i < 5001; ++i)
    tracks << LibraryFixture::track(QString("t%1").arg(i, 5, 10, QChar('0')));
  fixtures::writeFile(lib + "/A.cvpp/index.xml",
                      LibraryFixture::playlistXml("Alpha", tracks).toUtf8());
  fixtures::writeFile(lib + "/index", "A.cvpp\n");
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fw::FolderItem(lib));
  general::boolFirstRun = true;
  general::boolDirty = false;
  general::boolIsDarkMode = false;
  general::currentPlaylistItem.clear();  // nothing is open before the window
  general::currentPlaylistDic.reset();

  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  desktop::showActive(w.widget());
  ASSERT_EQ(w.lstNewPlaylist.RowCount(), 5001);
  // The first track plays.
  general::strCurrentPlaylistID = "t00000";
  general::intCurrentPlay = 0;
  w.markPlaying(0);
  auto* view = static_cast<QTableView*>(w.lstNewPlaylist.widget());
  QWidget* viewport = view->viewport();
  ASSERT_TRUE(desktop::waitUntil([&] { return view->verticalScrollBar()->isVisible(); }));
  const QPoint origin = viewport->mapTo(w.widget()->window(), QPoint(0, 0));
  auto icon = [&](const QImage& shot) {
    return shot.copy(QRect(origin, QSize(18, w.lstNewPlaylist.RowHeight())));
  };
  const QImage before = icon(desktop::screenshot(w.widget()->window(), "tracklist-long"));

  // A real click on the title's heading: the list sorts (the order stays).
  QHeaderView* header = view->horizontalHeader();
  const QPoint heading(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                       header->height() / 2);
  desktop::click(header->viewport()->mapToGlobal(heading));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return w.lstNewPlaylist.SortedColumn() == 1 && !w.tmrReorder.IsRunning(); }));
  const QImage after = desktop::screenshot(w.widget()->window(), "tracklist-long-sorted");

  // The title column ends at the scroll bar: nothing to scroll sideways.
  EXPECT_EQ(w.lstNewPlaylist.ColumnWidth(0) + w.lstNewPlaylist.ColumnWidth(1), viewport->width());
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(general::intCurrentPlay, 0);
  // The playing icon stands whole where it stood.
  EXPECT_FALSE(before.isNull());
  EXPECT_EQ(icon(after), before);
  int inked = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (at(before, QPoint(x, y)) != 0xF6F7F9) ++inked;
  EXPECT_GT(inked, 20);

  general::boolDirty = false;
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A real click on the title's heading sorts the titles as words are ordered: accented
// letters beside their plain ones, numbers by value, other scripts after the Latin one.
// The list sorts as a long one does, away from the window's thread, and a click on a row
// right after the heading's, while the sort may still be in flight, selects the whole
// row that was under the pointer, which the sorted order then keeps.
TEST(TrackListLooks, AHeadingClickSortsTitlesAsWordsAreOrdered) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (!FileTypes::Any()) FileTypes::Initialize();
  const QString lib = dir.path() + "/Library";
  QDir().mkpath(lib + "/A.cvpp/Media");
  const QStringList titles{"Take 10",    "東京 Groove",  "Scale Drill", "Étude nº 3",
                           "zebra Run",  "Take 9",       "étude nº 12", "Ángel",
                           "Etude nº 2", "Москва Blues", "Apple Jam"};
  QStringList tracks;
  for (int i = 0; i < titles.size(); ++i) {
    tracks << LibraryFixture::track(QString("t%1").arg(i), {{"name", titles[i]}});
  }
  fixtures::writeFile(lib + "/A.cvpp/index.xml",
                      LibraryFixture::playlistXml("Alpha", tracks).toUtf8());
  fixtures::writeFile(lib + "/index", "A.cvpp\n");
  general::fileLibrary = fw::FolderItem(lib);
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fw::FolderItem(lib));
  general::boolFirstRun = true;
  general::boolDirty = false;
  general::boolIsDarkMode = false;
  general::currentPlaylistItem.clear();
  general::currentPlaylistDic.reset();

  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  w.setBounds(w.Left(), w.Top(), 1016, 570);
  desktop::showActive(w.widget());
  // The splitter dragged left, so that the titles read whole in the screenshot.
  const QPoint bar = desktop::centreOf(w.txtBar.widget());
  desktop::drag(bar, bar - QPoint(300, 0));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.lstNewPlaylist.Width() > 400; }));
  ASSERT_EQ(w.lstNewPlaylist.RowCount(), titles.size());
  auto* view = static_cast<QTableView*>(w.lstNewPlaylist.widget());
  QHeaderView* header = view->horizontalHeader();
  const QPoint heading(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                       header->height() / 2);
  fw::ListBox::setSortAwayFromForTests(2);
  desktop::click(header->viewport()->mapToGlobal(heading));
  const QPoint third(view->columnViewportPosition(1) + 5,
                     view->rowViewportPosition(2) + w.lstNewPlaylist.RowHeight() / 2);
  desktop::click(view->viewport()->mapToGlobal(third));
  ASSERT_TRUE(desktop::waitUntil([&] {
    return w.lstNewPlaylist.SortedColumn() == 1 && !w.lstNewPlaylist.Sorting() &&
           !w.tmrReorder.IsRunning() && w.lstNewPlaylist.SelCount() == 1;
  })) << w.lstNewPlaylist.SortedColumn()
      << w.lstNewPlaylist.Sorting() << w.tmrReorder.IsRunning() << w.lstNewPlaylist.SelCount();
  fw::ListBox::setSortAwayFromForTests(-1);
  desktop::screenshot(w.widget()->window(), "tracklist-sorted-by-title");
  QStringList shown;
  for (int r = 0; r < w.lstNewPlaylist.RowCount(); ++r) shown << w.lstNewPlaylist.Cell(r, 1);
  const QStringList sorted = {"Ángel",       "Apple Jam",    "Etude nº 2", "Étude nº 3",
                              "étude nº 12", "Scale Drill",  "Take 9",     "Take 10",
                              "zebra Run",   "Москва Blues", "東京 Groove"};
  EXPECT_EQ(shown, sorted) << qPrintable(shown.join(" | "));
  // The third row as it stood when the click came: before the sort landed, or after.
  const QString selected = w.lstNewPlaylist.Cell(w.lstNewPlaylist.ListIndex(), 1);
  EXPECT_TRUE(selected == titles[2] || selected == sorted[2]) << qPrintable(selected);
  general::boolDirty = false;
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
