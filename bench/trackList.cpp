// Benchmarks of the track list:
//   tracklist_fill    5,000 tracks from the playlist dictionary into the visible
//                     track list as the program fills it (the rows added, made
//                     as they are shown; the label text; painted once)
//                     ÷ the same strings put as rows into a plain vector-backed
//                     table model (bench::VectorModel) shown by a QTreeView,
//                     painted once
//   search            a search over 50,000 tracks on its cooperative thread, run
//                     to its hand-over (2 % of the tracks match); search_200000
//                     the same over 200,000
//                     ÷ a plain loop over the same titles, artists and albums
//                     testing each with one reused case-insensitive
//                     QStringMatcher (artist and album tested only when the
//                     title does not match, as the search does)
//   search_50000_all  a search that every track of the 50,000 matches, to the
//                     list shown: the scan, every result's row added to the
//                     track list (in the batches the program adds them in,
//                     made as they are shown), painted once
//                     ÷ the reference's scan, then its vector model refilled
//                     with the rows of the matches (their texts kept from the
//                     start), painted once; search_200000_all the same over
//                     200,000 tracks
// Runs alternate between ours and the reference, and the two sizes of a search
// by turns too; each figure is a median. The 200,000-track lines give how our
// cost per track compares with that at 50,000 (per_track_vs_50000: the median
// over the rounds of that round's ratio), the reference's beside.
// Each track's artist and album are its own (no value repeats from track to track).
#include "app/general.h"
#include "app/trackFields.h"
#include "benchPlaylist.h"
#include "compare.h"
#include "library/trackListContents.h"
#include "library/trackSearch.h"
#include "listWindow.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Window.h"

#include <QApplication>
#include <QStringMatcher>
#include <QTreeView>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A playlist as the document reader leaves it: the playlist keys, then every
// track with all its fields.
std::shared_ptr<fw::Dictionary> playlistOf(int tracks) {
  auto dic = std::make_shared<fw::Dictionary>();
  dic->setValue(QStringLiteral("name"), QStringLiteral("Bench"));
  dic->setValue(QStringLiteral("id"), QStringLiteral("bench"));
  dic->setValue(QStringLiteral("columns"), QStringLiteral("18,200,0,0,0,0,0,0,0,0,0"));
  for (int t = 0; t < tracks; ++t) {
    const QString id = QStringLiteral("2026121320%1").arg(t, 8, 10, QLatin1Char('0'));
    dic->setValue(id, t % 50 == 0 ? QStringLiteral("Blue Moon %1").arg(t)
                                  : QStringLiteral("Track title number %1").arg(t));
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      const QString a = QLatin1String(f.attribute);
      if (a == QLatin1String("id") || a == QLatin1String("name")) continue;
      QString v = f.defaultText ? QString::fromLatin1(f.defaultText) : QStringLiteral("0");
      if (a == QLatin1String("artist")) {
        v = QStringLiteral("Artist %1").arg(benchPlaylist::drawn(t, 2, 1000000));
      }
      if (a == QLatin1String("album")) {
        v = QStringLiteral("Album %1").arg(benchPlaylist::drawn(t, 3, 1000000));
      }
      if (a == QLatin1String("time")) {
        v = QStringLiteral("00:03:%1.120").arg(t % 60, 2, 10, QLatin1Char('0'));
      }
      if (a == QLatin1String("path")) v = id + QStringLiteral(".mp3");
      if (a == QLatin1String("volume")) v = QStringLiteral("50%");
      if (a == QLatin1String("type")) v = QStringLiteral("MP3");
      dic->setValue(id + QLatin1Char('.') + a, v);
    }
  }
  return dic;
}

int fill() {
  constexpr int kTracks = 5000;
  const std::shared_ptr<fw::Dictionary> dic = playlistOf(kTracks);
  general::currentPlaylistDic = dic;  // the open playlist: its rows are made from it
  std::vector<bench::VectorModel::Row> texts;
  for (const fw::ListBox::Row& r : trackListContents::build(*dic).rows) {
    texts.push_back({r.cells, r.tags.front().toString()});
  }

  bench::ListWindow ours(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  QTreeView reference;
  bench::VectorModel model(11);
  bench::showReference(reference, model);
  QApplication::processEvents();

  QString label;
  std::vector<bench::VectorModel::Row> dropped;
  const bench::Timing t = bench::interleavedRuns(
      30,
      [&] {
        bench::freeDroppedRows();
        return bench::secondsOf([&] {
          trackListContents::Contents c = trackListContents::buildPending(*dic);
          ours.list.setScrollPosition(0);
          ours.list.DeleteAllRows();
          ours.list.AddRows(std::move(c.rows));
          label = trackListContents::totalTimeText(ours.list.RowCount(), c.totalSeconds);
          ours.list.widget()->repaint();
        });
      },
      [&] {
        dropped.clear();
        return bench::secondsOf([&] {
          std::vector<bench::VectorModel::Row> rows(texts.size());
          for (size_t r = 0; r < texts.size(); ++r) {
            rows[r].cells = texts[r].cells;
            rows[r].id = texts[r].id;
          }
          dropped = model.setRows(std::move(rows));
          reference.repaint();
        });
      });
  if (ours.list.RowCount() != kTracks || !label.startsWith(QStringLiteral("5000 tracks")) ||
      label !=
          trackListContents::totalTimeText(kTracks, trackListContents::build(*dic).totalSeconds) ||
      ours.list.Cell(0, 1) != texts.front().cells.value(1) ||
      ours.list.Cell(kTracks - 1, 2) != texts.back().cells.value(2)) {
    std::fprintf(stderr, "tracklist_fill: %d rows, label %s\n", ours.list.RowCount(),
                 qPrintable(label));
    return 1;
  }
  bench::print("tracklist_fill", t, "vector_model");
  return 0;
}

// A track's texts as the reference keeps them: its identifier, the three
// fields a search looks in, and its row's texts.
struct ReferenceTrack {
  QString id, title, artist, album;
  QStringList cells;
};

std::vector<ReferenceTrack> referenceTracks(fw::Dictionary& dic) {
  std::vector<ReferenceTrack> tracks;
  for (const fw::ListBox::Row& r : trackListContents::build(dic).rows) {
    const QString id = r.tags.front().toString();
    tracks.push_back({id, dic.Value(id).toString(),
                      dic.Value(id + QStringLiteral(".artist")).toString(),
                      dic.Value(id + QStringLiteral(".album")).toString(), r.cells});
  }
  return tracks;
}

// The reference's scan: the indexes of the tracks matching `text`.
std::vector<int> referenceScan(const std::vector<ReferenceTrack>& tracks, const QString& text) {
  const QStringMatcher matcher(text, Qt::CaseInsensitive);
  std::vector<int> found;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const ReferenceTrack& t = tracks[i];
    if (matcher.indexIn(t.title) >= 0 || matcher.indexIn(t.artist) >= 0 ||
        matcher.indexIn(t.album) >= 0) {
      found.push_back(static_cast<int>(i));
    }
  }
  return found;
}

// One size of the searches: its playlist and the reference's texts of it.
struct Size {
  int tracks = 0;
  std::shared_ptr<fw::Dictionary> dic;
  std::vector<ReferenceTrack> tracksOf;
};

// Ours and the reference's run times of one size, by rounds.
struct Runs {
  std::vector<double> ours, reference;
};

// Prints the line of one size; `base` (may be null) is the smaller size, measured in
// the same rounds.
void printRuns(const char* name, const char* reference, const Size& size, const Runs& runs,
               const Size* base, const Runs* baseRuns) {
  std::printf("%s ratio=%.3f ours_s=%.4f %s_s=%.4f", name,
              bench::median(runs.ours) / bench::median(runs.reference), bench::median(runs.ours),
              reference, bench::median(runs.reference));
  if (base) {
    const double sizeRatio = static_cast<double>(size.tracks) / base->tracks;
    std::vector<double> ours, theirs;
    for (size_t k = 0; k < runs.ours.size(); ++k) {
      ours.push_back(runs.ours[k] / (baseRuns->ours[k] * sizeRatio));
      theirs.push_back(runs.reference[k] / (baseRuns->reference[k] * sizeRatio));
    }
    std::printf(" per_track_vs_%d=%.2f %s_per_track_vs_%d=%.2f", base->tracks, bench::median(ours),
                reference, base->tracks, bench::median(theirs));
  }
  std::printf(" (%zu runs)\n", runs.ours.size());
  std::fflush(stdout);
}

int search(const std::vector<Size>& sizes) {
  const QString text = QStringLiteral("moon");
  TrackSearch ours;
  std::vector<Runs> runs(sizes.size());
  for (int round = 0; round < 9; ++round) {
    for (size_t z = 0; z < sizes.size(); ++z) {
      const Size& size = sizes[z];
      QStringList found;
      size_t referenceFound = 0;
      runs[z].ours.push_back(bench::secondsOf([&] {
        ours.start(text, size.dic);
        while (!ours.takeResults(&found)) fw::Thread::YieldToNext();
      }));
      runs[z].reference.push_back(
          bench::secondsOf([&] { referenceFound = referenceScan(size.tracksOf, text).size(); }));
      if (found.size() != static_cast<qsizetype>(size.tracksOf.size() / 50) ||
          referenceFound != static_cast<size_t>(found.size())) {
        std::fprintf(stderr, "search: %lld found, reference %lld\n",
                     static_cast<long long>(found.size()), static_cast<long long>(referenceFound));
        return 1;
      }
    }
  }
  for (size_t z = 0; z < sizes.size(); ++z) {
    const QByteArray name =
        z == 0 ? QByteArray("search") : "search_" + QByteArray::number(sizes[z].tracks);
    printRuns(name.constData(), "qstringmatcher", sizes[z], runs[z], z ? &sizes[z - 1] : nullptr,
              z ? &runs[z - 1] : nullptr);
  }
  return 0;
}

int searchAll(const std::vector<Size>& sizes) {
  // Every title holds "a" or its artist does ("Artist …"): all match.
  const QString text = QStringLiteral("a");
  bench::ListWindow ours(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  QTreeView reference;
  bench::VectorModel model(11);
  bench::showReference(reference, model);
  QApplication::processEvents();

  TrackSearch search;
  std::vector<bench::VectorModel::Row> dropped;
  std::vector<Runs> runs(sizes.size());
  for (int round = 0; round < 9; ++round) {
    for (size_t z = 0; z < sizes.size(); ++z) {
      const Size& size = sizes[z];
      general::currentPlaylistDic = size.dic;  // the open playlist: its rows are made from it
      bench::freeDroppedRows();
      runs[z].ours.push_back(bench::secondsOf([&] {
        QStringList found;
        std::vector<int> entries;
        uint64_t stamp = 0;
        search.start(text, size.dic);
        while (!search.takeResults(&found, &entries, &stamp)) fw::Thread::YieldToNext();
        ours.list.setScrollPosition(0);
        ours.list.DeleteAllRows();
        // As the search timer adds them: a batch of rows for 5 ms at a time.
        SearchRowFeed feed;
        feed.start(std::move(found), std::move(entries), stamp);
        QStringList problems;
        while (feed.pending()) ours.list.AddRows(feed.next(*size.dic, 5000, &problems));
        ours.list.widget()->repaint();
      }));
      dropped.clear();
      runs[z].reference.push_back(bench::secondsOf([&] {
        const std::vector<int> found = referenceScan(size.tracksOf, text);
        std::vector<bench::VectorModel::Row> rows(found.size());
        for (size_t r = 0; r < found.size(); ++r) {
          const ReferenceTrack& track = size.tracksOf[static_cast<size_t>(found[r])];
          rows[r].cells = track.cells;
          rows[r].id = track.id;
        }
        dropped = model.setRows(std::move(rows));
        reference.repaint();
      }));
      const std::vector<ReferenceTrack>& tracks = size.tracksOf;
      if (ours.list.RowCount() != static_cast<int>(tracks.size()) ||
          model.rowCount() != static_cast<int>(tracks.size()) ||
          ours.list.Cell(0, 1) != tracks.front().cells.value(1) ||
          ours.list.Cell(ours.list.RowCount() - 1, 3) != tracks.back().cells.value(3)) {
        std::fprintf(stderr, "search_%d_all: %d rows shown, reference %d\n", size.tracks,
                     ours.list.RowCount(), model.rowCount());
        return 1;
      }
    }
  }
  // The list's rows made from the last playlist go before it does.
  ours.list.DeleteAllRows();
  bench::freeDroppedRows();
  for (size_t z = 0; z < sizes.size(); ++z) {
    const QByteArray name = "search_" + QByteArray::number(sizes[z].tracks) + "_all";
    printRuns(name.constData(), "qstringmatcher_vector_model", sizes[z], runs[z],
              z ? &sizes[z - 1] : nullptr, z ? &runs[z - 1] : nullptr);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int a = fill();
  std::vector<Size> sizes;
  for (const int tracks : {50000, 200000}) {
    Size z;
    z.tracks = tracks;
    z.dic = playlistOf(tracks);
    z.tracksOf = referenceTracks(*z.dic);
    sizes.push_back(std::move(z));
  }
  const int b = search(sizes);
  const int c = searchAll(sizes);
  return a | b | c;
}
