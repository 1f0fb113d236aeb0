// Benchmark of the track clipboard:
//   clipboard_cut  5,000 selected rows (every tenth) of a 50,000-track playlist
//                  cut as the window's command does: recorded into the
//                  clipboard, their rows and dictionary entries removed, the
//                  total-time label and the playing row found again
//                  ÷ removing the same rows from the list box alone
// Runs alternate between ours and the reference, each on a freshly filled
// list; each figure is a median.
#include "app/trackFields.h"
#include "compare.h"
#include "library/listsView.h"
#include "library/trackClipboard.h"
#include "library/trackListContents.h"
#include "listWindow.h"
#include "platform/framework/Dictionary.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTracks = 50000;
constexpr int kEvery = 10;

fw::Dictionary playlistOf(int tracks) {
  fw::Dictionary dic;
  dic.setValue(QStringLiteral("name"), QStringLiteral("Bench"));
  dic.setValue(QStringLiteral("id"), QStringLiteral("bench"));
  dic.setValue(QStringLiteral("columns"), QStringLiteral("18,200,0,0,0,0,0,0,0,0,0"));
  for (int t = 0; t < tracks; ++t) {
    const QString id = QStringLiteral("2026121320%1").arg(t, 8, 10, QLatin1Char('0'));
    dic.setValue(id, QStringLiteral("Track title number %1").arg(t));
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      const QString a = QLatin1String(f.attribute);
      if (a == QLatin1String("id") || a == QLatin1String("name")) continue;
      QString v = f.defaultText ? QString::fromLatin1(f.defaultText) : QStringLiteral("0");
      if (a == QLatin1String("time")) {
        v = QStringLiteral("00:03:%1.120").arg(t % 60, 2, 10, QLatin1Char('0'));
      }
      if (a == QLatin1String("path")) v = id + QStringLiteral(".mp3");
      dic.setValue(id + QLatin1Char('.') + a, v);
    }
  }
  return dic;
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
  const QString playingID =
      QStringLiteral("2026121320%1").arg(kTracks - 1, 8, 10, QLatin1Char('0'));

  bench::ListWindow ours(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  bench::ListWindow reference(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  reference.Show();
  View view(ours.list);
  listsView::install(&view);
  QApplication::processEvents();

  std::shared_ptr<fw::Dictionary> clip;
  int playingRow = -1;
  int referenceRows = 0;
  const bench::Timing t = bench::interleavedRuns(
      7,
      [&] {
        fill(ours.list, master);
        fw::Dictionary dic = master;
        return bench::secondsOf([&] {
          // As the window's command: the playing row checked, the rows taken,
          // the cut, the label, the playing row found again, a repaint.
          const int before =
              ours.list.CellTag(kTracks - 1, 0).toString() == playingID ? kTracks - 1 : -1;
          const std::vector<int> rows = trackClipboard::selectedRows(ours.list);
          clip = trackClipboard::cut(ours.list, rows, dic, QStringLiteral("/tmp/bench.cvpp"));
          general::calcTotalTime();
          playingRow = before >= 0 ? trackClipboard::rowAfterRemoval(before, rows)
                                   : trackListContents::rowOfID(view, playingID);
          ours.list.widget()->repaint();
        });
      },
      [&] {
        fill(reference.list, master);
        const std::vector<int> rows = trackClipboard::selectedRows(reference.list);
        return bench::secondsOf([&] {
          reference.list.RemoveRows(rows);
          reference.list.widget()->repaint();
        });
      });
  listsView::uninstall(&view);
  referenceRows = reference.list.RowCount();
  const int left = kTracks - kTracks / kEvery;
  if (ours.list.RowCount() != left || referenceRows != left || !clip ||
      clip->Count() != (kTracks / kEvery) * 30 || playingRow != left - 1 ||
      view.label != trackListContents::totalTimeText(
                        left, trackListContents::totalSecondsOf(ListBoxTracks(ours.list)))) {
    std::fprintf(stderr, "clipboard_cut: %d rows, reference %d, playing row %d, label %s\n",
                 ours.list.RowCount(), referenceRows, playingRow, qPrintable(view.label));
    return 1;
  }
  bench::print("clipboard_cut", t, "listbox_remove");
  return 0;
}
