// Opening and saving a playlist of 5,000 and of 50,000 tracks, against
// pugixml alone, in the same process:
//   playlist_open_N ratio = (document -> dictionary -> track list, sheet shown)
//                           / (pugixml parsing the same file)
//   playlist_save_N ratio = (track list + dictionary -> index.xml through the
//                           safe write: temporary file, fsync, rename; sheet shown)
//                           / (pugixml writing the same document the same safe
//                           way: temporary file, fsync, rename)
// Runs alternate (ours, reference, ours, ...); each line gives the medians of
// the runs after the first, the first (cold) run beside them, and for 50,000
// tracks how our cost per track compares with that at 5,000.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/general.h"
#include "library/playlistStorage.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Window.h"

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

long minorFaults() {
  rusage u = {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

struct Figures {
  double ours = 0;  // median, ms
  double reference = 0;
};

// Runs ours and the reference alternately, so that load on a shared machine
// falls on both alike. The first run of each is reported apart (cold caches,
// first allocations) and left out of the medians.
Figures compare(const QByteArray& name, int runs, const std::function<void()>& ours,
                const std::function<void()>& reference, const Figures* perTrackBase = nullptr,
                double sizeRatio = 1) {
  const double coldOurs = ms(ours);
  const double coldReference = ms(reference);
  std::vector<double> o;
  std::vector<double> r;
  std::vector<double> faults;  // our page faults per run
  for (int i = 0; i < runs; ++i) {
    const long before = minorFaults();
    o.push_back(ms(ours));
    faults.push_back(static_cast<double>(minorFaults() - before));
    r.push_back(ms(reference));
  }
  const Figures f{median(o), median(r)};
  std::printf("%s ratio=%.2f ours_ms=%.2f pugixml_ms=%.2f ours_page_faults=%.0f", name.constData(),
              f.ours / f.reference, f.ours, f.reference, median(faults));
  if (perTrackBase) {
    std::printf(" per_track_vs_smaller=%.2f", f.ours / (perTrackBase->ours * sizeRatio));
  }
  std::printf(" cold: ours_ms=%.2f pugixml_ms=%.2f (%d runs)\n", coldOurs, coldReference, runs);
  std::fflush(stdout);
  return f;
}

// What the safe write does, for the reference: the document into a
// temporary file beside the target, fsync, then rename over the target.
bool safeSave(const pugi::xml_document& doc, const QByteArray& target) {
  struct FdWriter : pugi::xml_writer {
    int fd = -1;
    bool ok = true;
    void write(const void* data, size_t size) override {
      const char* p = static_cast<const char*>(data);
      while (ok && size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        p += n;
        size -= static_cast<size_t>(n);
      }
    }
  };
  const QByteArray tmp = target + ".tmp";
  FdWriter w;
  w.fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (w.fd < 0) return false;
  doc.save(w, "\t");
  w.ok = w.ok && ::fsync(w.fd) == 0;
  w.ok = ::close(w.fd) == 0 && w.ok;
  return w.ok && ::rename(tmp.constData(), target.constData()) == 0;
}

QByteArray playlistOf(int tracks) {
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

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QApplication app(argc, argv);

  const QString lib = home.path() + "/Library";
  // The progress sheet lives in the main window, whose opening sets up the
  // default library: open it first, then point the library at the bench's.
  // Its first-start notices (default library, unset shortcut keys) are not
  // part of what is measured, so they are answered quietly.
  // The deferred start-up step may offer the library upgrade in a modal
  // window; nobody answers it here, so modal windows return at once.
  fw::Window::setModalResponder([](fw::Window&) {});
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) { return fw::DialogAnswer{}; });
  frmNewMain::instance();
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    return fw::DialogAnswer{};
  });
  general::fileLibrary = fw::FolderItem(lib);

  Figures openBase, saveBase;
  // CANTAVO_BENCH_TRACKS=N runs one size alone (for a profiler).
  std::vector<int> sizes = {5000, 50000};
  if (const int only = qEnvironmentVariableIntValue("CANTAVO_BENCH_TRACKS"); only > 0)
    sizes = {only};
  for (const int tracks : sizes) {
    const QByteArray size = QByteArray::number(tracks);
    const QString folder = QStringLiteral("bench%1.cvpp").arg(tracks);
    QDir().mkpath(lib + "/" + folder);
    const QByteArray path = (lib + "/" + folder + "/index.xml").toUtf8();
    {
      QFile f(QString::fromUtf8(path));
      f.open(QIODevice::WriteOnly);
      f.write(playlistOf(tracks));
    }
    const int runs = tracks <= 5000 ? 15 : 9;
    const bool larger = tracks > 5000 && openBase.ours > 0;
    const double sizeRatio = tracks / 5000.0;

    bool opened = false;
    const Figures open = compare(
        "playlist_open_" + size, runs,
        [&] {
          general::loadPlaylistNew(folder);
          opened = frmNewMain::existing() != nullptr &&
                   frmNewMain::existing()->lstNewPlaylist.RowCount() == tracks;
        },
        [&] {
          pugi::xml_document d;
          d.load_file(path.constData());
        },
        larger ? &openBase : nullptr, sizeRatio);
    if (!opened) {
      std::fprintf(stderr, "playlist_open_%d: the bench playlist did not open\n", tracks);
      return 1;
    }

    const QByteArray out = (home.path() + "/ref" + QString::number(tracks) + ".xml").toUtf8();
    pugi::xml_document refDoc;
    refDoc.load_file(path.constData());
    bool saved = true;
    const Figures save = compare(
        "playlist_save_" + size, runs, [&] { general::savePlaylist(); },
        [&] { saved = safeSave(refDoc, out) && saved; }, larger ? &saveBase : nullptr, sizeRatio);
    if (!saved ||
        QFileInfo(QString::fromUtf8(path)).size() < QFileInfo(QString::fromUtf8(out)).size() / 2) {
      std::fprintf(stderr, "playlist_save_%d: a save did not write its file\n", tracks);
      return 1;
    }
    if (!larger) {
      openBase = open;
      saveBase = save;
    }
  }
  fw::DialogGateway::setResponder({});
  return 0;
}
