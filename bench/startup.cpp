// Start-up to the main window, against a bare Qt program that shows one
// window of the same size (startup_window, built beside this program):
//   startup_first = the program on a fresh profile / the reference on a fresh profile
//   startup       = the program again on the profile its first start left
//                   (second start) / the reference again
//   startup_5000  = the program on that profile once its working playlist
//                   holds 5,000 tracks, to the window shown with the track
//                   list's rows painted (the program fills the list before it
//                   shows the window) / the reference again
//   startup_50000 = the same with 50,000 tracks / a plain Qt program opening
//                   the same playlist (startup_window WIDTH HEIGHT FILE tracks:
//                   pugixml parses it into a document it keeps, the tracks'
//                   elements indexed by id, their lengths totalled, their rows
//                   shown in a
//                   QTreeView), the bare window's figure beside for context;
//                   the three started one right after the other, in an order
//                   that turns from round to round
//   startup_200000 = the same with 200,000 tracks / that plain program on
//                   them, and how our time per track (beyond the bare
//                   window's) compares with that at 50,000
//                   (per_track_vs_50000, the plain program's beside)
//   memory_at_rest_50000 = the program's resident memory once that start has
//                   come to rest (the window shown, its resident size steady
//                   for a second) / what the same tracks take as plain
//                   records (each track's attribute values as strings, an
//                   index by id): the resident memory of the reference
//                   keeping them while its window shows (startup_window WIDTH
//                   HEIGHT FILE records) less that of the bare window. The
//                   same against a pugixml document of the same index.xml
//                   (startup_window WIDTH HEIGHT FILE) is printed beside, and
//                   against the file's text kept whole with an offset into it
//                   per value (startup_window WIDTH HEIGHT FILE offsets:
//                   vs_text_offsets), and every process's own figure
// Both run as separate processes on a private Xvfb server (xcb platform), with
// the same environment. A run's time is from just before its process is
// forked to the moment its window has first been exposed and painted: each
// writes "shown <monotonic ns> <width> <height>" to descriptor 3
// (CANTAVO_BENCH_SHOWN_FD), and the monotonic clock is shared by all
// processes. Each process is then asked to close (SIGTERM; the program closes
// its main window the normal way, saving what it saves) and waited for.
// Rounds alternate (ours, reference, ...); medians are reported, and the
// first round's figures beside them (the coldest caches).
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "benchPlaylist.h"
#include "compare.h"

extern char** environ;

namespace {

long long nowNs() {
  timespec t = {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reads one line from fd within timeoutMs; empty when none came (the writer
// closed or time ran out).
std::string readLine(int fd, int timeoutMs) {
  std::string line;
  const long long end = nowNs() + static_cast<long long>(timeoutMs) * 1000000LL;
  while (line.find('\n') == std::string::npos) {
    const long long left = (end - nowNs()) / 1000000LL;
    if (left <= 0) {
      return {};
    }
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) {
      if (errno == EINTR) continue;
      return {};
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return {};
    }
    line.append(buffer, static_cast<size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

// Waits up to timeoutMs for pid to end, then kills it.
void reap(pid_t pid, int timeoutMs) {
  const long long end = nowNs() + static_cast<long long>(timeoutMs) * 1000000LL;
  while (nowNs() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return;
    }
    ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Forks and runs argv with env; the child's descriptor `childFd` is writeEnd
// and its output goes to logPath.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int writeEnd,
            int childFd, const std::string& logPath) {
  std::vector<char*> a;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  std::vector<char*> e;
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (writeEnd != childFd) {
      ::dup2(writeEnd, childFd);
      ::close(writeEnd);
    } else {
      ::fcntl(childFd, F_SETFD, 0);
    }
    ::execve(a[0], a.data(), e.data());
    ::_exit(127);
  }
  return pid;
}

// The calling process's environment without the variables that say where a
// profile is, plus `extra`.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  static const char* const kDropped[] = {
      "HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
      "XDG_CACHE_HOME=", "XDG_STATE_HOME=",  "XDG_RUNTIME_DIR=",
      "DISPLAY=",        "QT_QPA_PLATFORM=", "CANTAVO_BENCH_SHOWN_FD="};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool dropped = false;
    for (const char* d : kDropped) {
      dropped = dropped || std::strncmp(*e, d, std::strlen(d)) == 0;
    }
    if (!dropped) env.emplace_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

struct Shown {
  double ms = -1;
  int width = 0;
  int height = 0;
  double restMb = -1;  // resident memory at rest, where asked for
};

// The resident memory of process pid in MB; -1 when it cannot be read.
double residentMb(pid_t pid) { return bench::statusMb("VmRSS", std::to_string(pid)); }

// The resident memory of pid once it has stayed within 1 % for a second (read every
// 100 ms, for at most 30 s).
double restingMb(pid_t pid) {
  double last = residentMb(pid);
  int steady = 0;
  for (int i = 0; i < 300 && steady < 10; ++i) {
    ::usleep(100000);
    const double now = residentMb(pid);
    steady = std::abs(now - last) <= 0.01 * last ? steady + 1 : 0;
    last = now;
  }
  return last;
}

// One start of argv with `home` as its profile, on `display`; with `atRest`, its resident
// memory once it has come to rest is measured before it is asked to close.
Shown start(const std::vector<std::string>& argv, const QString& home, const std::string& display,
            bool atRest = false) {
  const std::string h = home.toStdString();
  QDir().mkpath(home + QStringLiteral("/run"));
  ::chmod((h + "/run").c_str(), 0700);
  const std::vector<std::string> env =
      environmentWith({"HOME=" + h, "XDG_RUNTIME_DIR=" + h + "/run", "DISPLAY=" + display,
                       "QT_QPA_PLATFORM=xcb", "CANTAVO_BENCH_SHOWN_FD=3"});
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const long long t0 = nowNs();
  const pid_t pid = spawn(argv, env, fds[1], 3, h + "/output.log");
  ::close(fds[1]);
  const std::string line = readLine(fds[0], 60000);
  ::close(fds[0]);
  Shown shown;
  long long at = 0;
  if (std::sscanf(line.c_str(), "shown %lld %d %d", &at, &shown.width, &shown.height) == 3) {
    shown.ms = static_cast<double>(at - t0) / 1e6;
    if (atRest) shown.restMb = restingMb(pid);
  }
  ::kill(pid, SIGTERM);
  reap(pid, 30000);
  if (shown.ms < 0) {
    std::fprintf(stderr, "startup: %s showed no window; its output is in %s/output.log\n",
                 argv[0].c_str(), h.c_str());
  }
  return shown;
}

// A private X server; DISPLAY in `display`.
pid_t startXvfb(std::string* display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24",
                           "-nolisten", "tcp", "-noreset"},
                          environmentWith({}), fds[1], 3, "/dev/null");
  ::close(fds[1]);
  const std::string number = readLine(fds[0], 20000);
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  *display = ":" + number;
  return pid;
}

// Makes the working playlist of the profile at `home` (the library's first
// playlist, which start-up opens) one of `tracks` tracks; its document's path in
// `documentPath` when given.
bool seedPlaylist(const QString& home, int tracks, QString* documentPath = nullptr) {
  const QString library = home + QStringLiteral("/.local/share/Cantavo 2/Library");
  const QString package = library + QStringLiteral("/playlist.cvpp");
  if (!QDir().mkpath(package + QStringLiteral("/Media"))) return false;
  QFile document(package + QStringLiteral("/index.xml"));
  QFile index(library + QStringLiteral("/index"));
  if (documentPath) *documentPath = document.fileName();
  // Dated an hour back, as a playlist saved in an earlier session is: the
  // program trusts nothing about a file written moments before it reads it.
  const bool written = document.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       document.write(benchPlaylist::playlistOf(tracks)) > 0 &&
                       document.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                            QFileDevice::FileModificationTime);
  document.close();
  return written && index.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         index.write("playlist.cvpp\n") > 0;
}

// The line of one figure; `context` (may be null) is the bare window's times beside.
void print(const char* name, const std::vector<double>& ours, const std::vector<double>& reference,
           const char* referenceName = "bare_qt", const std::vector<double>* context = nullptr,
           bool newline = true) {
  const double o = median(ours);
  const double r = median(reference);
  // Each round's own ratio, its median beside: close to the ratio when the load held.
  std::vector<double> rounds;
  for (size_t i = 0; i < ours.size(); ++i) rounds.push_back(ours[i] / reference[i]);
  std::printf("%s ratio=%.2f ours_ms=%.1f %s_ms=%.1f median_round_ratio=%.2f", name, o / r, o,
              referenceName, r, median(rounds));
  if (context) {
    std::printf(" vs_bare_qt=%.2f bare_qt_ms=%.1f", o / median(*context), median(*context));
  }
  std::printf(" first_round: ours_ms=%.1f %s_ms=%.1f (%zu rounds)", ours.front(), referenceName,
              reference.front(), ours.size());
  if (newline) std::printf("\n");
}

}  // namespace

int main() {
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  const QString dir = QFileInfo(QString::fromLocal8Bit(self)).absolutePath();
  // Either may be named in the environment instead, to compare other builds.
  const std::string program =
      qEnvironmentVariableIsSet("CANTAVO_BENCH_PROGRAM")
          ? qgetenv("CANTAVO_BENCH_PROGRAM").toStdString()
          : QDir::cleanPath(dir + QStringLiteral("/../cantavo")).toStdString();
  const std::string reference = qEnvironmentVariableIsSet("CANTAVO_BENCH_REFERENCE")
                                    ? qgetenv("CANTAVO_BENCH_REFERENCE").toStdString()
                                    : (dir + QStringLiteral("/startup_window")).toStdString();
  for (const std::string& p : {program, reference}) {
    if (::access(p.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "startup: %s is missing\n", p.c_str());
      return 1;
    }
  }
  std::string display;
  const pid_t server = startXvfb(&display);
  if (server < 0) {
    std::fprintf(stderr, "startup: Xvfb did not start\n");
    return 1;
  }
  const int rounds = std::max(3, qEnvironmentVariableIntValue("CANTAVO_BENCH_ROUNDS") > 0
                                     ? qEnvironmentVariableIntValue("CANTAVO_BENCH_ROUNDS")
                                     : 9);
  std::vector<double> oursFirst, refFirst, oursSecond, refSecond, oursLarge, refLarge, oursHuge,
      refHuge, tracksHuge, oursGiant, tracksGiant, oursRest, refRest, recordsRest, offsetsRest,
      bareRest;
  std::string width = "1100", height = "700";
  bool ok = true;
  for (int i = 0; i < rounds && ok; ++i) {
    QTemporaryDir ours;
    QTemporaryDir ref;
    // Ours first: its window's size is what the reference shows.
    const Shown a = start({program}, ours.path(), display);
    if (a.ms >= 0) {
      width = std::to_string(a.width);
      height = std::to_string(a.height);
    }
    const std::vector<std::string> refArgv = {reference, width, height};
    const Shown b = start(refArgv, ref.path(), display);
    const Shown c = start({program}, ours.path(), display);
    const Shown d = start(refArgv, ref.path(), display);
    ok = seedPlaylist(ours.path(), 5000);
    const Shown e = ok ? start({program}, ours.path(), display) : Shown{};
    const Shown f = start(refArgv, ref.path(), display, true);
    QString document;
    ok = ok && seedPlaylist(ours.path(), 50000, &document);
    // The reference keeps a copy of the same document.
    const QString copy = ref.path() + QStringLiteral("/index.xml");
    ok = ok && (QFile::exists(copy) || QFile::copy(document, copy));
    const std::vector<std::string> tracksArgv = {reference, width, height, copy.toStdString(),
                                                 "tracks"};
    // The 50,000-track start, the plain program opening the same tracks and a bare
    // window, one right after the other, the order turning from round to round:
    // under a load that swings, all meet the same conditions.
    Shown g;
    Shown bareHuge;
    Shown plainHuge;
    for (int k = 0; k < 3 && ok; ++k) {
      switch ((i + k) % 3) {
        case 0:
          g = start({program}, ours.path(), display, true);
          break;
        case 1:
          plainHuge = start(tracksArgv, ref.path(), display);
          break;
        default:
          bareHuge = start(refArgv, ref.path(), display);
      }
    }
    // The reference keeps a pugixml document of the same file.
    const Shown h =
        start({reference, width, height, copy.toStdString()}, ref.path(), display, true);
    // And as plain records.
    const Shown k =
        start({reference, width, height, copy.toStdString(), "records"}, ref.path(), display, true);
    // And as the file's text with an offset per value.
    const Shown t =
        start({reference, width, height, copy.toStdString(), "offsets"}, ref.path(), display, true);
    // 200,000 tracks: ours and the plain program, who starts first turning.
    QString giantDocument;
    ok = ok && seedPlaylist(ours.path(), 200000, &giantDocument);
    const QString giantCopy = ref.path() + QStringLiteral("/index200000.xml");
    ok = ok && (QFile::exists(giantCopy) || QFile::copy(giantDocument, giantCopy));
    const std::vector<std::string> giantArgv = {reference, width, height, giantCopy.toStdString(),
                                                "tracks"};
    Shown m;
    Shown plainGiant;
    if (ok && i % 2 == 0) {
      m = start({program}, ours.path(), display);
      plainGiant = start(giantArgv, ref.path(), display);
    } else if (ok) {
      plainGiant = start(giantArgv, ref.path(), display);
      m = start({program}, ours.path(), display);
    }
    ok = ok && a.ms >= 0 && b.ms >= 0 && c.ms >= 0 && d.ms >= 0 && e.ms >= 0 && f.ms >= 0 &&
         g.ms >= 0 && bareHuge.ms >= 0 && plainHuge.ms >= 0 && h.ms >= 0 && k.ms >= 0 &&
         m.ms >= 0 && plainGiant.ms >= 0 && g.restMb > 0 && h.restMb > 0 && f.restMb > 0 &&
         k.restMb > 0 && t.restMb > 0;
    if (!ok) {
      ours.setAutoRemove(false);
      ref.setAutoRemove(false);
      break;
    }
    oursFirst.push_back(a.ms);
    refFirst.push_back(b.ms);
    oursSecond.push_back(c.ms);
    refSecond.push_back(d.ms);
    oursLarge.push_back(e.ms);
    refLarge.push_back(f.ms);
    oursHuge.push_back(g.ms);
    refHuge.push_back(bareHuge.ms);
    tracksHuge.push_back(plainHuge.ms);
    oursGiant.push_back(m.ms);
    tracksGiant.push_back(plainGiant.ms);
    oursRest.push_back(g.restMb);
    refRest.push_back(h.restMb);
    recordsRest.push_back(k.restMb);
    offsetsRest.push_back(t.restMb);
    bareRest.push_back(f.restMb);
  }
  ::kill(server, SIGTERM);
  reap(server, 5000);
  if (!ok) return 1;
  print("startup_first", oursFirst, refFirst);
  print("startup", oursSecond, refSecond);
  print("startup_5000", oursLarge, refLarge);
  print("startup_50000", oursHuge, tracksHuge, "plain_qt_pugixml", &refHuge);
  print("startup_200000", oursGiant, tracksGiant, "plain_qt_pugixml", nullptr, false);
  {
    std::vector<double> perTrack, plainPerTrack;
    for (size_t r = 0; r < oursGiant.size(); ++r) {
      // Beyond what the bare window takes, which does not grow with the tracks.
      perTrack.push_back((oursGiant[r] - refHuge[r]) / ((oursHuge[r] - refHuge[r]) * 4));
      plainPerTrack.push_back((tracksGiant[r] - refHuge[r]) / ((tracksHuge[r] - refHuge[r]) * 4));
    }
    std::printf(" per_track_vs_50000=%.2f plain_qt_pugixml_per_track_vs_50000=%.2f\n",
                median(perTrack), median(plainPerTrack));
  }
  const double o = median(oursRest);
  const double r = median(refRest);
  const double bare = median(bareRest);
  const double records = median(recordsRest);
  const double offsets = median(offsetsRest);
  std::printf(
      "memory_at_rest_50000 ratio=%.2f ours_mb=%.1f plain_records_mb=%.1f "
      "vs_text_offsets=%.2f text_offsets_mb=%.1f "
      "vs_pugixml_document=%.2f pugixml_document_mb=%.1f records_window_mb=%.1f "
      "pugixml_window_mb=%.1f bare_qt_mb=%.1f (%zu rounds)\n",
      o / (records - bare), o, records - bare, o / (offsets - bare), offsets - bare, o / (r - bare),
      r - bare, records, r, bare, oursRest.size());
  return 0;
}
