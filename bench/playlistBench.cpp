// Opening and saving a playlist of 5,000 tracks, against pugixml alone:
//   playlist_open ratio = (document -> dictionary -> track list, sheet shown)
//                         / (pugixml parsing the same file)
//   playlist_save ratio = (track list + dictionary -> index.xml, sheet shown)
//                         / (pugixml writing the same document to a file)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/general.h"
#include "library/playlistStorage.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/trackList.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"

namespace {

double ms(const std::function<void()>& fn) {
  QElapsedTimer timer;
  timer.start();
  fn();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Runs ours and the reference alternately, so that load on a shared machine
// falls on both alike, and reports the medians.
void compare(const char* name, int runs, const std::function<void()>& ours,
             const std::function<void()>& reference) {
  std::vector<double> o;
  std::vector<double> r;
  for (int i = 0; i < runs; ++i) {
    r.push_back(ms(reference));
    o.push_back(ms(ours));
  }
  const double om = median(o);
  const double rm = median(r);
  std::printf("%s ratio=%.2f ours_ms=%.2f pugixml_ms=%.2f\n", name, om / rm, om, rm);
}

QByteArray playlistOf(int tracks) {
  QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"b\" name=\"Bench\" "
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

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QApplication app(argc, argv);

  const QString lib = home.path() + "/Library";
  QDir().mkpath(lib + "/bench.cvpp");
  const QString file = lib + "/bench.cvpp/index.xml";
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(playlistOf(5000));
  }
  // The progress sheet lives in the main window, whose opening sets up the
  // default library: open it first, then point the library at the bench's.
  // Its first-start notices (default library, unset shortcut keys) are not
  // part of what is measured, so they are answered quietly.
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
  frmNewMain::instance();
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    return fw::DialogAnswer{};
  });
  general::fileLibrary = fw::FolderItem(lib);
  const QByteArray path = file.toUtf8();
  const int runs = 15;

  general::loadPlaylistNew("bench.cvpp");
  if (MainLists::instance().lstNewPlaylist.RowCount() != 5000) {
    std::fprintf(stderr, "playlist_open: the bench playlist did not open\n");
    return 1;
  }
  compare("playlist_open", runs, [&] { general::loadPlaylistNew("bench.cvpp"); },
          [&] {
            pugi::xml_document d;
            d.load_file(path.constData());
          });

  // The save goes through the safe write (temporary file, fsync, swap); the
  // reference writes the same document straight to a file.
  const QByteArray out = (home.path() + "/ref.xml").toUtf8();
  pugi::xml_document refDoc;
  refDoc.load_file(path.constData());
  compare("playlist_save", runs, [&] { general::savePlaylist(); },
          [&] { refDoc.save_file(out.constData(), "\t"); });
  fw::DialogGateway::setResponder({});
  return 0;
}
