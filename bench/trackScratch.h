// Shared by the benchmarks that run the program's own window over one track: a scratch
// library holding the benchmark's MP3, and the answers to messages around what is measured.
#pragma once

#include "app/general.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Window.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

[[noreturn]] inline void failWith(const char* bench, const char* what) {
  std::fprintf(stderr, "%s: %s\n", bench, what);
  std::exit(1);
}

struct TrackScratch {
  QByteArray mp3;  // the benchmark's MP3 (CANTAVO_BENCH_MP3)
  QString root;    // the scratch folder: data/ (the data home) and list.cvpp/
};

// A fresh data home and a package list.cvpp whose Media holds the benchmark's MP3 as
// track.mp3, in CANTAVO_BENCH_DIR/<folder>; the program's sound goes to the null output.
// Inputs from scripts/bench.sh.
inline TrackScratch trackScratch(const char* bench, const char* folder) {
  TrackScratch s{qgetenv("CANTAVO_BENCH_MP3"), {}};
  const QByteArray scratch = qgetenv("CANTAVO_BENCH_DIR");
  if (s.mp3.isEmpty() || scratch.isEmpty()) failWith(bench, "run through scripts/bench.sh");
  s.root = QString::fromLocal8Bit(scratch) + "/" + folder;
  QDir(s.root).removeRecursively();
  QDir().mkpath(s.root + "/data");
  QDir().mkpath(s.root + "/list.cvpp/Media");
  qputenv("XDG_DATA_HOME", QFile::encodeName(s.root + "/data"));
  qputenv("CANTAVO_AUDIO", "null");
  if (!QFile::copy(QString::fromLocal8Bit(s.mp3), s.root + "/list.cvpp/Media/track.mp3"))
    failWith(bench, "cannot copy the track");
  return s;
}

// A first start's notices (default library, unset shortcut keys) and modal windows (the
// library upgrade) are answered quietly: they are not part of what is measured.
inline void answerQuietly() {
  fw::Window::setModalResponder([](fw::Window&) {});
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
}

// From here on any message box fails the benchmark.
inline void failOnMessage(const char* bench) {
  static const char* name = nullptr;
  name = bench;
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    std::fprintf(stderr, "%s: message: %s\n", name, qPrintable(r.text));
    std::exit(1);
    return fw::DialogAnswer{};
  });
}

// The open playlist: the scratch package with the one track "t" (track.mp3).
inline fw::Dictionary& oneTrackPlaylist(const TrackScratch& s) {
  general::currentPlaylistFile = fw::FolderItem(s.root + "/list.cvpp/index.xml");
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  fw::Dictionary& dic = *general::currentPlaylistDic;
  dic.setValue("t", "Track");
  dic.setValue("t.bookmark", "");
  dic.setValue("t.path", "track.mp3");
  dic.setValue("t.artist", "");
  dic.setValue("t.album", "");
  return dic;
}

}  // namespace bench
