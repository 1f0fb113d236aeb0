// The event loop's longest block during one command on the real main window, in a
// fresh process right after the playlist of N tracks opened (the first run of each
// command after an open, which meets the memory the open left unwritten):
//   probe_trackListBlocks COMMAND N [REPEATS]
// COMMAND is one of
//   clear_all    clearing a search every track matches
//   clear_some   clearing a search about 5 % of the tracks match, after a heading sort
//                and a Delete
//   clear_changed
//                clearing a search every track matches after a title was written again:
//                the rows kept for the search dropped, the list rebuilt (a second after the
//                clear included, for the kept rows freed on later turns)
//   sort         the first heading click after the open
//   paste        a paste of 1,000 tracks (media files of 64 KiB)
//   page         Shift+Page Down, ten times from the first row (the worst of them)
//   cut          a cut of 5,000 rows of a search every track matches
//   cut_after_pastes
//                the same cut after three pastes of 1,000 tracks, each deleted again
//   type         the first letter of a search typed after a Delete
//   delete       a Delete of one track, answered Yes, its save included
// Prints "COMMAND_N longest_block_ms=B wall_ms=W": B the longest gap between two ticks of
// a 1 ms timer from the command's start until it and what it leaves to later turns (a
// save, rows still to add) have ended, W that whole time; with REPEATS, the command runs
// that many times in the same process and the worst and each run are printed.
#include "app/general.h"
#include "benchPlaylist.h"
#include "eventLoopBlocks.h"
#include "library/playlistStorage.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "track_list_blocks: %s\n", what);
  std::exit(1);
}

double now() { return bench::steadySeconds(); }

frmNewMain& w() { return frmNewMain::instance(); }
fw::ListBox& list() { return w().lstNewPlaylist; }

// Runs the event loop until done() holds; the longest gap between two ticks of a 1 ms
// timer meanwhile (seconds).
double loopUntil(const std::function<bool()>& done, double seconds = 600) {
  const double longest = bench::longestBlockUntil(done, seconds);
  if (!done()) fail("a command did not end");
  return longest;
}

struct Run {
  double longest = 0;
  double wall = 0;
};

// `handler` started from the event loop; the longest block until it has run and
// `settled` holds.
Run command(const std::function<void()>& handler, const std::function<bool()>& settled) {
  Run r;
  bool ran = false;
  const double began = now();
  QTimer::singleShot(0, [&] {
    handler();
    ran = true;
  });
  r.longest = loopUntil([&] { return ran && settled(); });
  r.wall = now() - began;
  return r;
}

bool saved() { return !playlistStorage::savingInTurns(); }
#ifdef PROBE_BASELINE
bool refillPendingNow() { return false; }
#else
bool refillPendingNow() { return general::refillPending(); }
#endif
bool listSettled() {
  return saved() && !w().searchRows.pending() && !w().trackSearch.running() &&
         !w().tmrSearch.IsRunning() && !list().Sorting() && !w().tmrReorder.IsRunning() &&
         !refillPendingNow();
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

void search(const QString& text) {
  w().txtSearch.setText(text);
  loopUntil(listSettled);
}

void deleteOne() {
  select(list().RowCount() / 2, 1);
  w().PlaylistClear();
  loopUntil(listSettled);
}

void sortOnce() {
  QHeaderView* header = nullptr;
  for (QHeaderView* h : list().widget()->findChildren<QHeaderView*>()) header = h;
  if (header == nullptr) fail("no heading");
  Q_EMIT header->sectionClicked(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: probe_trackListBlocks COMMAND N [REPEATS]");
  const QString what = QString::fromLatin1(argv[1]);
  const int tracks = std::atoi(argv[2]);
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home(QDir::tempPath() + "/cantavo-blocks-XXXXXX");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QApplication app(argc, argv);
  const QString lib = home.path() + "/Library";
  fw::Window::setModalResponder([](fw::Window&) {});
  // The window made on an empty home says so: answered; from then on only Delete's question
  // is expected.
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
  w().tmrInit.setRunMode(fw::Timer::RunModes::Off);
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    if (!r.text.startsWith(QStringLiteral("Are you sure"))) {
      std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
      std::exit(1);
    }
    return fw::DialogAnswer{};
  });
  w().tmrInit.setRunMode(fw::Timer::RunModes::Off);
  general::fileLibrary = fw::FolderItem(lib);
  general::boolConfirmListDel = true;
  w().Show();
  w().setBounds(0, 0, 1000, 700);

  const QString folder = QStringLiteral("bench.cvpp");
  writePackage(lib, folder, benchPlaylist::playlistOf(tracks));
  if (what.startsWith(QLatin1String("paste")) || what == QLatin1String("cut_after_pastes")) {
    writePackage(lib, QStringLiteral("source.cvpp"), benchPlaylist::playlistOf(1000));
    const QByteArray audio(64 * 1024, 'a');
    for (int i = 0; i < 1000; ++i) {
      QFile f(lib + QStringLiteral("/source.cvpp/Media/20240101120000%1.mp3").arg(i));
      if (!f.open(QIODevice::WriteOnly) || f.write(audio) != audio.size()) fail("no media");
    }
    if (!general::loadPlaylistNew(QStringLiteral("source.cvpp"))) fail("no source");
    select(0, 1000);
    w().PlaylistCopy();
  }
  if (!general::loadPlaylistNew(folder) || list().RowCount() != tracks) fail("not opened");
  general::boolDirty = false;
  loopUntil([] { return true; });

  std::vector<Run> runs;
  for (int i = 0; i < repeats; ++i) {
    if (what == QLatin1String("clear_all")) {
      search(QStringLiteral("Song"));
      runs.push_back(command([] { w().txtSearch.setText(QString()); }, listSettled));
    } else if (what == QLatin1String("clear_some")) {
      sortOnce();
      loopUntil(listSettled);
      deleteOne();
      search(QStringLiteral("number 19"));
      runs.push_back(command([] { w().txtSearch.setText(QString()); }, listSettled));
    } else if (what == QLatin1String("clear_changed")) {
      search(QStringLiteral("Song"));
      const QString id = list().CellTag(0, 0).toString();
      general::currentPlaylistDic->setValue(id, general::currentPlaylistDic->Value(id));
      double until = 0;
      runs.push_back(command(
          [&] {
            until = now() + 1;
            w().txtSearch.setText(QString());
          },
          [&] { return listSettled() && now() > until; }));
    } else if (what == QLatin1String("sort")) {
      runs.push_back(command(sortOnce, listSettled));
    } else if (what == QLatin1String("paste")) {
      runs.push_back(command([] { w().PlaylistPaste(); }, listSettled));
      select(list().RowCount() - 1000, 1000);
      w().PlaylistClear();
      loopUntil(listSettled);
    } else if (what == QLatin1String("page")) {
      list().setListIndex(0);
      list().widget()->setFocus();
      Run worst;
      for (int k = 0; k < 10; ++k) {
        const Run r = command(
            [] {
              QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::ShiftModifier);
              for (QWidget* v : list().widget()->findChildren<QWidget*>()) {
                if (v->inherits("QTableView")) QApplication::sendEvent(v, &press);
              }
            },
            listSettled);
        if (r.longest > worst.longest) worst = r;
      }
      runs.push_back(worst);
    } else if (what == QLatin1String("cut_after_pastes")) {
      // Pastes and their Deletes first, as a playlist in use has them: the values they made
      // and let go of are squeezed out by a later removal.
      for (int k = 0; k < 3; ++k) {
        w().PlaylistPaste();
        loopUntil(listSettled);
        select(list().RowCount() - 1000, 1000);
        w().PlaylistClear();
        loopUntil(listSettled);
      }
      search(QStringLiteral("Song"));
      select(0, 5000);
      runs.push_back(command([] { w().PlaylistCut(); }, listSettled));
      w().txtSearch.setText(QString());
      loopUntil(listSettled);
    } else if (what == QLatin1String("cut")) {
      search(QStringLiteral("Song"));
      select(0, 5000);
      runs.push_back(command([] { w().PlaylistCut(); }, listSettled));
      w().txtSearch.setText(QString());
      loopUntil(listSettled);
    } else if (what == QLatin1String("type")) {
      deleteOne();
      runs.push_back(command([] { w().txtSearch.setText(QStringLiteral("S")); }, listSettled));
      w().txtSearch.setText(QString());
      loopUntil(listSettled);
    } else if (what == QLatin1String("delete")) {
      select(list().RowCount() / 2, 1);
      runs.push_back(command([] { w().PlaylistClear(); }, listSettled));
    } else {
      fail("no such command");
    }
  }
  Run worst;
  for (const Run& r : runs) worst.longest = std::max(worst.longest, r.longest);
  std::printf("%s_%d longest_block_ms=%.1f", qPrintable(what), tracks, worst.longest * 1000);
  for (const Run& r : runs) std::printf(" [%.1f %.1f]", r.longest * 1000, r.wall * 1000);
  std::printf("\n");
  fw::DialogGateway::setResponder({});
  return 0;
}
