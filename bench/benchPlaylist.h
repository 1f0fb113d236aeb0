#pragma once

// A playlist document of many tracks, for the benchmarks that open one: every
// track with each attribute set (loops, markers, adjustments), as a real
// rehearsal playlist has them, and each track's values its own (titles,
// artists, albums, lengths, adjustments, loops and markers differ from track
// to track, within the ranges the program keeps them in), so that nothing
// measured gains from values repeated on every track. Its media files are
// not made: nothing that opens a playlist reads them.
#include <QByteArray>

#include <cstdint>

namespace benchPlaylist {

// A number from 0 to range-1 drawn for track i and slot k: the same on every run.
inline int drawn(int i, int k, int range) {
  uint64_t h = (static_cast<uint64_t>(i) << 8 | static_cast<uint64_t>(k)) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<int>(h % static_cast<uint64_t>(range));
}

// Seconds with three decimals, as the program writes loop edges and marker places.
inline QByteArray seconds(int millis) {
  return QByteArray::number(millis / 1000) + '.' +
         QByteArray::number(millis % 1000).rightJustified(3, '0');
}

inline QByteArray twoDigits(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

inline QByteArray bandsOf(int i, int k) {
  QByteArray bands;
  for (int b = 0; b < 5; ++b) {
    if (b) bands += ',';
    bands += QByteArray::number(drawn(i, k + b, 2401));
  }
  return bands;
}

inline QByteArray playlistOf(int tracks) {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"b\" name=\"Bench\" "
      "columns=\"18,200,100,200,200,0,60,60,80,60,80\">\n";
  x.reserve(static_cast<qsizetype>(tracks) * 900 + 200);
  for (int i = 0; i < tracks; ++i) {
    const QByteArray id = QByteArray::number(20240101120000LL) + QByteArray::number(i);
    const int length = 60000 + drawn(i, 0, 540000);  // 1 to 10 minutes, in ms
    const int semi = drawn(i, 1, 49) - 24;
    x += "\t<track id=\"" + id + "\" path=\"" + id + ".mp3\" name=\"Song number " +
         QByteArray::number(i) + "\" time=\"00:" + twoDigits(length / 60000) + ':' +
         twoDigits(length / 1000 % 60) + '.' +
         QByteArray::number(length % 1000).rightJustified(3, '0') + "\" artist=\"Artist " +
         QByteArray::number(drawn(i, 2, 1000000)) + "\" album=\"Album " +
         QByteArray::number(drawn(i, 3, 1000000)) + "\" type=\"" + (i % 3 == 0 ? "M4A" : "MP3") +
         "\" volume=\"" + QByteArray::number(drawn(i, 4, 101)) + "%\" tempo=\"" +
         QByteArray::number(25 + drawn(i, 5, 176)) + "%\" semi=\"" + (semi > 0 ? "+" : "") +
         QByteArray::number(semi) + "\" cent=\"" + QByteArray::number(drawn(i, 6, 199) - 99) +
         "\" balance=\"" + QByteArray::number(drawn(i, 7, 101)) + "%\" bass=\"" + bandsOf(i, 8) +
         "\" treble=\"" + bandsOf(i, 16) + '"';
    for (int l = 1; l <= 5; ++l) {
      const int in = drawn(i, 24 + l, length / 2);
      const int out = in + 1 + drawn(i, 32 + l, length / 2 - 1);
      x += " loop" + QByteArray::number(l) + "name=\"Loop " + QByteArray::number(l) + " of " +
           QByteArray::number(i) + "\" loop" + QByteArray::number(l) + "in=\"" + seconds(in) +
           "\" loop" + QByteArray::number(l) + "out=\"" + seconds(out) + '"';
    }
    const int first = drawn(i, 40, length / 3);
    const int second = first + drawn(i, 41, length / 3);
    x += " bookmark=\"\" markerlabels=\"Intro " + QByteArray::number(i) + "~Verse~Chorus " +
         QByteArray::number(drawn(i, 42, 100)) + "\" markerlocs=\"" + seconds(first) + '~' +
         seconds(second) + '~' + seconds(second + drawn(i, 43, length / 3)) + "\"/>\n";
  }
  return x + "</playlist>\n";
}

}  // namespace benchPlaylist
