// Benchmark of the track clipboard:
//   clipboard_cut  5,000 selected rows (every tenth) of a 50,000-track playlist
//                  (the bench document, read as the program reads it) cut as
//                  the window's command does: recorded into the clipboard,
//                  their rows and dictionary entries removed, the total-time
//                  label and the playing row found again
//                  ÷ the same rows (the same texts) removed from a vector-backed model
//                  shown in a QTreeView of the same size, one contiguous range at a time
//                  (from the last), as a model removes rows, the view painted
//   clipboard_cut_after_read  the same cut once every field of every track
//                  has been read one by one, track by track down the list, the read untimed ÷ the
//                  same reference; the ratio to the fresh cut is printed beside (vs_fresh_cut),
//                  with the page faults of both cuts
// Runs go by turns (fresh cut, reference, cut after a read), each on a freshly
// filled list; each figure is a median.
#include "app/trackEntry.h"
#include "app/trackFields.h"
#include "benchPlaylist.h"
#include "compare.h"
#include "library/listsView.h"
#include "library/playlistDocument.h"
#include "library/trackClipboard.h"
#include "library/trackListContents.h"
#include "listWindow.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/XmlDocument.h"

#include <QApplication>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTracks = 50000;
constexpr int kEvery = 10;

// The playlist as the program holds it once opened: the bench document (each track's
// values its own) read by the document reader.
fw::Dictionary playlistOf(int tracks) {
  fw::XmlDocument doc;
  const std::unique_ptr<fw::Dictionary> dic = playlistDocument::readText(
      doc, benchPlaylist::playlistOf(tracks), QStringLiteral("/tmp/bench.cvpp/index.xml"), nullptr);
  return std::move(*dic);
}

// What a command that reads every field of every track one by one does to the
// dictionary: each track of the list's rows (as the playlist export goes through
// them), each of its fields' values through TrackEntry.
size_t readEveryField(const fw::ListBox& list, const fw::Dictionary& dic) {
  size_t chars = 0;
  for (int row = 0; row < list.RowCount(); ++row) {
    const TrackEntry track(dic, list.CellTag(row, 0).toString());
    chars += static_cast<size_t>(track.title().toString().size());
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (f.field == trackFields::Field::id || f.field == trackFields::Field::name) continue;
      chars += static_cast<size_t>(track.value(f.field, QVariant()).toString().size());
    }
  }
  return chars;
}

// The lists view the total-time label goes to.
class View : public listsView::NoLists {
 public:
  explicit View(fw::ListBox& list) : mList(list) {}
  int trackCount() const override { return mList.RowCount(); }
  QString trackCell(int row, int column) const override { return mList.Cell(row, column); }
  QString trackTag(int row, int column) const override {
    return mList.CellTag(row, column).toString();
  }
  bool keptLengthTotal(int64_t* micros) const override {
    return ListBoxTracks(mList).keptLengthTotal(micros);
  }
  void showTotalTime(const QString& text) override { label = text; }
  QString label;

 private:
  fw::ListBox& mList;
};

long minorFaults() {
  rusage u = {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void fill(fw::ListBox& list, const fw::Dictionary& dic) {
  list.DeleteAllRows();
  fw::Dictionary copy = dic;
  list.AddRows(trackListContents::build(copy).rows);
  for (int r = 0; r < list.RowCount(); r += kEvery) list.setSelected(r, true);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const fw::Dictionary master = playlistOf(kTracks);
  // The last track's identifier, as the bench document names it.
  const QString playingID = QStringLiteral("20240101120000%1").arg(kTracks - 1);

  bench::ListWindow ours(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  bench::VectorModel referenceModel(11);
  QTreeView referenceView;
  bench::showReference(referenceView, referenceModel);
  View view(ours.list);
  listsView::install(&view);
  QApplication::processEvents();

  std::shared_ptr<fw::Dictionary> clip;
  int playingRow = -1;
  int referenceRows = 0;
  size_t readChars = 0;
  // One cut as the window's command does it: the playing row checked, the rows taken,
  // the cut, the label, the playing row found again, a repaint. `read` first reads
  // every field (untimed).
  const auto cutOnce = [&](bool read, std::vector<double>& faults) {
    fill(ours.list, master);
    fw::Dictionary dic = master;
    if (read) readChars = readEveryField(ours.list, dic);
    const long before = minorFaults();
    const double s = bench::secondsOf([&] {
      const int playing =
          ours.list.CellTag(kTracks - 1, 0).toString() == playingID ? kTracks - 1 : -1;
      const std::vector<int> rows = trackClipboard::selectedRows(ours.list);
      clip = trackClipboard::cut(ours.list, rows, dic, QStringLiteral("/tmp/bench.cvpp"));
      general::calcTotalTime();
      playingRow = playing >= 0 ? trackClipboard::rowAfterRemoval(playing, rows)
                                : view.rowOfTrack(playingID);
      ours.list.widget()->repaint();
    });
    faults.push_back(static_cast<double>(minorFaults() - before));
    return s;
  };
  // The reference's rows: the list's texts as it is filled; the rows the cut takes.
  fill(ours.list, master);
  std::vector<bench::VectorModel::Row> allRows;
  for (int r = 0; r < ours.list.RowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < 11; ++c) cells << ours.list.Cell(r, c);
    allRows.push_back({cells, ours.list.CellTag(r, 0).toString()});
  }
  const std::vector<int> cutRows = trackClipboard::selectedRows(ours.list);
  std::vector<double> fresh, afterRead, referenceRuns, freshFaults, readFaults;
  bool good = true;
  const auto check = [&] {
    const int left = kTracks - kTracks / kEvery;
    good = good && ours.list.RowCount() == left && clip &&
           trackClipboard::trackCount(*clip) == kTracks / kEvery && playingRow == left - 1 &&
           view.label == trackListContents::totalTimeText(
                             left, trackListContents::totalSecondsOf(ListBoxTracks(ours.list)));
  };
  for (int i = 0; i < 7; ++i) {
    fresh.push_back(cutOnce(false, freshFaults));
    check();
    referenceModel.setRows(allRows);
    QApplication::processEvents();
    referenceRuns.push_back(bench::secondsOf([&] {
      for (auto it = cutRows.rbegin(); it != cutRows.rend();) {
        const int last = *it;
        int first = last;
        for (++it; it != cutRows.rend() && *it == first - 1; ++it) first = *it;
        referenceModel.removeRange(first, last);
      }
      referenceView.viewport()->repaint();
    }));
    afterRead.push_back(cutOnce(true, readFaults));
    check();
  }
  listsView::uninstall(&view);
  referenceRows = referenceModel.rowCount();
  if (!good || referenceRows != kTracks - kTracks / kEvery || readChars == 0) {
    std::fprintf(stderr, "clipboard_cut: %d rows, reference %d, playing row %d, label %s\n",
                 ours.list.RowCount(), referenceRows, playingRow, qPrintable(view.label));
    return 1;
  }
  const bench::Timing t{bench::median(fresh), bench::median(referenceRuns), fresh.front(),
                        referenceRuns.front()};
  const bench::Timing r{bench::median(afterRead), bench::median(referenceRuns), afterRead.front(),
                        referenceRuns.front()};
  bench::print("clipboard_cut", t, "vector_model_remove");
  std::printf(
      "clipboard_cut_after_read ratio=%.3f ours_s=%.3f vector_model_remove_s=%.3f "
      "vs_fresh_cut=%.2f ours_page_faults=%.0f fresh_cut_page_faults=%.0f\n",
      r.ratio(), r.ours, r.reference, r.ours / t.ours, bench::median(readFaults),
      bench::median(freshFaults));
  return 0;
}
