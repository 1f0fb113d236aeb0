// The track list's commands as the user gives them, on the real main window holding a
// playlist of 5,000, 50,000 or 200,000 tracks (the bench document, opened as the
// program opens it), in process. Each command is started from the event loop, as a click
// or a key starts it, and runs to its end. (How long the window stands still is measured
// from outside, on the built program: bench_windowFreezes.) Lines:
//   sort_50000     a click on the Artist heading: from the click until the rows stand
//                  sorted and their order is taken into the playlist (a long list sorts
//                  away from the window's thread: the wait is the user's, not the
//                  thread's), the list painted (the bench playlist's artists follow no
//                  order of the tracks', as a real playlist's do not: the titles,
//                  numbered, would sort into the order the tracks already have)
//                  ÷ a std::stable_sort of the same rows by the same collation keys plus
//                  a vector model's reset in a QTreeView of the same size, painted
//   sort_200000    per track ÷ the same sort per track at 50,000, the medians of the wall
//                  times (what the user waits for); beside, the medians of each sort's
//                  time less the time the window's thread waited, ready, for a processor
//                  (work_ratio: a sort four times as long waits for one on a loaded
//                  machine where the short one mostly does not), and the least of those
//                  runs (least_ratio: the sizes run 14 and 6 sorts, and the least of more
//                  runs is the lower)
//                  (both discard each open's first sort, which is printed on its own:)
//   sort_50000_first, sort_200000_first
//                  the first sort after the 50,000 / 200,000-track playlist opens, which
//                  reads the rows the open left unmade, ÷ the later sorts at that size
//                  (medians of wall times)
//   paste_1000, cut_5000, delete_1
//                  the command at 200,000 ÷ the same command at 5,000 (vs_5000), each
//                  timed from its start until the list has repainted: what a command
//                  costs follows what it changes. The paste copies 1,000
//                  media files of 64 KiB; the cut takes 5,000 rows of a search's
//                  results; Delete one row, answered Yes. Each paste and Delete then
//                  saves the playlist on the window's turns: the save's time is
//                  given beside (save_s), not counted in the command's.
//   search_clear_after_cut_200000
//                  clearing the search after that cut (made in the playlist with the
//                  1,000 tracks pasted into it), per track ÷ the same clear at 50,000
//                  before any cut or paste, the medians of the wall times; beside, the
//                  medians of each clear's time less the time the thread waited, ready,
//                  for a processor (work_ratio: a 50 ms clear on a loaded machine waits
//                  for one where a 10 ms clear mostly does not: a thread that has just
//                  woken runs first for a few milliseconds), and the least of those runs
//                  (least_ratio: on a loaded machine the same clear ran at two speeds
//                  from one run to the next, about a third apart, with no wait, page
//                  fault or save in it, and the least run is the one the machine slowed
//                  least)
//   memory_after_use_50000
//                  resident memory a minute after those commands at 50,000 ÷ at rest
//                  (a minute after the playlist opened); CANTAVO_BENCH_REST_SECONDS
//                  shortens the minute for a quick run
// Runs of the sizes go by turns; each ratio is of medians over the runs.
#include "app/general.h"
#include "benchPlaylist.h"
#include "compare.h"
#include "eventLoopBlocks.h"
#include "library/playlistStorage.h"
#include "listWindow.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "main_window_commands: %s\n", what);
  std::exit(1);
}

double now() { return bench::steadySeconds(); }

// A field of /proc/self/status in MB.
double statusMb(const char* field) {
  const double mb = bench::statusMb(field);
  if (mb < 0) fail("cannot read the field from /proc/self/status");
  return mb;
}

frmNewMain& w() { return frmNewMain::instance(); }
fw::ListBox& list() { return w().lstNewPlaylist; }

// Runs the event loop until done() holds, at most `seconds`; the longest gap between
// two ticks of a 1 ms timer meanwhile (seconds), which is the longest block.
double loopUntil(const std::function<bool()>& done, double seconds = 600) {
  const double longest = bench::longestBlockUntil(done, seconds);
  if (!done()) fail("a command did not end");
  return longest;
}

// Notes the list's paints: a paint of its rows has ended once the event loop's turn
// that made it has returned.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A command started from the event loop: its time from its start until the list has
// repainted (what the user waits for), and the event loop's longest block until
// `settled` holds (the handler and what it leaves to later turns, a save included).
struct Run {
  double seconds = 0;
  double longest = 0;
  double settle = 0;  // from the handler's end until settled
};
Run command(const std::function<void()>& handler, const std::function<bool()>& settled) {
  Run r;
  bool ran = false;
  double start = 0, end = 0;
  PaintWatch paints;
  auto* area = qobject_cast<QAbstractScrollArea*>(list().widget());
  if (area == nullptr) fail("the list has no viewport");
  area->viewport()->installEventFilter(&paints);
  QTimer::singleShot(0, [&] {
    start = now();
    handler();
    end = now();
    paints.painted = false;
    ran = true;
  });
  r.longest = loopUntil([&] {
    if (ran && paints.painted && r.seconds == 0) r.seconds = now() - start;
    return ran && r.seconds > 0 && settled();
  });
  area->viewport()->removeEventFilter(&paints);
  r.settle = now() - end;
  return r;
}

bool saved() { return !playlistStorage::savingInTurns(); }

// The playlist of about `tracks` tracks (a Delete saved takes one) in package `folder` of
// the library, opened; its number of tracks.
int open(const QString& folder, int tracks) {
  w().txtSearch.setText(QString());
  if (!general::loadPlaylistNew(folder) || list().RowCount() < tracks - 100 ||
      list().RowCount() > tracks) {
    std::fprintf(stderr, "%s: %d rows\n", qPrintable(folder), list().RowCount());
    fail("the playlist did not open");
  }
  general::boolDirty = false;
  loopUntil([] { return true; });
  return list().RowCount();
}

void writePackage(const QString& lib, const QString& folder, const QByteArray& xml) {
  QDir().mkpath(lib + "/" + folder + "/Media");
  QFile f(lib + "/" + folder + "/index.xml");
  if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) fail("cannot write");
}

void select(int first, int count) {
  list().setListIndex(-1);
  for (int r = first; r < first + count; ++r) list().setSelected(r, true);
}

// The column the sort's click is on: the artist.
constexpr int kSortColumn = 3;

// The reference of the sort: the rows as a program keeping them in a vector holds them.
struct Reference {
  bench::VectorModel model{11};
  QTreeView view;
  std::vector<bench::VectorModel::Row> rows;
  Reference() { bench::showReference(view, model); }
  double sort() {
    return bench::secondsOf([&] {
      const QCollator collator = fw::ListBox::sortCollator();
      std::vector<QCollatorSortKey> keys;
      keys.reserve(rows.size());
      for (const auto& row : rows) keys.push_back(collator.sortKey(row.cells.at(kSortColumn)));
      std::vector<size_t> order(rows.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      static bool ascending = false;
      ascending = !ascending;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return ascending ? c < 0 : c > 0;
      });
      std::vector<bench::VectorModel::Row> sorted;
      sorted.reserve(rows.size());
      for (size_t i : order) sorted.push_back(std::move(rows[i]));
      rows = model.setRows(std::move(sorted));
      view.viewport()->repaint();
    });
  }
};

// The heading click: the list sorts (a long one away from the window's thread, landing
// later), the reorder timer takes the order into the playlist. The command's wall time
// runs from the click to the end of the timer's action that takes the sorted order; its
// time less the wait of the window's thread for a processor meanwhile; and the event
// loop's longest block until then and until any save that follows has ended.
struct SortRun {
  double wall = 0, work = 0, longest = 0;
};
SortRun sortOnce() {
  QHeaderView* header = nullptr;
  for (QHeaderView* h : list().widget()->findChildren<QHeaderView*>()) header = h;
  if (header == nullptr) fail("no heading");
  double began = 0, queuedBefore = 0, landed = 0, queuedLanded = 0;
  bool took = false;
  const std::function<void()> reorder = w().tmrReorder.Action;
  w().tmrReorder.Action = [&] {
    reorder();
    if (!took && !list().Sorting()) {  // this run took the sorted order
      took = true;
      landed = now();
      queuedLanded = bench::queuedSeconds();
    }
  };
  const Run r = command(
      [&] {
        began = now();
        queuedBefore = bench::queuedSeconds();
        Q_EMIT header->sectionClicked(kSortColumn);
        list().widget()->repaint();
      },
      [&] { return took && w().tmrReorder.RunMode() == fw::Timer::RunModes::Off && saved(); });
  w().tmrReorder.Action = reorder;
  SortRun s;
  s.wall = landed - began;
  s.work = s.wall - (queuedLanded - queuedBefore);
  s.longest = r.longest;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home(QDir::tempPath() + "/cantavo-commands-XXXXXX");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QApplication app(argc, argv);
  std::printf("load_average %s", qPrintable(QString::fromLatin1([] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
              }())));
  const QString lib = home.path() + "/Library";
  fw::Window::setModalResponder([](fw::Window&) {});
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
  w().tmrInit.setRunMode(fw::Timer::RunModes::Off);
  // Delete's question is answered Yes; any other message would be a failure.
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    if (!r.text.startsWith(QStringLiteral("Are you sure"))) {
      std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
      std::exit(1);
    }
    return fw::DialogAnswer{};
  });
  general::fileLibrary = fw::FolderItem(lib);
  general::boolConfirmListDel = true;
  w().Show();
  w().setBounds(0, 0, 1000, 700);

  const std::vector<int> sizes = {5000, 50000, 200000};
  for (int n : sizes) {
    writePackage(lib, QStringLiteral("bench%1.cvpp").arg(n), benchPlaylist::playlistOf(n));
  }
  // The clipboard's 1,000 tracks, each with a 64 KiB media file of its own.
  {
    QByteArray xml = benchPlaylist::playlistOf(1000);
    writePackage(lib, QStringLiteral("source.cvpp"), xml);
    const QByteArray audio(64 * 1024, 'a');
    for (int i = 0; i < 1000; ++i) {
      QFile f(lib + QStringLiteral("/source.cvpp/Media/20240101120000%1.mp3").arg(i));
      if (!f.open(QIODevice::WriteOnly) || f.write(audio) != audio.size()) fail("no media");
    }
    open(QStringLiteral("source.cvpp"), 1000);
    select(0, 1000);
    w().PlaylistCopy();
    if (!general::clipboardPlaylist) fail("nothing copied");
  }
  // The cuts replace the clipboard: each paste gets these tracks back first.
  const std::shared_ptr<fw::Dictionary> pasted = general::clipboardPlaylist;
  const int runs = std::max(1, qEnvironmentVariableIntValue("CANTAVO_BENCH_RUNS"));
  // Seven rounds: a Delete takes milliseconds, and over five rounds its median moved by up
  // to half from one run of the benchmark to the next on a loaded machine.
  const int rounds = runs > 1 ? runs : 7;
  const QString folderOf = QStringLiteral("bench%1.cvpp");
  const auto tracksNow = [] { return list().RowCount(); };

  // --- sort: 50,000 against the reference, 200,000 per track against 50,000 ---
  std::vector<double> sort50, sort200, sortWork50, sortWork200, reference50, sortFirst50,
      sortFirst200;
  Reference reference;
  {
    // The reference's rows: the same cells as the list's rows.
    open(folderOf.arg(50000), 50000);
    for (int r = 0; r < 50000; ++r) {
      QStringList cells;
      for (int c = 0; c < 11; ++c) cells << list().Cell(r, c);
      reference.rows.push_back({cells, list().CellTag(r, 0).toString()});
    }
    reference.model.setRows(reference.rows);
  }
  // The sizes by turns, so that both meet the same load: a round at 50,000, then every
  // other round one at 200,000 too (at least two of those).
  const int rounds200 = std::max(2, rounds / 2);
  for (int round = 0, done200 = 0; round < rounds || done200 < rounds200; ++round) {
    if (round < rounds) {
      open(folderOf.arg(50000), 50000);
      // The first sort reads the rows the open left unmade: a figure of its own.
      sortFirst50.push_back(sortOnce().wall);
      for (int i = 0; i < 2; ++i) {
        const SortRun s = sortOnce();
        sort50.push_back(s.wall);
        sortWork50.push_back(s.work);
        reference50.push_back(reference.sort());
      }
    }
    if (done200 < rounds200 && (round % 2 == 1 || round >= rounds)) {
      open(folderOf.arg(200000), 200000);
      sortFirst200.push_back(sortOnce().wall);  // a figure of its own
      for (int i = 0; i < 2; ++i) {
        const SortRun s = sortOnce();
        sort200.push_back(s.wall);
        sortWork200.push_back(s.work);
      }
      ++done200;
    }
  }

  // --- paste, Delete, cut and the search's clear at 5,000 and 200,000 ---
  struct Size {
    int tracks;
    std::vector<double> paste, pasteSave, del, delSave, cut, clear, clearWork;
  };
  std::vector<Size> both = {{5000, {}, {}, {}, {}, {}, {}, {}},
                            {200000, {}, {}, {}, {}, {}, {}, {}}};
  std::vector<double> clearBefore50, clearWorkBefore50;
  // The search cleared until the list holds `rows` again: the clear's wall time, and its
  // time less the wait for a processor.
  const auto clearTo = [&](int rows) {
    const double queued = bench::queuedSeconds();
    const double wall = bench::secondsOf([&] {
      w().txtSearch.setText(QString());
      loopUntil([&] { return tracksNow() == rows && !w().searchRows.pending(); });
    });
    return std::pair<double, double>(wall, wall - (bench::queuedSeconds() - queued));
  };
  const auto pasteRun = [&](Size& z) {
    general::clipboardPlaylist = pasted;
    const int before = tracksNow();
    const Run r = command([] { w().PlaylistPaste(); }, saved);
    if (tracksNow() != before + 1000 || general::boolDirty) fail("the paste did not save");
    z.paste.push_back(r.seconds);
    z.pasteSave.push_back(r.settle);
    // Untimed: the pasted rows go again, with their files.
    select(before, 1000);
    w().PlaylistClear();
    loopUntil(saved);
  };
  const auto deleteRun = [&](Size& z) {
    const int before = tracksNow();
    select(before / 2, 1);
    const Run r = command([] { w().PlaylistClear(); }, saved);
    if (tracksNow() != before - 1 || general::boolDirty) fail("the delete did not save");
    z.del.push_back(r.seconds);
    z.delSave.push_back(r.settle);
  };
  // Search results of every track (all titles hold "Song"), 5,000 of them cut, and the
  // search cleared; the playlist holds pasted tracks, as one in use does.
  const auto cutRun = [&](Size& z) {
    // The playlist as the bench wrote it (the Delete before took a track), the 1,000
    // tracks pasted into it (untimed).
    writePackage(lib, folderOf.arg(z.tracks), benchPlaylist::playlistOf(z.tracks));
    open(folderOf.arg(z.tracks), z.tracks);
    general::clipboardPlaylist = pasted;
    command([] { w().PlaylistPaste(); }, saved);
    const int tracks = tracksNow();
    if (tracks != z.tracks + 1000) fail("the paste before the cut did not take");
    w().txtSearch.setText(QStringLiteral("Song"));
    loopUntil([&] { return tracksNow() == tracks && !w().searchRows.pending(); });
    select(0, 5000);
    const Run r = command([] { w().PlaylistCut(); }, [] { return true; });
    if (tracksNow() != tracks - 5000) fail("the cut did not take its rows");
    z.cut.push_back(r.seconds);
    const auto [wall, work] = clearTo(tracks - 5000);
    z.clear.push_back(wall);
    z.clearWork.push_back(work);
    // Untimed: the pasted rows (the last) go again with their files, and the playlist is
    // written back as the bench wrote it (that save took the cut too).
    select(tracksNow() - 1000, 1000);
    w().PlaylistClear();
    loopUntil(saved);
    writePackage(lib, folderOf.arg(z.tracks), benchPlaylist::playlistOf(z.tracks));
  };
  const auto clearRun = [&](int tracks) {
    w().txtSearch.setText(QStringLiteral("Song"));
    loopUntil([&] { return tracksNow() == tracks && !w().searchRows.pending(); });
    return clearTo(tracks);
  };
  for (int round = 0; round < rounds; ++round) {
    for (Size& z : both) {
      open(folderOf.arg(z.tracks), z.tracks);
      pasteRun(z);
      deleteRun(z);
      cutRun(z);
    }
    const int tracks = open(folderOf.arg(50000), 50000);
    const auto [wall, work] = clearRun(tracks);
    clearBefore50.push_back(wall / tracks);
    clearWorkBefore50.push_back(work / tracks);
  }
  const auto med = [](const std::vector<double>& v) { return bench::median(v); };
  const double s50 = med(sort50), s200 = med(sort200);
  std::printf("sort_50000 ratio=%.3f ours_s=%.4f stable_sort_model_reset_s=%.4f\n",
              s50 / med(reference50), s50, med(reference50));
  const auto least = [](const std::vector<double>& v) { return *std::ranges::min_element(v); };
  const double w50 = med(sortWork50) / 50000, w200 = med(sortWork200) / 200000;
  std::printf(
      "sort_200000 ratio=%.3f wall_per_track_us=%.3f wall_per_track_at_50000_us=%.3f "
      "work_ratio=%.3f per_track_us=%.3f per_track_at_50000_us=%.3f least_ratio=%.3f\n",
      (s200 / 200000) / (s50 / 50000), s200 / 200000 * 1e6, s50 / 50000 * 1e6, w200 / w50,
      w200 * 1e6, w50 * 1e6, (least(sortWork200) / 200000) / (least(sortWork50) / 50000));
  std::printf("sort_50000_first ratio=%.3f first_s=%.4f later_s=%.4f (%zu opens)\n",
              med(sortFirst50) / s50, med(sortFirst50), s50, sortFirst50.size());
  std::printf("sort_200000_first ratio=%.3f first_s=%.4f later_s=%.4f (%zu opens)\n",
              med(sortFirst200) / s200, med(sortFirst200), s200, sortFirst200.size());
  const auto vs = [&](const char* name, std::vector<double> Size::*field,
                      std::vector<double> Size::*save) {
    const double small = med(both[0].*field), large = med(both[1].*field);
    std::printf("%s vs_5000=%.3f at_200000_s=%.4f at_5000_s=%.4f", name, large / small, large,
                small);
    if (save != nullptr) {
      std::printf(" save_s_at_200000=%.3f save_s_at_5000=%.3f", med(both[1].*save),
                  med(both[0].*save));
    }
    std::printf("\n");
  };
  vs("paste_1000", &Size::paste, &Size::pasteSave);
  vs("cut_5000", &Size::cut, nullptr);
  vs("delete_1", &Size::del, &Size::delSave);
  constexpr double kAfterCut = 200000 + 1000 - 5000;
  const double clearAfter = med(both[1].clear) / kAfterCut;
  const double clearWorkAfter = med(both[1].clearWork) / kAfterCut;
  std::printf(
      "search_clear_after_cut_200000 ratio=%.3f wall_per_track_us=%.3f "
      "wall_per_track_at_50000_before_cut_us=%.3f work_ratio=%.3f per_track_us=%.3f "
      "per_track_at_50000_before_cut_us=%.3f least_ratio=%.3f\n",
      clearAfter / med(clearBefore50), clearAfter * 1e6, med(clearBefore50) * 1e6,
      clearWorkAfter / med(clearWorkBefore50), clearWorkAfter * 1e6, med(clearWorkBefore50) * 1e6,
      (least(both[1].clearWork) / kAfterCut) / least(clearWorkBefore50));
  std::fflush(stdout);

  // --- memory at 50,000: at rest, and a minute after the commands ---
  const int rest = qEnvironmentVariableIsSet("CANTAVO_BENCH_REST_SECONDS")
                       ? qEnvironmentVariableIntValue("CANTAVO_BENCH_REST_SECONDS")
                       : 60;
  const auto idle = [&] {
    const double until = now() + rest;
    loopUntil([&] { return now() >= until; }, rest + 60.0);
  };
  open(folderOf.arg(50000), 50000);
  idle();
  const double atRest = statusMb("VmRSS");
  Size z{50000, {}, {}, {}, {}, {}, {}, {}};
  sortOnce();
  pasteRun(z);
  deleteRun(z);
  cutRun(z);
  idle();
  const double afterUse = statusMb("VmRSS");
  std::printf("memory_after_use_50000 ratio=%.3f after_use_mb=%.1f at_rest_mb=%.1f rest_s=%d\n",
              afterUse / atRest, afterUse, atRest, rest);
  std::printf("load_average %s", qPrintable(QString::fromLatin1([] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
              }())));
  fw::DialogGateway::setResponder({});
  return 0;
}
