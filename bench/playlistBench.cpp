// Opening and saving a playlist of 5,000, 50,000 and 200,000 tracks, against
// pugixml, in the same process:
//   playlist_open_N ratio = (document -> checked -> dictionary -> track list,
//                           sheet shown)
//                           / (pugixml parsing the same file in place in a
//                           buffer it keeps, checking every track the same
//                           ways and keeping each track's fields as records
//                           of pointers into that text, with an index by id
//                           reserved ahead)
//   playlist_save_N ratio = (track list + dictionary -> index.xml through the
//                           safe write: temporary file, fsync, rename; sheet shown)
//                           / (pugixml writing the same document the same safe
//                           way: temporary file, fsync, rename)
//   playlist_first_save_N ratio = the same save, each run the first after an
//                           open of the playlist (the open untimed): the
//                           rows the open left to be made later are saved
//                           too / the same pugixml save
// Both sides of the open do the work of opening: a parse alone does not
// check a track or keep anything of it. The open line also gives, for
// context only, the time of the parse alone (parse_ms).
// Every line gives, for context too, how long the measuring thread waited
// for a processor during a run (queued_ms, medians): on a loaded machine a
// long run waits longer for each millisecond of its work than a short one,
// and longer when it hands work to threads of its own.
// Both sides keep their memory from one open to the next: ours its read
// buffer and its dictionary's arrays, the reference the buffer of the file's
// text, its records, its index and, through a pool under pugixml's allocation
// hooks, the document's pages.
// Runs alternate, who runs first alternating too (ours, reference, reference,
// ours, ...), so that both sides meet the heap as the other left it alike; the
// sizes alternate as well: in each
// round every size gets one warm-up run of each side (not counted; the very
// first is shown as cold) and then its measured runs, so that both sizes are
// measured as warm and under the same load. Each line gives the medians of
// the measured runs, and for each size but the smallest how our cost per
// track compares with that at the next smaller size (per_track_vs_N): the
// median over the rounds of that round's ratio of wall times, what the user waits
// for. Beside it, the same of the work (per_track_work_vs_N): a run's time less
// the time its thread waited, ready, for a processor. On a loaded machine the
// scheduler shares a processor with a long run far more than with a short one
// (a thread that has just woken runs first for a few milliseconds), so that the
// run four times as long waited tens of milliseconds where the short one waited
// none, for the reference as for us; the reference's growth is given both ways.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/general.h"
#include "app/trackFields.h"
#include "benchPlaylist.h"
#include "compare.h"
#include "library/playlistStorage.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Window.h"

namespace {

using bench::median;

double ms(const std::function<void()>& fn) { return bench::secondsOf(fn) * 1000.0; }

long minorFaults() {
  rusage u = {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// How long this thread has waited so far, ready to run, for a processor (ms).
double queuedMs() { return bench::queuedSeconds() * 1000.0; }

// One size of one operation: ours and the reference timed by turns, so that
// load on a shared machine falls on both alike. context (may be empty) is
// timed by turns with them and only reported; before (may be empty) runs
// untimed ahead of each round's runs.
struct Series {
  Series(QByteArray name_, int tracks_, int runsPerRound_, std::function<void()> ours_,
         std::function<void()> reference_, std::function<void()> context_,
         std::function<void()> before_, std::function<void()> beforeEach_ = {})
      : name(std::move(name_)),
        tracks(tracks_),
        runsPerRound(runsPerRound_),
        ours(std::move(ours_)),
        reference(std::move(reference_)),
        context(std::move(context_)),
        before(std::move(before_)),
        beforeEach(std::move(beforeEach_)) {}

  QByteArray name;
  int tracks = 0;
  int runsPerRound = 0;
  // beforeEach (may be empty) runs untimed ahead of each run, ours and the reference's
  // alike, so that both meet the machine as that step leaves it.
  std::function<void()> ours, reference, context, before, beforeEach;
  // Results, in ms.
  std::vector<double> o, r, c, faults;          // faults: our page faults per run
  std::vector<double> referenceFaults;          // the reference's
  std::vector<double> queued, referenceQueued;  // queuedMs() during each run
  int turn = 0;                                 // odd: the reference runs first
  std::vector<double> roundOurs;                // our median of each round
  std::vector<double> roundReference;           // the reference's
  // The same, of each run's time less its wait for a processor.
  std::vector<double> roundOursWork, roundReferenceWork;
  double coldOurs = -1, coldReference = -1;

  void round() {
    if (before) before();
    if (beforeEach) beforeEach();
    const double warmOurs = ms(ours);
    if (beforeEach) beforeEach();
    const double warmReference = ms(reference);
    if (coldOurs < 0) {
      coldOurs = warmOurs;
      coldReference = warmReference;
    }
    std::vector<double> mine, mineWork;
    std::vector<double> theirs, theirsWork;
    for (int i = 0; i < runsPerRound; ++i) {
      const auto oursRun = [&] {
        if (beforeEach) beforeEach();
        const long faultsBefore = minorFaults();
        const double queuedBefore = queuedMs();
        mine.push_back(ms(ours));
        queued.push_back(queuedMs() - queuedBefore);
        mineWork.push_back(mine.back() - queued.back());
        faults.push_back(static_cast<double>(minorFaults() - faultsBefore));
      };
      const auto referenceRun = [&] {
        if (beforeEach) beforeEach();  // the same untimed step as before ours
        const long faultsBefore = minorFaults();
        const double queuedBefore = queuedMs();
        theirs.push_back(ms(reference));
        referenceQueued.push_back(queuedMs() - queuedBefore);
        theirsWork.push_back(theirs.back() - referenceQueued.back());
        referenceFaults.push_back(static_cast<double>(minorFaults() - faultsBefore));
      };
      // Who runs first alternates, so that neither always finds the heap as the other
      // left it.
      if ((turn++ % 2) == 0) {
        oursRun();
        referenceRun();
      } else {
        referenceRun();
        oursRun();
      }
      if (context) c.push_back(ms(context));
    }
    o.insert(o.end(), mine.begin(), mine.end());
    r.insert(r.end(), theirs.begin(), theirs.end());
    roundOurs.push_back(median(mine));
    roundReference.push_back(median(theirs));
    roundOursWork.push_back(median(mineWork));
    roundReferenceWork.push_back(median(theirsWork));
  }

  // base (may be null): the smaller size, measured in the same rounds.
  void print(const Series* base) const {
    const double oursMs = median(o);
    const double referenceMs = median(r);
    std::printf(
        "%s ratio=%.2f ours_ms=%.2f pugixml_ms=%.2f ours_page_faults=%.0f "
        "pugixml_page_faults=%.0f ours_queued_ms=%.2f pugixml_queued_ms=%.2f",
        name.constData(), oursMs / referenceMs, oursMs, referenceMs, median(faults),
        median(referenceFaults), median(queued), median(referenceQueued));
    if (context) {
      std::printf(" parse_ms=%.2f", median(c));
    }
    if (base) {
      // The reference's growth is shown for context: what the machine's
      // caches do to the same work at the larger size.
      const double sizeRatio = static_cast<double>(tracks) / base->tracks;
      const auto growth = [&](const std::vector<double> Series::*rounds) {
        std::vector<double> perTrack;
        for (size_t k = 0; k < (this->*rounds).size(); ++k) {
          perTrack.push_back((this->*rounds)[k] / ((base->*rounds)[k] * sizeRatio));
        }
        return median(perTrack);
      };
      std::printf(
          " per_track_vs_%d=%.2f pugixml_per_track_vs_%d=%.2f per_track_work_vs_%d=%.2f "
          "pugixml_per_track_work_vs_%d=%.2f",
          base->tracks, growth(&Series::roundOurs), base->tracks, growth(&Series::roundReference),
          base->tracks, growth(&Series::roundOursWork), base->tracks,
          growth(&Series::roundReferenceWork));
    }
    std::printf(" cold: ours_ms=%.2f pugixml_ms=%.2f (%zu runs in %zu rounds)\n", coldOurs,
                coldReference, o.size(), roundOurs.size());
    std::fflush(stdout);
  }
};

// Runs the series' rounds by turns, then prints them in order; each is
// compared per track with the one before (the next smaller size).
void runRounds(std::vector<Series>& series, int rounds) {
  for (int k = 0; k < rounds; ++k) {
    for (Series& s : series) s.round();
  }
  for (size_t i = 0; i < series.size(); ++i) {
    series[i].print(i > 0 ? &series[i - 1] : nullptr);
  }
}

// pugixml's memory, kept: a freed block waits, by its size, for the next
// document to ask for that size. The text of a file and the pages of its
// document come back alike on each open of it, as our reader's buffer and
// our dictionary's arrays do.
class KeptBlocks {
 public:
  static void install() { pugi::set_memory_management_functions(allocate, deallocate); }

 private:
  static constexpr size_t kHeader = alignof(std::max_align_t);
  static std::unordered_map<size_t, std::vector<char*>>& waiting() {
    static auto* blocks = new std::unordered_map<size_t, std::vector<char*>>;
    return *blocks;
  }
  static void* allocate(size_t size) {
    std::vector<char*>& same = waiting()[size];
    char* block = nullptr;
    if (!same.empty()) {
      block = same.back();
      same.pop_back();
    } else {
      block = static_cast<char*>(std::malloc(size + kHeader));
      if (!block) return nullptr;
      std::memcpy(block, &size, sizeof size);
    }
    return block + kHeader;
  }
  static void deallocate(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    waiting()[size].push_back(block);
  }
};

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
// playlist. It reads the file into a buffer it keeps and has pugixml parse it
// there in place, then for each track takes its attributes' values as they
// stand in that buffer into a record of the fields (an absent optional one as
// its default) and checks it as our reader does: every required attribute
// there, an id that is not empty, holds no full stop and is not repeated (an
// index by id, reserved ahead for the tracks the file can hold), a path that
// is one plain file name (or empty), a time that is timecode text.
// The buffer, the document's pages (KeptBlocks), the records and the index
// keep their storage from one open to the next, as our dictionary keeps its
// large arrays.
class ReferenceOpen {
 public:
  bool open(const char* path) {
    used = 0;
    byId.clear();
    doc.reset();
    if (!readFile(path)) return false;
    if (!doc.load_buffer_inplace(text.data(), text.size())) return false;
    const pugi::xml_node root = doc.document_element();
    if (!root.attribute("id") || !root.attribute("name")) return false;
    // Room in the index for as many tracks as the file could hold at a few hundred
    // bytes each, as our reader reserves its rows.
    byId.reserve(text.size() / 256);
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
        track.fields[f] = a.value();
      }
      for (int f = 0; f < trackFields::kCount; ++f) {
        if (seen[f]) continue;
        if (trackFields::kFields[f].required) return false;
        track.fields[f] = trackFields::kFields[f].defaultText;
      }
      const std::string_view id = track.fields[kId];
      if (id.empty() || id.find('.') != std::string_view::npos || !byId.emplace(id, n).second) {
        return false;
      }
      const std::string_view file = track.fields[kPath];
      if (!file.empty() &&
          (file == "." || file == ".." || file.find_first_of("/\\") != std::string_view::npos)) {
        return false;
      }
      if (!timecode(track.fields[kTime])) return false;
      ++n;
    }
    return true;
  }
  size_t count() const { return used; }

 private:
  struct Track {
    const char* fields[trackFields::kCount];  // in the kept text, or a default
  };
  // The whole file into the kept buffer.
  bool readFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool ok = size > 0;
    if (ok) text.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (ok && got < text.size()) {
      const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
  }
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
  const int kId = trackFields::indexOf(trackFields::Field::id);
  const int kPath = trackFields::indexOf(trackFields::Field::path);
  const int kTime = trackFields::indexOf(trackFields::Field::time);
  std::vector<char> text;  // the file, parsed in place
  pugi::xml_document doc;
  std::vector<Track> tracks;  // the first `used` are this open's
  size_t used = 0;
  std::unordered_map<std::string_view, size_t> byId;
};

}  // namespace

int main(int argc, char** argv) {
  KeptBlocks::install();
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

  // CANTAVO_BENCH_TRACKS=N runs one size alone (for a profiler).
  std::vector<int> sizes = {5000, 50000, 200000};
  if (const int only = qEnvironmentVariableIntValue("CANTAVO_BENCH_TRACKS"); only > 0)
    sizes = {only};
  struct Size {
    int tracks;
    QString folder;
    QByteArray path;  // its index.xml
    QByteArray out;   // where the reference saves
    ReferenceOpen reference;
    pugi::xml_document refDoc;
    bool opened = true, referenceOpened = true, saved = true;
  };
  std::vector<std::unique_ptr<Size>> all;
  for (const int tracks : sizes) {
    auto z = std::make_unique<Size>();
    z->tracks = tracks;
    z->folder = QStringLiteral("bench%1.cvpp").arg(tracks);
    QDir().mkpath(lib + "/" + z->folder);
    z->path = (lib + "/" + z->folder + "/index.xml").toUtf8();
    z->out = (home.path() + "/ref" + QString::number(tracks) + ".xml").toUtf8();
    QFile f(QString::fromUtf8(z->path));
    f.open(QIODevice::WriteOnly);
    f.write(benchPlaylist::playlistOf(tracks));
    f.close();
    z->refDoc.load_file(z->path.constData());
    all.push_back(std::move(z));
  }
  // Opens the size's playlist; false when it did not open whole.
  const auto openIt = [](const Size& z) {
    general::loadPlaylistNew(z.folder);
    return frmNewMain::existing() != nullptr &&
           frmNewMain::existing()->lstNewPlaylist.RowCount() == z.tracks;
  };
  // More runs in a round for the smallest size, whose runs are short. The two larger
  // sizes, compared per track, get two each: with one run at 200,000, a round's ratio
  // ranged from 0.8 to 1.5 on a loaded machine, as that one run was held up or not.
  const auto runsOf = [](int tracks) { return tracks <= 5000 ? 3 : 2; };
  constexpr int kRounds = 7;

  std::vector<Series> opens;
  for (const auto& zp : all) {
    Size& z = *zp;
    opens.emplace_back(
        "playlist_open_" + QByteArray::number(z.tracks), z.tracks, runsOf(z.tracks),
        [&] { z.opened = openIt(z) && z.opened; },
        [&] {
          z.referenceOpened = z.reference.open(z.path.constData()) &&
                              z.reference.count() == static_cast<size_t>(z.tracks) &&
                              z.referenceOpened;
        },
        [&] {
          pugi::xml_document d;
          d.load_file(z.path.constData());
        },
        std::function<void()>());
  }
  runRounds(opens, kRounds);
  for (const auto& z : all) {
    if (!z->opened || !z->referenceOpened) {
      std::fprintf(stderr, "playlist_open_%d: the bench playlist did not open\n", z->tracks);
      return 1;
    }
  }

  std::vector<Series> saves;
  for (const auto& zp : all) {
    Size& z = *zp;
    saves.emplace_back(
        "playlist_save_" + QByteArray::number(z.tracks), z.tracks, runsOf(z.tracks),
        [] { general::savePlaylist(); }, [&] { z.saved = safeSave(z.refDoc, z.out) && z.saved; },
        std::function<void()>(), [&] { z.opened = openIt(z) && z.opened; });
  }
  runRounds(saves, kRounds);

  // The first save after an open: each of our runs follows an open of its own.
  std::vector<Series> firstSaves;
  for (const auto& zp : all) {
    Size& z = *zp;
    firstSaves.emplace_back(
        "playlist_first_save_" + QByteArray::number(z.tracks), z.tracks, runsOf(z.tracks),
        [] { general::savePlaylist(); }, [&] { z.saved = safeSave(z.refDoc, z.out) && z.saved; },
        std::function<void()>(), std::function<void()>(),
        [&] { z.opened = openIt(z) && z.opened; });
  }
  runRounds(firstSaves, kRounds);
  for (const auto& z : all) {
    if (!z->opened || !z->saved ||
        QFileInfo(QString::fromUtf8(z->path)).size() <
            QFileInfo(QString::fromUtf8(z->out)).size() / 2) {
      std::fprintf(stderr, "playlist_save_%d: a save did not write its file\n", z->tracks);
      return 1;
    }
  }
  fw::DialogGateway::setResponder({});
  return 0;
}
