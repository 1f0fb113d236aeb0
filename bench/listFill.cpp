// Benchmark of filling the framework's list box, the way a playlist fills the
// track list, against a plain Qt item view:
//   list_fill  50,000 rows of 11 texts: built as rows, added in one batch and
//              the visible part painted once
//              ÷ the same texts put as rows into a plain vector-backed table
//              model (bench::VectorModel, reset with them) shown by a QTreeView,
//              painted once
// Runs alternate between the two, and so does which of them runs first in a round
// (bench::inTurns); each figure is the median of its runs.
#include "compare.h"
#include "listWindow.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTreeView>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 11;
constexpr int kRuns = 16;

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long minorFaults() {
  rusage u = {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  // The texts of a playlist's rows: title, length, artist, album, type and the
  // adjustments, as the track list shows them.
  std::vector<QStringList> texts(kRows);
  for (int r = 0; r < kRows; ++r) {
    texts[static_cast<size_t>(r)] =
        QStringList{QString(),
                    QStringLiteral("Track title number %1").arg(r),
                    QStringLiteral("00:03:%1.120").arg(r % 60, 2, 10, QLatin1Char('0')),
                    QStringLiteral("Artist %1").arg(r % 97),
                    QStringLiteral("Album %1").arg(r % 31),
                    QStringLiteral("MP3"),
                    QStringLiteral("50%"),
                    QStringLiteral("100%"),
                    QStringLiteral("0"),
                    QStringLiteral("0"),
                    QStringLiteral("0")};
  }

  bench::ListWindow ours(QStringLiteral("18,357,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  QTreeView reference;
  bench::VectorModel model(kColumns);
  bench::showReference(reference, model);
  QApplication::processEvents();

  std::vector<double> oursTimes;
  std::vector<double> referenceTimes;
  std::vector<double> oursFaults;
  std::vector<double> referenceFaults;
  const auto runOurs = [&]() -> bool {
    bench::freeDroppedRows();
    const long faults = minorFaults();
    oursTimes.push_back(seconds([&] {
      std::vector<fw::ListBox::Row> rows(kRows);
      for (int r = 0; r < kRows; ++r) {
        rows[static_cast<size_t>(r)].cells = texts[static_cast<size_t>(r)];
        rows[static_cast<size_t>(r)].tags = {QStringLiteral("id%1").arg(r)};
      }
      ours.list.DeleteAllRows();
      ours.list.AddRows(std::move(rows));
      ours.list.widget()->repaint();
    }));
    oursFaults.push_back(static_cast<double>(minorFaults() - faults));
    if (ours.list.RowCount() != kRows) {
      std::fprintf(stderr, "list_fill: the list holds %d rows\n", ours.list.RowCount());
      return false;
    }
    return true;
  };
  const auto runReference = [&]() -> bool {
    std::vector<bench::VectorModel::Row> dropped;
    const long faults = minorFaults();
    referenceTimes.push_back(seconds([&] {
      std::vector<bench::VectorModel::Row> rows(kRows);
      for (int r = 0; r < kRows; ++r) {
        rows[static_cast<size_t>(r)].cells = texts[static_cast<size_t>(r)];
        rows[static_cast<size_t>(r)].id = QStringLiteral("id%1").arg(r);
      }
      dropped = model.setRows(std::move(rows));
      reference.repaint();
    }));
    referenceFaults.push_back(static_cast<double>(minorFaults() - faults));
    if (model.rowCount() != kRows) {
      std::fprintf(stderr, "list_fill: the reference holds %d rows\n", model.rowCount());
      return false;
    }
    return true;
  };
  bool filled = true;
  for (int run = 0; run < kRuns && filled; ++run) {
    bench::inTurns(
        run, [&] { filled = filled && runOurs(); }, [&] { filled = filled && runReference(); });
  }
  if (!filled) return 1;

  // For the record beside the ratio: every row selected one by one (as the
  // Select All command does), then scrolled to the end and repainted.
  const double selectAll = seconds([&] {
    for (int r = 0; r < kRows; ++r) ours.list.setSelected(r, true);
    ours.list.setScrollPosition(kRows - 1);
    ours.list.widget()->repaint();
  });
  if (ours.list.SelCount() != kRows) {
    std::fprintf(stderr, "list_fill: %d rows selected\n", ours.list.SelCount());
    return 1;
  }

  const double o = bench::median(oursTimes);
  const double ref = bench::median(referenceTimes);
  std::printf(
      "list_fill ratio=%.3f ours_ms=%.1f vector_model_ms=%.1f rows=%d select_all_ms=%.1f "
      "ours_page_faults=%.0f vector_model_page_faults=%.0f\n",
      o / ref, o * 1000, ref * 1000, kRows, selectAll * 1000, bench::median(oursFaults),
      bench::median(referenceFaults));
  return 0;
}
