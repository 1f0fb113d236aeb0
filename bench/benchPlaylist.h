#pragma once

// A playlist document of many tracks, for the benchmarks that open one: every
// track with each attribute set (loops, markers, adjustments), as a real
// rehearsal playlist has them. Its media files are not made: nothing that
// opens a playlist reads them.
#include <QByteArray>

namespace benchPlaylist {

inline QByteArray playlistOf(int tracks) {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"b\" name=\"Bench\" "
      "columns=\"18,200,100,200,200,0,60,60,80,60,80\">\n";
  for (int i = 0; i < tracks; ++i) {
    const QByteArray id = QByteArray::number(20240101120000LL) + QByteArray::number(i);
    x += "\t<track id=\"" + id + "\" path=\"" + id + ".mp3\" name=\"Song number " +
         QByteArray::number(i) +
         "\" time=\"00:03:21.250\" artist=\"Some Artist\" album=\"Some Album\" type=\"MP3\" "
         "volume=\"50%\" tempo=\"100%\" semi=\"+2\" cent=\"0\" balance=\"50%\" "
         "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\"";
    for (int l = 1; l <= 5; ++l) {
      x += " loop" + QByteArray::number(l) + "name=\"Loop " + QByteArray::number(l) + "\" loop" +
           QByteArray::number(l) + "in=\"12.5\" loop" + QByteArray::number(l) + "out=\"20.75\"";
    }
    x += " bookmark=\"\" markerlabels=\"Intro~Verse~Chorus\" markerlocs=\"0~10.5~31\"/>\n";
  }
  return x + "</playlist>\n";
}

}  // namespace benchPlaylist
