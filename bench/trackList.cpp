// Benchmarks of the track list:
//   tracklist_fill  5,000 tracks from the playlist dictionary into the visible
//                   track list (rows made, added, the label text, painted once)
//                   ÷ the same strings put into a QStandardItemModel shown by a
//                   QTreeView and painted once
//   search          a search over 50,000 tracks on its cooperative thread, run
//                   to its hand-over
//                   ÷ a plain loop of case-insensitive substring tests over the
//                   same titles, artists and albums (artist and album tested
//                   only when the title does not match, as the search does)
// Runs alternate between ours and the reference; each figure is a median.
#include "compare.h"
#include "library/trackFields.h"
#include "library/trackListContents.h"
#include "library/trackSearch.h"
#include "listWindow.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Window.h"

#include <QApplication>
#include <QStandardItemModel>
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
      if (a == QLatin1String("artist")) v = QStringLiteral("Artist %1").arg(t % 97);
      if (a == QLatin1String("album")) v = QStringLiteral("Album %1").arg(t % 31);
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
  std::vector<QStringList> texts;
  for (const fw::ListBox::Row& r : trackListContents::build(*dic).rows) texts.push_back(r.cells);

  bench::ListWindow ours(QStringLiteral("18,382,0,0,0,0,0,0,0,0,0"));
  ours.Show();
  QTreeView reference;
  bench::showReference(reference);
  QApplication::processEvents();

  QString label;
  const bench::Timing t = bench::interleaved(
      9,
      [&] {
        trackListContents::Contents c = trackListContents::build(*dic);
        ours.list.setScrollPosition(0);
        ours.list.DeleteAllRows();
        ours.list.AddRows(std::move(c.rows));
        label = trackListContents::totalTimeText(ours.list.RowCount(), c.totalSeconds);
        ours.list.widget()->repaint();
      },
      [&] {
        QAbstractItemModel* old = reference.model();
        auto* model = new QStandardItemModel(0, 11, &reference);
        for (const QStringList& row : texts) {
          QList<QStandardItem*> items;
          items.reserve(11);
          for (const QString& cell : row) items << new QStandardItem(cell);
          model->appendRow(items);
        }
        reference.setModel(model);
        reference.repaint();
        if (old != nullptr && old->parent() == &reference) delete old;
      });
  if (ours.list.RowCount() != kTracks || !label.startsWith(QStringLiteral("5000 tracks"))) {
    std::fprintf(stderr, "tracklist_fill: %d rows, label %s\n", ours.list.RowCount(),
                 qPrintable(label));
    return 1;
  }
  bench::print("tracklist_fill", t, "qstandarditemmodel");
  return 0;
}

int search() {
  constexpr int kTracks = 50000;
  const std::shared_ptr<fw::Dictionary> dic = playlistOf(kTracks);
  const QString text = QStringLiteral("moon");
  std::vector<std::array<QString, 3>> texts;
  for (int i = 0; i < dic->Count(); ++i) {
    const QString key = dic->Key(i);
    if (key.contains(QLatin1Char('.')) || key == QLatin1String("name") ||
        key == QLatin1String("id") || key == QLatin1String("columns")) {
      continue;
    }
    texts.push_back({dic->Value(key).toString(),
                     dic->Value(key + QStringLiteral(".artist")).toString(),
                     dic->Value(key + QStringLiteral(".album")).toString()});
  }

  TrackSearch ours;
  QStringList found;
  qsizetype referenceFound = 0;
  const bench::Timing t = bench::interleaved(
      9,
      [&] {
        ours.start(text, dic);
        while (!ours.takeResults(&found)) fw::Thread::YieldToNext();
      },
      [&] {
        QStringList ids;
        for (const auto& track : texts) {
          if (track[0].contains(text, Qt::CaseInsensitive) ||
              track[1].contains(text, Qt::CaseInsensitive) ||
              track[2].contains(text, Qt::CaseInsensitive)) {
            ids << track[0];
          }
        }
        referenceFound = ids.size();
      });
  if (found.size() != kTracks / 50 || referenceFound != found.size()) {
    std::fprintf(stderr, "search: %lld found, reference %lld\n",
                 static_cast<long long>(found.size()), static_cast<long long>(referenceFound));
    return 1;
  }
  bench::print("search", t, "plain_loop");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int a = fill();
  const int b = search();
  return a | b;
}
