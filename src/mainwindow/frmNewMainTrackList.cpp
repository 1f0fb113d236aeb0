// The main window's track list: its columns, the double-click, the delayed
// in-place edit, heading sorts and drag reorders, the rows' looks and the
// search field.
#include "mainwindow/frmNewMain.h"

#include <algorithm>

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/trackFields.h"
#include "audio/core/playerModule.h"
#include "library/playlistStorage.h"
#include "library/trackListContents.h"
#include "library/trackOrder.h"
#include "library/trackPlay.h"
#include "library/trackRowPaint.h"
#include "mainwindow/paneLayout.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/DragItem.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/WaitUntil.h"

#include <limits>
#include <utility>

namespace {

const QStringList kHeadings = {
    QStringLiteral(" "),      QStringLiteral("Playlist"), QStringLiteral("Length"),
    QStringLiteral("Artist"), QStringLiteral("Album"),    QStringLiteral("Type"),
    QStringLiteral("Volume"), QStringLiteral("Tempo"),    QStringLiteral("Semi-Tones"),
    QStringLiteral("Cents"),  QStringLiteral("Balance")};

}  // namespace

void frmNewMain::bindTrackList() {
  tmrSearch.Action = [this] { tmrSearch_Action(); };
  tmrEditLine.Action = [this] { tmrEditLine_Action(); };
  tmrReorder.Action = [this] { tmrReorder_Action(); };
  // A scan's results are taken the timer's period after the key that started it, or at
  // once when the scan took longer: the scan and the timer's wait run side by side.
  searchPeriod = tmrSearch.Period();
  trackSearch.ResultsReady = [this] {
    const double waited = (fw::Microseconds() - searchStarted) / 1000.0;
    tmrSearch.setPeriod(
        static_cast<int>(std::clamp(searchPeriod - waited, 0.0, 1.0 * searchPeriod)));
    tmrSearch.setRunMode(fw::Timer::RunModes::Single);
  };
  lstNewPlaylist.DoubleClick = [this] { lstNewPlaylist_DoubleClick(); };
  lstNewPlaylist.CellClick = [this](int r, int c, int x, int y) {
    return lstNewPlaylist_CellClick(r, c, x, y);
  };
  lstNewPlaylist.MouseMove = [this](int x, int y) { trackEdit.move(x, y); };
  lstNewPlaylist.MouseUp = [this](int, int) { trackEdit.release(); };
  // A click elsewhere takes the pointer out of the list first: the edit it was
  // waiting for is given up, and no editor opens behind the click.
  lstNewPlaylist.MouseExit = [this] {
    if (trackEdit.leave()) {
      lastClickedRow = lastClickedColumn = -1;
      modReusableMethods::debug(
          QStringLiteral("In-place edit given up: the pointer left the list"));
    }
  };
  lstNewPlaylist.CellAction = [this](int r, int c) { lstNewPlaylist_CellAction(r, c); };
  // An edit cancelled with Escape ends without CellAction: reordering comes
  // back at the end of every edit.
  lstNewPlaylist.CellLostFocus = [this](int, int) {
    lstNewPlaylist.setEnableDragReorder(true);
    modReusableMethods::debug(QStringLiteral("In-place edit ended"));
  };
  lstNewPlaylist.HeaderPressed = [this](int c) { return lstNewPlaylist_HeaderPressed(c); };
  lstNewPlaylist.Sorted = [this] { lstNewPlaylist_Sorted(); };
  lstNewPlaylist.DragRow = [this](fw::DragItem& d, int r) { return lstNewPlaylist_DragRow(d, r); };
  lstNewPlaylist.DragReorderRows = [this](int p, int parent) {
    return lstNewPlaylist_DragReorderRows(p, parent);
  };
  lstNewPlaylist.CellBackgroundPaint = [this](fw::Graphics& g, int r, int c) {
    return lstNewPlaylist_CellBackgroundPaint(g, r, c);
  };
  lstNewPlaylist.CellTextPaint = [this](fw::Graphics& g, int r, int c, int x, int y) {
    return lstNewPlaylist_CellTextPaint(g, r, c, x, y);
  };
  lstLibrary.SelectedChanged = [this] { lstLibrary_SelectedChanged(); };
}

void frmNewMain::setupTrackListColumns() {
  for (int c = 0; c < kHeadings.size(); ++c) {
    lstNewPlaylist.setHeading(c, kHeadings[c]);
  }
  // The title column takes what the mark column leaves of the list inside its
  // vertical scroll bar, and follows the bar as it comes and goes.
  lstNewPlaylist.setColumnWidths(QString::fromLatin1(paneLayout::kTrackListColumns));
  lstNewPlaylist.setColumnMaxWidth(0, 18);
  lstNewPlaylist.setColumnMinWidth(0, 18);
  for (int c = 2; c <= 10; ++c) {
    lstNewPlaylist.setColumnMaxWidth(c, 0);
    lstNewPlaylist.setColumnMinWidth(c, 0);
  }
  lstNewPlaylist.SetFocus();
  lstNewPlaylist.setSortedColumn(-1);
  // A long playlist's titles, then its artists and albums where their columns are shown, are
  // ranked while the program is idle: a first click on one of those headings sorts at once.
  // (CANTAVO_RANK_AHEAD=off leaves them unranked until a click: for tests of a long list's
  // sort in flight.)
  if (qEnvironmentVariable("CANTAVO_RANK_AHEAD") != QLatin1String("off")) {
    lstNewPlaylist.setColumnsRankedAhead({1, 3, 4});
  }
}

void frmNewMain::setTrackLength(int row, const QString& time, int64_t micros) {
  lstNewPlaylist.setCell(row, trackFields::spec(trackFields::Field::time).listCell, time);
  lstNewPlaylist.setRowAmount(row, micros);
}

void frmNewMain::showTotalTime(const QString& text) {
  modReusableMethods::debug(QStringLiteral("Total time shown: ") + text);
  labTotalTime.setText(text);
  labTotalTime.setVisible(true);
}

// --- looks -----------------------------------------------------------------

bool frmNewMain::lstNewPlaylist_CellBackgroundPaint(fw::Graphics& g, int row, int) {
  return trackRowPaint::background(g, lstNewPlaylist, row, general::boolIsDarkMode,
                                   general::boolHasFocus);
}

bool frmNewMain::lstNewPlaylist_CellTextPaint(fw::Graphics& g, int row, int column, int, int) {
  // A selected row shows a selection colour, the list's own or ours, focused or not.
  const bool selected = row >= 0 && row < lstNewPlaylist.RowCount() && lstNewPlaylist.Selected(row);
  trackRowPaint::playingIcon(g, row, column, static_cast<int>(general::intCurrentPlay), isRetina(),
                             selected);
  return false;  // the list draws the cell's text in its own font and colour
}

void frmNewMain::blankCurrentPlayIcon() {
  if (general::strCurrentPlayID.isEmpty()) {
    return;
  }
  const int row = rowOfTrack(general::strCurrentPlayID);
  if (row >= 0) {
    lstNewPlaylist.setRowPicture(row, nullptr);
  }
}

void frmNewMain::markPlaying(int) { lstNewPlaylist.InvalidateCell(-1, -1); }

// --- search -----------------------------------------------------------------

bool frmNewMain::keptLengthTotal(int64_t* micros) const {
  if (ListBoxTracks(lstNewPlaylist).keptLengthTotal(micros)) {
    return true;
  }
  // A search's rows: those with a length kept by the list, the others' sum kept here.
  if (!searchLengths.known || searchLengths.rowsWithout != lstNewPlaylist.RowsWithoutAmount()) {
    return false;
  }
  *micros = lstNewPlaylist.AmountTotal() + searchLengths.without;
  return true;
}

bool frmNewMain::orderPending() const { return lstNewPlaylist.Sorting() || tmrReorder.IsRunning(); }

// The rows a typed search replaces hold an order the playlist has yet to take (a long
// list's sort still in flight, or its order, or a move's, not yet taken): the search waits
// until it has (on a long list a tenth of a second and more after a sort lands), the window
// painting meanwhile and holding the keys typed for after the wait. A quit ends the wait,
// and so does its bound: an order not settled by then is given up (giveUpOrder).
void frmNewMain::letOrderSettle(const QString& waiting) {
  bool stop = false;
  fw::BusyCommand command(fw::BusyCommand::Input::Held);
  command.setStop([&stop] { stop = true; });
  modReusableMethods::debug(waiting + QStringLiteral(" waits for the rows' order"));
  if (!fw::waitUntil([&] { return stop || !orderPending(); }, QDeadlineTimer(kOrderSettleMs)) &&
      !stop) {
    giveUpOrder();
  }
}

void frmNewMain::giveUpOrder() {
  modReusableMethods::debug(
      QStringLiteral("The rows' order did not settle within %1 ms: it is taken now")
          .arg(kOrderSettleMs));
  // The sort the user asked for is carried out now, on this thread (its Sorted runs the
  // timer), and the order the timer is taking is taken now, whole. While a reader holds the
  // playlist (a save in turns, which refuses the keys that start a search, so hardly ever)
  // both stay to land once it has ended, the heading's mark with them.
  if (lstNewPlaylist.Sorting() && !lstNewPlaylist.FinishSort()) {
    modReusableMethods::debug(QStringLiteral("The sort waits for a reader of the playlist"));
  }
  if (tmrReorder.IsRunning() && !lstNewPlaylist.Sorting()) {
    stepOrder(std::numeric_limits<double>::infinity());
  }
}

void frmNewMain::txtSearch_TextChange() {
  const double began = fw::Microseconds() / 1000.0;
  if (orderPending() && !searchAnswersAtOnce) {
    letOrderSettle(QStringLiteral("Search"));
  }
  tmrSearch.setRunMode(fw::Timer::RunModes::Off);
  // While the list shows the whole playlist, its length is kept: a search's total
  // starts from it.
  int64_t whole = 0;
  const bool wholeShown = general::strSearchString.isEmpty() && !searchRows.pending() &&
                          !general::refillPending() && general::currentPlaylistDic &&
                          ListBoxTracks(lstNewPlaylist).keptLengthTotal(&whole);
  if (wholeShown) {
    searchLengths.wholeDic = general::currentPlaylistDic.get();
    searchLengths.wholeStamp = general::currentPlaylistDic->stamp();
    searchLengths.whole = whole;
    searchLengths.wholeTracks = lstNewPlaylist.RowCount();
  }
  searchLengths.stamp = 0;
  searchLengths.misses = {};
  searchLengths.known = false;
  searchRows.clear();
  general::strSearchString = txtSearch.Text();
  if (general::strSearchString.isEmpty()) {
    // A scan still running, or results not yet added, belong to a text that
    // is gone: they never reach the whole list.
    trackSearch.cancel();
    general::endSearch();
  } else {
    if (!searchMemory) {
      searchMemory.emplace();
    }
    general::cancelRefill();
    lstNewPlaylist.setScrollPosition(0);
    // The whole list's rows are kept for the search's clearing (their order is the
    // playlist's: a search waits for it). Rows kept as the search began stay kept while it
    // is typed on.
    if (wholeShown) {
      keptRows.emplace(KeptRows{lstNewPlaylist.TakeRowsOut(), general::currentPlaylistDic.get(),
                                general::currentPlaylistDic->stamp(), false});
    } else {
      lstNewPlaylist.DeleteAllRows();
    }
    general::arraySearchResults.clear();
    // A search unloads the track; but a track the user chose, still loading, is not
    // withdrawn by it: it loads, and the one before goes as it does.
    if (!playerModule::loadInProgress()) playerModule::unloadTrack();
    searchStarted = fw::Microseconds();
    trackSearch.start(general::strSearchString, general::currentPlaylistDic);
  }
  // How the field's change was answered: the key's time stamp (the window
  // system's clock), and when the change began and ended on ours, so that the
  // delay of a key can be read off.
  modReusableMethods::debug(QStringLiteral("Search field \"%1\" after key %2 from %3 to %4 ms")
                                .arg(general::strSearchString,
                                     QString::number(txtSearch.LastKeyTime()),
                                     QString::number(began, 'f', 1),
                                     QString::number(fw::Microseconds() / 1000.0, 'f', 1)));
}

void frmNewMain::clearTracks() { clearTracksForRefill(0); }

std::vector<fw::ListBox::Row> frmNewMain::clearTracksForRefill(size_t rows) {
  // Search results not yet shown, and a refill in slices, belong to the list being
  // replaced.
  general::cancelRefill();
  trackSearch.cancel();
  searchRows.clear();
  searchLengths = {};
  // The whole list is made again (the search's refill has landed): the memory a search
  // kept for it goes back once the program is idle, and rows kept for it are dropped.
  searchMemory.reset();
  keptRows.reset();
  playlistStorage::rowsChanged();
  lstNewPlaylist.setScrollPosition(0);
  std::vector<fw::ListBox::Row> storage = lstNewPlaylist.DeleteAllRowsForRefill(rows);
  lstNewPlaylist.setSortedColumn(-1);
  return storage;
}

bool frmNewMain::showKeptTracks(const fw::Dictionary& dic) {
  // Every change of the playlist changes its stamp, and no other dictionary has had it.
  if (!keptRows || keptRows->dic != &dic || keptRows->stamp != dic.stamp()) {
    keptRows.reset();  // the kept rows, if any, are freed on later turns
    return false;
  }
  makeKeptRowsPending();
  fw::ListBox::TakenRows rows = std::move(keptRows->rows);
  clearTracks();
  lstNewPlaylist.PutRowsBack(std::move(rows));
  return true;
}

void frmNewMain::addTracks(std::vector<fw::ListBox::Row> rows) {
  lstNewPlaylist.AddRows(std::move(rows));
}

void frmNewMain::tmrSearch_Action() {
  tmrSearch.setPeriod(searchPeriod);  // the batches of rows come at the timer's own pace
  if (fw::LateWriters::held()) {
    // A reader walks the playlist (a save): the rows come once it has ended.
    tmrSearch.setRunMode(fw::Timer::RunModes::Single);
    return;
  }
  modReusableMethods::debug(QStringLiteral("Search timer fired"));
  if (!general::currentPlaylistDic) {
    searchRows.clear();
    return;
  }
  QStringList ids;
  std::vector<int> entries;
  uint64_t stamp = 0;
  TrackSearch::Misses misses;
  if (trackSearch.takeResults(&ids, &entries, &stamp, &misses)) {
    modReusableMethods::debug(QStringLiteral("Results: ") + QString::number(ids.size() - 1));
    searchLengths.stamp = stamp;
    searchLengths.matches = static_cast<int>(ids.size());
    searchLengths.misses = std::move(misses);
    searchLengths.known = false;
    searchRows.start(std::move(ids), std::move(entries), stamp);
    lstNewPlaylist.setSortedColumn(-1);
  }
  if (!searchRows.pending()) {
    return;
  }
  // A batch of rows, then the window's turn: the timer brings the next one.
  constexpr double kBatchMicroseconds = 5000;
  QStringList problems;
  std::vector<fw::ListBox::Row> rows;
  try {
    rows = searchRows.next(*general::currentPlaylistDic, kBatchMicroseconds, &problems);
  } catch (const fw::RuntimeException&) {
    modReusableMethods::debug(QStringLiteral("Search error"));
    searchRows.clear();
    return;
  }
  for (const QString& p : problems) {
    modReusableMethods::debug(p);
  }
  lstNewPlaylist.AddRows(std::move(rows));
  if (searchRows.pending()) {
    tmrSearch.setRunMode(fw::Timer::RunModes::Single);
  } else {
    modReusableMethods::debug(QStringLiteral("Search rows shown: ") +
                              QString::number(searchRows.made()));
    makeKeptRowsPending();
    // The search may be typed on: the next key's scan reads the texts, once made.
    trackSearch.prepare(general::currentPlaylistDic);
  }
}

void frmNewMain::makeKeptRowsPending() {
  // A row made shows what its track held then, in the list's own words where a command
  // wrote it: pending again, it is made from the playlist as a rebuild's would be. Done
  // once the results are shown (a look through a long list's rows: not in the key's time),
  // or at the clearing, whichever comes first.
  if (keptRows && !keptRows->pending) {
    keptRows->rows.makePending(trackListContents::playlistRowMaker());
    keptRows->pending = true;
  }
}

// --- playing and editing ----------------------------------------------------

void frmNewMain::lstNewPlaylist_DoubleClick() {
  trackEdit.clear();
  // A double-click below the last row leaves no row selected: nothing plays.
  playChosenRow(lstNewPlaylist.ListIndex());
}

void frmNewMain::playChosenRow(int row) {
  if (row >= 0 && row < lstNewPlaylist.RowCount()) {
    // The track is taken by its identity now: rows may move before it plays.
    const QString id = lstNewPlaylist.CellTag(row, 0).toString();
    if (playerModule::loadInProgress() &&
        id.compare(playerModule::loadingTrack(), Qt::CaseInsensitive) == 0) {
      return;
    }
    if (playerModule::stopLoadThen(QStringLiteral("the choice of track ") + id, [this, id] {
          trackPlay::playRow(lstNewPlaylist, rowOfTrack(id));
        })) {
      return;
    }
  }
  trackPlay::playRow(lstNewPlaylist, row);
}

bool frmNewMain::lstNewPlaylist_CellClick(int row, int column, int, int) {
  trackEdit.press(lstNewPlaylist, row, column);
  lastClickedRow = trackEdit.lastClickedRow;
  lastClickedColumn = trackEdit.lastClickedColumn;
  return false;
}

void frmNewMain::tmrEditLine_Action() {
  int row = -1;
  int column = -1;
  const PendingEdit::Fired fired = trackEdit.fire(lstNewPlaylist, &row, &column);
  lastClickedRow = lastClickedColumn = -1;
  if (fired == PendingEdit::Fired::RowsMoved) {
    // The rows moved under the pointer since the press (a long list's sort landed): the
    // row holds another track now, which the user did not click.
    modReusableMethods::debug(QStringLiteral("In-place edit given up: the rows moved"));
  } else if (fired == PendingEdit::Fired::Edit && !general::refillPending()) {
    lstNewPlaylist.setEnableDragReorder(false);
    modReusableMethods::debug(QStringLiteral("Editing cell in place"));
    lstNewPlaylist.EditCell(row, column);
  }
}

void frmNewMain::lstNewPlaylist_CellAction(int row, int column) {
  if (general::currentPlaylistDic && row >= 0 && row < lstNewPlaylist.RowCount()) {
    const fw::Dictionary& dic = *general::currentPlaylistDic;
    const QString id = lstNewPlaylist.CellTag(row, 0).toString();
    const QString typed = lstNewPlaylist.Cell(row, column);
    // A title erased (Backspace on the selected text, then Return) keeps the
    // title it had.
    const QString kept = trackEdit::committedText(dic, id, column, typed);
    if (kept != typed) {
      lstNewPlaylist.setCell(row, column, kept);
      modReusableMethods::debug(QStringLiteral("Empty title not taken: kept \"%1\"").arg(kept));
    }
    trackEdit::writeBack(*general::currentPlaylistDic, id, column, kept);
  }
  lstNewPlaylist.setEnableDragReorder(true);
}

// --- reordering -------------------------------------------------------------

// Search results still to come join the rows before these are sorted or moved, and a
// list being refilled is whole first.
void frmNewMain::finishSearchRows() {
  general::finishRefill();
  if (searchRows.pending() && general::currentPlaylistDic) {
    QStringList problems;
    lstNewPlaylist.AddRows(searchRows.next(*general::currentPlaylistDic,
                                           std::numeric_limits<double>::infinity(), &problems));
  }
}

bool frmNewMain::lstNewPlaylist_HeaderPressed(int) {
  finishSearchRows();
  playlistStorage::rowsChanged();
  general::boolDirty = true;
  tmrReorder.setRunMode(fw::Timer::RunModes::Multiple);
  return false;  // the list sorts; the timer then takes the new order
}

// A long list's sort lands after the click (fw::ListBox::Sorting): the rows have their
// new order only now. A save that wrote the former order meanwhile has cleared the
// playlist's change, and one under way is made again. The playing track's mark moves with
// its row in the repaint that shows the new order, not once the timer has taken the order
// (a long list's takes it a tenth of a second and more later).
void frmNewMain::lstNewPlaylist_Sorted() {
  playlistStorage::rowsChanged();
  general::boolDirty = true;
  tmrReorder.setRunMode(fw::Timer::RunModes::Multiple);
  updatePlaying();
}

bool frmNewMain::lstNewPlaylist_DragRow(fw::DragItem& drag, int) {
  trackEdit.clear();
  if (general::refillPending()) {
    return false;  // its rows are about to go
  }
  lastClickedRow = lastClickedColumn = -1;
  bool first = true;
  for (int r = 0; r < lstNewPlaylist.RowCount(); ++r) {
    if (!lstNewPlaylist.Selected(r)) {
      continue;
    }
    if (!first) {
      drag.AddItem(0, 0, 20, 4);
    }
    first = false;
    drag.setText(lstNewPlaylist.Cell(r, 0));
  }
  return true;
}

bool frmNewMain::lstNewPlaylist_DragReorderRows(int, int) {
  finishSearchRows();
  playlistStorage::rowsChanged();
  lstNewPlaylist.setSortedColumn(-1);
  general::boolDirty = true;
  tmrReorder.setRunMode(fw::Timer::RunModes::Multiple);
  return false;  // the list moves the rows; the timer then takes the new order
}

void frmNewMain::tmrReorder_Action() {
  if (lstNewPlaylist.Sorting()) {
    tmrReorder.setRunMode(fw::Timer::RunModes::Off);
    reorder.reset();
    return;  // the order comes when the sort lands, which runs the timer again
  }
  // The rows' order becomes the playlist's, so that a rebuild (the end of an
  // import, clearing the search) keeps it and the next save writes it. A long
  // list's takes several of the timer's runs, each a few milliseconds long: the timer
  // runs on until the order has been taken.
  constexpr double kStepMicroseconds = 8000;
  stepOrder(kStepMicroseconds);
}

bool frmNewMain::stepOrder(double microseconds) {
  if (general::currentPlaylistDic) {
    if (!reorder.step(*general::currentPlaylistDic, lstNewPlaylist, microseconds)) {
      return false;
    }
    modReusableMethods::debug(QStringLiteral("Playlist order taken from the track list"));
  }
  tmrReorder.setRunMode(fw::Timer::RunModes::Off);
  reorder.reset();
  updatePlaying();
  return true;
}

void frmNewMain::updatePlaying() {
  // With nothing loaded no row is marked, whatever track was loaded last.
  const int row = playerModule::playerReady ? rowOfTrack(general::strCurrentPlaylistID) : -1;
  if (row >= 0) {
    general::intCurrentPlay = row;
    lstNewPlaylist.InvalidateCell(row, 0);
  }
  lstNewPlaylist.InvalidateCell(-1, -1);
}
