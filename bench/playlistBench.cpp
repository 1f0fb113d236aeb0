// Opening and saving a playlist of 5,000 and of 50,000 tracks, against
// pugixml, in the same process:
//   playlist_open_N ratio = (document -> checked -> dictionary -> track list,
//                           sheet shown)
//                           / (pugixml parsing the same file, checking every
//                           track the same ways and keeping each track's
//                           fields as records with an index by id)
//   playlist_save_N ratio = (track list + dictionary -> index.xml through the
//                           safe write: temporary file, fsync, rename; sheet shown)
//                           / (pugixml writing the same document the same safe
//                           way: temporary file, fsync, rename)
// Both sides of the open do the work of opening: a parse alone does not
// check a track or keep anything of it. The open line also gives, for
// context only, the time of the parse alone (parse_ms).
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
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/general.h"
#include "benchPlaylist.h"
#include "library/playlistStorage.h"
#include "library/trackFields.h"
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
// context (may be empty) is timed by turns with them and only reported.
Figures compare(const QByteArray& name, int runs, const std::function<void()>& ours,
                const std::function<void()>& reference, const Figures* perTrackBase = nullptr,
                double sizeRatio = 1, const std::function<void()>& context = {}) {
  const double coldOurs = ms(ours);
  const double coldReference = ms(reference);
  std::vector<double> o;
  std::vector<double> r;
  std::vector<double> c;
  std::vector<double> faults;  // our page faults per run
  for (int i = 0; i < runs; ++i) {
    const long before = minorFaults();
    o.push_back(ms(ours));
    faults.push_back(static_cast<double>(minorFaults() - before));
    r.push_back(ms(reference));
    if (context) c.push_back(ms(context));
  }
  const Figures f{median(o), median(r)};
  std::printf("%s ratio=%.2f ours_ms=%.2f pugixml_ms=%.2f ours_page_faults=%.0f", name.constData(),
              f.ours / f.reference, f.ours, f.reference, median(faults));
  if (context) {
    std::printf(" parse_ms=%.2f", median(c));
  }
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

// The reference's open: what a program on pugixml alone does to open the
// playlist. It parses the file, then for each track reads its attributes
// into a record of the fields (an absent optional one as its default) and
// checks it as our reader does: every required attribute there, an id that
// is not empty, holds no full stop and is not repeated (an index by id), a
// path that is one plain file name (or empty), a time that is timecode text.
// The records keep their storage (and their strings theirs) from one open to
// the next, as our dictionary keeps its large arrays.
class ReferenceOpen {
 public:
  bool open(const char* path) {
    used = 0;
    byId.clear();
    pugi::xml_document doc;
    if (!doc.load_file(path)) return false;
    const pugi::xml_node root = doc.document_element();
    if (!root.attribute("id") || !root.attribute("name")) return false;
    size_t& n = used;
    for (pugi::xml_node t = root.first_child(); t; t = t.next_sibling()) {
      if (t.type() != pugi::node_element) continue;
      if (n == tracks.size()) tracks.emplace_back();
      Track& track = tracks[n];
      bool seen[trackFields::kCount] = {};
      int next = 0;  // the saved position where the next attribute is expected
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        const int at = savedPositionOf(a.name(), next);
        if (at < 0) continue;
        next = at + 1;
        const int f = bySaved[at];
        if (seen[f]) continue;
        seen[f] = true;
        track.fields[f].assign(a.value());
      }
      for (int f = 0; f < trackFields::kCount; ++f) {
        if (seen[f]) continue;
        if (trackFields::kFields[f].required) return false;
        track.fields[f].assign(trackFields::kFields[f].defaultText);
      }
      const std::string& id = track.fields[kId];
      if (id.empty() || id.find('.') != std::string::npos || !byId.emplace(id, n).second) {
        return false;
      }
      const std::string& file = track.fields[kPath];
      if (!file.empty() &&
          (file == "." || file == ".." || file.find_first_of("/\\") != std::string::npos)) {
        return false;
      }
      if (!timecode(track.fields[kTime].c_str())) return false;
      ++n;
    }
    return true;
  }
  size_t count() const { return used; }

 private:
  struct Track {
    std::string fields[trackFields::kCount];
  };
  // The saved position of the field named name, looked for from position
  // from on: a document keeps the saved order, so the first try mostly hits.
  int savedPositionOf(const char* name, int from) const {
    for (int k = 0; k < trackFields::kCount; ++k) {
      const int at = (from + k) % trackFields::kCount;
      if (std::strcmp(trackFields::kFields[bySaved[at]].attribute, name) == 0) return at;
    }
    return -1;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  // hh:mm:ss with an optional fraction, hours of any length.
  static bool timecode(const char* s) {
    if (!digit(*s)) return false;
    while (digit(*s)) ++s;
    for (int part = 0; part < 2; ++part) {
      if (s[0] != ':' || !digit(s[1]) || !digit(s[2])) return false;
      s += 3;
    }
    if (*s == '.') {
      if (!digit(*++s)) return false;
      while (digit(*s)) ++s;
    }
    return *s == '\0';
  }
  const std::vector<int> bySaved = [] {  // the field at each saved position
    std::vector<int> order(trackFields::kCount);
    for (int f = 0; f < trackFields::kCount; ++f) order[trackFields::kFields[f].written] = f;
    return order;
  }();
  const int kId = trackFields::indexOf("id");
  const int kPath = trackFields::indexOf("path");
  const int kTime = trackFields::indexOf("time");
  std::vector<Track> tracks;  // the first `used` are this open's
  size_t used = 0;
  std::unordered_map<std::string, size_t> byId;
};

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
      f.write(benchPlaylist::playlistOf(tracks));
    }
    const int runs = tracks <= 5000 ? 15 : 9;
    const bool larger = tracks > 5000 && openBase.ours > 0;
    const double sizeRatio = tracks / 5000.0;

    bool opened = false;
    bool referenceOpened = true;
    ReferenceOpen reference;
    const Figures open = compare(
        "playlist_open_" + size, runs,
        [&] {
          general::loadPlaylistNew(folder);
          opened = frmNewMain::existing() != nullptr &&
                   frmNewMain::existing()->lstNewPlaylist.RowCount() == tracks;
        },
        [&] {
          referenceOpened = reference.open(path.constData()) &&
                            reference.count() == static_cast<size_t>(tracks) && referenceOpened;
        },
        larger ? &openBase : nullptr, sizeRatio,
        [&] {
          pugi::xml_document d;
          d.load_file(path.constData());
        });
    if (!opened || !referenceOpened) {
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
