// The main window's track clipboard commands on the track list: copy, cut,
// paste, delete and select all, the list's keys and Edit-menu handlers, and
// its contextual menu.
#include "mainwindow/frmNewMain.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "library/playlistStorage.h"
#include "library/trackClipboard.h"
#include "library/trackListContents.h"
#include "library/trackPlay.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/MenuItem.h"
#include "transfer/audioImport.h"

#include <optional>

namespace {

// The most track titles a paste's report names one by one.
constexpr int kReportedTitles = 12;

// The titles one a line (each ended by a line end), the first kReportedTitles
// of them, then how many more there are.
QString titleList(const QStringList& titles) {
  QString text;
  for (qsizetype i = 0; i < titles.size() && i < kReportedTitles; ++i) {
    text += titles[i] + QLatin1Char('\n');
  }
  if (titles.size() > kReportedTitles) {
    text += QStringLiteral("… and %1 more\n").arg(titles.size() - kReportedTitles);
  }
  return text;
}

QString skippedReport(const QStringList& titles) {
  QString text = QStringLiteral(
      "These tracks could not be pasted: their audio files are missing or could not be "
      "copied.\n");
  for (qsizetype i = 0; i < titles.size() && i < kReportedTitles; ++i) {
    text += QLatin1Char('\n') + titles[i];
  }
  if (titles.size() > kReportedTitles) {
    text += QStringLiteral("\n… and %1 more").arg(titles.size() - kReportedTitles);
  }
  return text;
}

// A paste or a delete is saved at once, with the files it copied or that now
// go (the package's journal keeps the two one unit until then): on the
// window's turns, so that a large playlist's save never holds the window; the
// save clears the changed flag once the playlist stands written. While a
// search shows only some rows, the save waits for the next save point, which
// ends the search first; the journal keeps the unit meanwhile.
void saveTrackEdit() {
  if (!listsView::installed() || !listsView::current().searchText().isEmpty()) {
    return;
  }
  playlistStorage::saveInTurns();
}

}  // namespace

void frmNewMain::bindClipboard() {
  lstNewPlaylist.onConstructContextualMenu = [this](fw::MenuItem& base, int x, int y) {
    return lstNewPlaylist_ConstructContextualMenu(base, x, y);
  };
  lstNewPlaylist.KeyDown = [this](const QString& key) { return lstNewPlaylist_KeyDown(key); };
  lstNewPlaylist.AddMenuHandler(QStringLiteral("EditCut"), [this] {
    PlaylistCut();
    return true;
  });
  lstNewPlaylist.AddMenuHandler(QStringLiteral("EditCopy"), [this] {
    PlaylistCopy();
    return true;
  });
  lstNewPlaylist.AddMenuHandler(QStringLiteral("EditPaste"), [this] {
    PlaylistPaste();
    return true;
  });
  lstNewPlaylist.AddMenuHandler(QStringLiteral("EditClear"), [this] {
    PlaylistClear();
    return true;
  });
}

bool frmNewMain::lstNewPlaylist_KeyDown(const QString& key) {
  // A key pressed while a press on the selected row waits to open the title editor is
  // meant for the list: the edit is given up, so that no editor opens behind what the
  // key does (Backspace's delete question) or takes the keys typed after it.
  if (trackEdit.pending()) {
    trackEdit.clear();
    lastClickedRow = lastClickedColumn = -1;
    modReusableMethods::debug(QStringLiteral("In-place edit given up for a key"));
  }
  // Backspace, and Delete as Linux users press it: the same question.
  if (key == QString(QChar(fw::KeyCode::Backspace)) || key == QString(QChar(fw::KeyCode::Delete))) {
    PlaylistClear();
    return true;
  }
  if (key.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 &&
      lstNewPlaylist.Modifiers().testFlag(Qt::ControlModifier)) {
    PlaylistSelectAll();
    return true;
  }
  return false;
}

bool frmNewMain::lstNewPlaylist_ConstructContextualMenu(fw::MenuItem&, int, int) {
  trackEdit.pauseForMenu();
  playlistContextMenu();
  return false;  // the menu has been shown and run; the list adds none of its own
}

std::unique_ptr<fw::MenuItem> frmNewMain::playlistMenu() const {
  auto menu = std::make_unique<fw::MenuItem>();
  const bool selection = lstNewPlaylist.ListIndex() != -1;
  if (selection) {
    for (const char* caption : {"Play Track", "-", "Cut", "Copy"}) {
      menu->AddItem(QString::fromLatin1(caption));
    }
  }
  menu->AddItem(QStringLiteral("Paste"));
  if (selection) {
    menu->AddItem(QStringLiteral("Delete"));
  }
  return menu;
}

void frmNewMain::playlistContextMenu() {
  const std::unique_ptr<fw::MenuItem> menu = playlistMenu();
  modReusableMethods::debug(QStringLiteral("Track list menu with %1 items").arg(menu->Count()));
  const fw::MenuItem* chosen = menu->PopUp();
  modReusableMethods::debug(QStringLiteral("Track list menu closed: ") +
                            (chosen != nullptr ? chosen->Text() : QStringLiteral("no choice")));
  if (chosen != nullptr) {
    runPlaylistMenuItem(chosen->Text());
  }
}

void frmNewMain::runPlaylistMenuItem(const QString& caption) {
  // Every choice counts as a change, as the menu always did.
  general::boolDirty = true;
  const auto is = [&](const char* c) {
    return caption.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
  };
  if (is("Play Track")) {
    playChosenRow(lstNewPlaylist.ListIndex());
  } else if (is("Cut")) {
    PlaylistCut();
  } else if (is("Copy")) {
    PlaylistCopy();
  } else if (is("Paste")) {
    PlaylistPaste();
  } else if (is("Delete")) {
    PlaylistClear();
  }
}

void frmNewMain::PlaylistCopy() {
  general::finishRefill();
  if (!general::currentPlaylistDic) {
    return;
  }
  std::shared_ptr<fw::Dictionary> clip = trackClipboard::copy(
      lstNewPlaylist, *general::currentPlaylistDic, trackClipboard::openPackageFolder());
  if (clip) {
    trackClipboard::replaceClipboard(std::move(clip));
    general::strLastCopy = QStringLiteral("playlist");
    cutListName.clear();
    modReusableMethods::debug(QStringLiteral("Copied %1 track(s)")
                                  .arg(trackClipboard::trackCount(*general::clipboardPlaylist)));
  }
}

void frmNewMain::PlaylistCut() {
  general::finishRefill();
  if (!general::currentPlaylistDic || lstNewPlaylist.ListIndex() == -1) {
    return;
  }
  const int playing = playingRowHeld();
  const std::vector<int> rows = trackClipboard::selectedRows(lstNewPlaylist);
  keepTotalOver(rows);
  std::shared_ptr<fw::Dictionary> clip = trackClipboard::cut(
      lstNewPlaylist, rows, *general::currentPlaylistDic, trackClipboard::openPackageFolder());
  if (!clip) {
    return;
  }
  trackClipboard::replaceClipboard(std::move(clip));
  general::strLastCopy = QStringLiteral("playlist");
  cutListName.clear();
  modReusableMethods::debug(QStringLiteral("Cut %1 track(s)")
                                .arg(trackClipboard::trackCount(*general::clipboardPlaylist)));
  general::boolDirty = true;
  general::calcTotalTime();
  followPlayingTrack(playing, rows);
  playerModule::stopLoadOfRemovedTrack();
}

void frmNewMain::PlaylistPaste() {
  if (!general::clipboardPlaylist || !general::currentPlaylistDic) {
    return;
  }
  pasteTracks(general::clipboardPlaylist);
}

void frmNewMain::pasteTracks(std::shared_ptr<const fw::Dictionary> clipboard) {
  general::finishRefill();
  if (!general::currentPlaylistDic || !clipboard) {
    return;
  }
  // While the copies are made the window takes no command (a cut, a delete, an import
  // would change the playlist, the clipboard or the package under the paste), and a
  // quit waits for the paste or cuts it short; the reports after it are its own.
  std::optional<fw::BusyCommand> command(std::in_place);
  modReusableMethods::debug(
      QStringLiteral("Pasting %1 track(s)").arg(trackClipboard::trackCount(*clipboard)));
  // A save still under way would settle the package's journal while it names the
  // paste's copies and no track lists them yet, and remove them: it ends here, and the
  // save after the paste writes what it would have.
  const bool wasSaving = playlistStorage::savingInTurns();
  playlistStorage::cancelSaveInTurns();
  const trackClipboard::PasteResult r =
      trackClipboard::paste(lstNewPlaylist, *general::currentPlaylistDic,
                            trackClipboard::openPackageFolder(), *clipboard);
  if (!r.ran) {
    if (wasSaving) {
      saveTrackEdit();
    }
    return;
  }
  modReusableMethods::debug(
      QStringLiteral("Pasted %1 track(s), %2 left out").arg(r.appended).arg(r.skipped.size()));
  // Rows that went in are saved with the playlist, however the paste ended.
  if (r.completed || r.appended > 0) {
    general::boolDirty = true;
    general::calcTotalTime();
  }
  if (r.appended > 0 || wasSaving) {
    saveTrackEdit();
  }
  command.reset();
  if (r.stopped) {
    return;  // the program is ending: what could not be pasted is not reported
  }
  // Tracks whose copies found the disk full are named as the import names its
  // files, apart from those whose files are missing.
  if (!r.noSpace.isEmpty()) {
    fw::MessageBox(QString(), audioImport::noSpaceMessage(titleList(r.noSpace)),
                   {QStringLiteral("OK")}, widget());
  }
  QStringList otherwise = r.skipped;
  for (const QString& title : r.noSpace) otherwise.removeOne(title);
  if (!otherwise.isEmpty()) {
    fw::MessageBox(QString(), skippedReport(otherwise), {QStringLiteral("OK")}, widget());
  }
  // A failure on the way ended the paste: the tracks after it were not treated.
  if (!r.completed) {
    const int offered = trackClipboard::trackCount(*clipboard);
    const qsizetype notPasted = offered - r.appended - r.skipped.size();
    fw::MessageBox(QString(),
                   QStringLiteral("%1 of the %2 tracks could not be pasted: the paste stopped at "
                                  "a track of the clipboard that could not be read.")
                       .arg(notPasted)
                       .arg(offered),
                   {QStringLiteral("OK")}, widget());
  }
}

void frmNewMain::PlaylistClear() {
  general::finishRefill();
  if (!general::currentPlaylistDic || lstNewPlaylist.ListIndex() == -1) {
    return;
  }
  if (general::boolConfirmListDel &&
      fw::MessageBox(
          QString(),
          QStringLiteral(
              "Are you sure you want to remove the selected track(s) from the playlist?"),
          {QStringLiteral("Yes"), QStringLiteral("No")}, widget(), 0, 1) != 0) {
    return;
  }
  const int playing = playingRowHeld();
  const std::vector<int> rows = trackClipboard::selectedRows(lstNewPlaylist);
  keepTotalOver(rows);
  general::checkCreateFolders();
  const int removed = trackClipboard::remove(
      lstNewPlaylist, *general::currentPlaylistDic, trackClipboard::openPackageFolder(),
      general::clipboardPlaylist.get(), general::tempFolder());
  if (removed > 0) {
    general::boolDirty = true;
  }
  modReusableMethods::debug(QStringLiteral("Deleted %1 track(s)").arg(removed));
  general::calcTotalTime();
  followPlayingTrack(playing, rows);
  playerModule::stopLoadOfRemovedTrack();
  if (removed > 0) {
    saveTrackEdit();
  }
}

void frmNewMain::PlaylistSelectAll() {
  general::finishRefill();
  trackClipboard::selectAll(lstNewPlaylist);
  modReusableMethods::debug(QStringLiteral("Selected all %1 rows").arg(lstNewPlaylist.SelCount()));
}

void frmNewMain::keepTotalOver(const std::vector<int>& rows) {
  SearchLengths& s = searchLengths;
  const int without = lstNewPlaylist.RowsWithoutAmount();
  if (without == 0 || rows.empty() || !general::currentPlaylistDic) {
    return;  // the list keeps the total itself
  }
  const fw::Dictionary& dic = *general::currentPlaylistDic;
  if (!s.known || s.rowsWithout != without) {
    // Once a search: its rows' sum is the whole length less the tracks it left out,
    // while the playlist is as the search found it and the rows are the ones it found.
    s.known = false;
    const int missed = static_cast<int>(s.misses.entries.size());
    if (searchRows.pending() || s.stamp == 0 || s.wholeDic != &dic || s.wholeStamp != s.stamp ||
        dic.stamp() != s.stamp || !s.misses.whole || without != s.matches ||
        lstNewPlaylist.RowCount() != without || s.matches + missed != s.wholeTracks) {
      return;  // the total is counted over the rows
    }
    s.without = s.whole - trackListContents::lengthMicrosAt(dic, s.misses.entries.data(), missed);
    s.known = true;
  }
  // The rows going without a length take theirs off the sum.
  const std::vector<QStringView> ids = lstNewPlaylist.CellTagTexts(rows, 0);
  std::vector<QStringView> going;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (lstNewPlaylist.RowAmount(rows[i]) == fw::ListBox::kNoAmount) {
      going.push_back(ids[i]);
    }
  }
  s.without -= trackListContents::lengthMicrosOf(dic, going.data(), static_cast<int>(going.size()));
  s.rowsWithout = without - static_cast<int>(going.size());
}

int frmNewMain::playingRowHeld() const {
  const int row = static_cast<int>(general::intCurrentPlay);
  if (general::strCurrentPlayID.isEmpty() || row < 0 || row >= lstNewPlaylist.RowCount() ||
      lstNewPlaylist.CellTag(row, 0).toString() != general::strCurrentPlayID) {
    return -1;
  }
  return row;
}

void frmNewMain::followPlayingTrack(int playingBefore, const std::vector<int>& removed) {
  if (general::strCurrentPlayID.isEmpty()) {
    general::intCurrentPlay = -1;
  } else if (playingBefore >= 0) {
    general::intCurrentPlay = trackClipboard::rowAfterRemoval(playingBefore, removed);
  } else {
    general::intCurrentPlay = rowOfTrack(general::strCurrentPlayID);
  }
  lstNewPlaylist.InvalidateCell(-1, -1);
}
