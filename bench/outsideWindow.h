// Shared by the benchmarks that measure the built program from outside its process: a
// private X server, the program started on it with its log read line by line, probes that
// ping its window and read its pixels from connections of their own, real X input through
// XTEST, and where the main window's controls lie.
#pragma once

#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/paneLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace outside {

// The benchmark's name, in front of its failures.
inline const char* gBenchName = "bench";

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", gBenchName, what.c_str());
  std::exit(1);
}

// Milliseconds on the monotonic clock.
inline double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The program measured: CANTAVO_BENCH_PROGRAM, else the one built beside the benchmarks.
inline std::string programUnderBench() {
  if (qEnvironmentVariableIsSet("CANTAVO_BENCH_PROGRAM")) {
    return qgetenv("CANTAVO_BENCH_PROGRAM").toStdString();
  }
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) fail("cannot read /proc/self/exe");
  return QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(self)).absolutePath() +
                         QStringLiteral("/../cantavo"))
      .toStdString();
}

// --- processes -------------------------------------------------------------------------

// Forks and runs argv with this process's environment plus `extra`; its standard output
// and error go to `outFd` (-1: /dev/null).
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                   int outFd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& x : extra) {
      replaced = replaced || std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
    }
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = outFd >= 0 ? outFd : ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::execvpe(a[0], a.data(), e.data());
    ::_exit(127);
  }
  return pid;
}

// Ends pid: SIGTERM, then SIGKILL after `ms`.
inline void stop(pid_t pid, int ms) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (const double end = nowMs() + ms; nowMs() < end; sleepMs(10)) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A private X server; its display name in `display`.
inline pid_t startXvfb(std::string* display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  // -displayfd 3: the child's descriptor 3 is the pipe's write end.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (fds[1] == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(fds[1], 3);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c = 0;
  while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    stop(pid, 1000);
    return -1;
  }
  *display = ":" + number;
  return pid;
}

// --- the program's log, each line with the time it came ------------------------------

class Log {
 public:
  explicit Log(int fd) : mFd(fd), mThread([this] { read(); }) {}
  ~Log() {
    mThread.join();
    ::close(mFd);
  }
  // How many lines holding `text` came at or after `since`, and the time the last came.
  int count(const char* text, double since, double* last = nullptr) const {
    std::lock_guard lock(mMutex);
    int n = 0;
    for (const auto& [t, line] : mLines) {
      if (t >= since && line.find(text) != std::string::npos) {
        ++n;
        if (last) *last = t;
      }
    }
    return n;
  }
  std::string text() const {
    std::lock_guard lock(mMutex);
    std::string all;
    for (const auto& l : mLines) all += l.second + '\n';
    return all;
  }

 private:
  void read() {
    std::string pending;
    char buffer[4096];
    for (ssize_t n; (n = ::read(mFd, buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      const double t = nowMs();
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::lock_guard lock(mMutex);
        mLines.emplace_back(t, pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  }
  int mFd;
  mutable std::mutex mMutex;
  std::vector<std::pair<double, std::string>> mLines;
  std::thread mThread;
};

// The program started on `display` with its data under `data`, on the silent output, its
// log read from its standard error into *log; its process id.
inline pid_t startProgram(const std::string& display, const std::string& program,
                          const QString& data, std::unique_ptr<Log>* log) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("no pipe");
  const pid_t pid =
      spawn({program},
            {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "CANTAVO_LOG=stderr",
             "CANTAVO_AUDIO=null", "XDG_DATA_HOME=" + data.toStdString(),
             "HOME=" + data.toStdString(), "XDG_CONFIG_HOME=" + data.toStdString() + "/config"},
            fds[1]);
  ::close(fds[1]);
  *log = std::make_unique<Log>(fds[0]);
  return pid;
}

// --- the probes -----------------------------------------------------------------------

// Pings the window every 20 ms from a connection of its own, never waiting for an answer
// before the next ping; keeps the time of every answer.
class PingProbe {
 public:
  PingProbe(const std::string& display, Window window)
      : mDisplay(display), mWindow(window), mThread([this] { run(); }) {}
  ~PingProbe() {
    mStop = true;
    mThread.join();
  }
  // The longest the window went without answering from `from` to `to` (ms); waits until
  // an answer after `to` has come (at most 60 s).
  double longestGap(double from, double to) const {
    for (const double end = nowMs() + 60000; lastAnswer() <= to && nowMs() < end;) sleepMs(5);
    std::lock_guard lock(mMutex);
    double longest = 0;
    for (size_t i = 1; i < mAnswers.size(); ++i) {
      if (mAnswers[i] <= from || mAnswers[i - 1] >= to) continue;
      longest = std::max(longest, mAnswers[i] - std::max(mAnswers[i - 1], from));
    }
    return longest;
  }
  double lastAnswer() const {
    std::lock_guard lock(mMutex);
    return mAnswers.empty() ? 0 : mAnswers.back();
  }

 private:
  void run() {
    Display* d = XOpenDisplay(mDisplay.c_str());
    if (d == nullptr) fail("the ping probe cannot reach the X server");
    const Window root = DefaultRootWindow(d);
    // The answer goes to the root window, to its structure listeners.
    XSelectInput(d, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    constexpr long kFirstToken = 0x40000000;
    long token = kFirstToken;
    double next = nowMs();
    while (!mStop) {
      if (nowMs() >= next) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = mWindow;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(ping);
        e.xclient.data.l[1] = ++token;
        e.xclient.data.l[2] = static_cast<long>(mWindow);
        XSendEvent(d, mWindow, False, NoEventMask, &e);
        XFlush(d);
        next = std::max(next + 20, nowMs());
      }
      pollfd p = {ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, std::max(0, static_cast<int>(next - nowMs())));
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.window == root &&
            e.xclient.data.l[0] == static_cast<long>(ping) && e.xclient.data.l[1] > kFirstToken) {
          std::lock_guard lock(mMutex);
          mAnswers.push_back(nowMs());
        }
      }
    }
    XCloseDisplay(d);
  }
  std::string mDisplay;
  Window mWindow;
  std::atomic<bool> mStop{false};
  mutable std::mutex mMutex;
  std::vector<double> mAnswers;
  std::thread mThread;
};

// Reads a region of the window from a connection of its own every `periodMs` ms or so, while
// a region is watched, and hands each picture with the time it was read to `take`, on the
// probe's thread under the probe's lock (locked()): what `take` keeps is read under it too.
class RegionProbe {
 public:
  using Take = std::function<void(double t, const XImage& picture)>;
  RegionProbe(const std::string& display, Window window, int periodMs, Take take)
      : mDisplay(display),
        mWindow(window),
        mPeriodMs(periodMs),
        mTake(std::move(take)),
        mThread([this] { run(); }) {}
  ~RegionProbe() {
    mStop = true;
    mThread.join();
  }
  // Watches `region` (window coordinates; none when empty) from now on; `then` runs under
  // the lock, where what the last region kept is dropped or taken.
  void watch(const QRect& region, const std::function<void()>& then) {
    std::lock_guard lock(mMutex);
    mRegion = region;
    then();
  }
  template <class F>
  auto locked(F&& f) const {
    std::lock_guard lock(mMutex);
    return f();
  }

 private:
  void run() {
    Display* d = XOpenDisplay(mDisplay.c_str());
    if (d == nullptr) fail("the picture probe cannot reach the X server");
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    while (!mStop) {
      QRect r;
      {
        std::lock_guard lock(mMutex);
        r = mRegion;
      }
      if (!r.isEmpty()) {
        XImage* image = XGetImage(d, mWindow, r.x(), r.y(), static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
        const double t = nowMs();
        if (image != nullptr) {
          {
            std::lock_guard lock(mMutex);
            if (r == mRegion) mTake(t, *image);
          }
          XDestroyImage(image);
        }
      }
      sleepMs(mPeriodMs);
    }
    XCloseDisplay(d);
  }
  std::string mDisplay;
  Window mWindow;
  int mPeriodMs;
  Take mTake;
  std::atomic<bool> mStop{false};
  mutable std::mutex mMutex;
  QRect mRegion;
  std::thread mThread;
};

// Reads a region of the window every 2 ms; keeps the time of each change of what it shows.
class PictureProbe {
 public:
  PictureProbe(const std::string& display, Window window)
      : mProbe(display, window, 2, [this](double t, const XImage& picture) { take(t, picture); }) {}
  // Watches `region` (window coordinates) from now on.
  void watch(const QRect& region) {
    mProbe.watch(region, [&] {
      mChanges.clear();
      mHash = 0;
    });
  }
  // The time of the last change at or after `since` (0 when none).
  double lastChange(double since) const {
    return mProbe.locked([&] {
      double last = 0;
      for (double t : mChanges) {
        if (t >= since) last = t;
      }
      return last;
    });
  }
  double lastSample() const { return mLastSample; }

 private:
  void take(double t, const XImage& picture) {
    // A word at a time: the picture is read every 2 ms.
    const size_t bytes = static_cast<size_t>(picture.bytes_per_line) * picture.height;
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= bytes; i += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, picture.data + i, sizeof word);
      h = (h ^ word) * 1099511628211ull;
    }
    for (; i < bytes; ++i) h = (h ^ static_cast<unsigned char>(picture.data[i])) * 1099511628211ull;
    if (h != mHash) {
      mHash = h;
      mChanges.push_back(t);
    }
    mLastSample = t;
  }
  uint64_t mHash = 0;
  std::vector<double> mChanges;
  std::atomic<double> mLastSample{0};
  RegionProbe mProbe;  // last: its thread ends before the rest goes
};

// --- X input through XTEST (libXtst, opened at run time) -------------------------------

class Input {
 public:
  explicit Input(const std::string& display) {
    mDisplay = XOpenDisplay(display.c_str());
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (mDisplay == nullptr || xtst == nullptr) fail("no X input (XTEST, libXtst.so.6)");
    mKey = reinterpret_cast<KeyFn>(::dlsym(xtst, "XTestFakeKeyEvent"));
    mButton = reinterpret_cast<KeyFn>(::dlsym(xtst, "XTestFakeButtonEvent"));
    mMotion = reinterpret_cast<MotionFn>(::dlsym(xtst, "XTestFakeMotionEvent"));
    if (!mKey || !mButton || !mMotion) fail("libXtst lacks its input calls");
  }
  ~Input() { XCloseDisplay(mDisplay); }
  Display* display() const { return mDisplay; }
  // Each returns the time the server had taken the input (its events sent on).
  double moveTo(QPoint p) {
    mMotion(mDisplay, -1, p.x(), p.y(), 0);
    return sync();
  }
  double click(QPoint p, int times = 1) {
    moveTo(p + QPoint(3, 0));
    moveTo(p);
    for (int i = 0; i < times; ++i) {
      mButton(mDisplay, 1, True, 0);
      mButton(mDisplay, 1, False, 0);
    }
    return sync();
  }
  // Keys by X key name, pressed together and released in reverse ("Control_L", "c").
  double keys(const std::vector<const char*>& names) {
    std::vector<unsigned> codes;
    for (const char* n : names) {
      const unsigned code = XKeysymToKeycode(mDisplay, XStringToKeysym(n));
      if (code == 0) fail(std::string("no key code for ") + n);
      codes.push_back(code);
    }
    for (unsigned c : codes) mKey(mDisplay, c, True, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) mKey(mDisplay, *it, False, 0);
    return sync();
  }

 private:
  double sync() {
    XSync(mDisplay, False);
    return nowMs();
  }
  using KeyFn = int (*)(Display*, unsigned, Bool, unsigned long);
  using MotionFn = int (*)(Display*, int, int, int, unsigned long);
  Display* mDisplay = nullptr;
  KeyFn mKey = nullptr;
  KeyFn mButton = nullptr;
  MotionFn mMotion = nullptr;
};

// --- the main window's places ---------------------------------------------------------

// Where a control of the design table lies when the window's content is `size`: it moves
// or stretches with the edges of its parent it is locked to.
inline QRect placedOf(const char* parentName, const fw::design::Rect& bounds,
                      const fw::design::Locks& locks, QSize size) {
  const auto& window = mainWindowLayout::kDesign.window;
  QRect parentDesign(0, 0, window.width, window.height);
  QRect parentNow(QPoint(0, 0), size);
  if (parentName != nullptr && *parentName != '\0') {
    if (const auto* parent = mainWindowLayout::find(QString::fromLatin1(parentName))) {
      parentDesign = parent->bounds.toQRect();
      parentNow = placedOf(parent->parent, parent->bounds, parent->locks, size);
    }
  }
  const int dw = parentNow.width() - parentDesign.width();
  const int dh = parentNow.height() - parentDesign.height();
  int left = bounds.left - parentDesign.left() + parentNow.left();
  int top = bounds.top - parentDesign.top() + parentNow.top();
  int width = bounds.width, height = bounds.height;
  if (locks.right) (locks.left ? width : left) += dw;
  if (locks.bottom) (locks.top ? height : top) += dh;
  return QRect(left, top, width, height);
}

inline QRect placed(const fw::design::Place& place, QSize size) {
  return placedOf(place.parent, place.bounds, place.locks, size);
}

inline QRect trackListIn(QSize size, bool sidebarShown) {
  const auto& design = mainWindowLayout::kDesign;
  paneLayout::PaneInput in;
  in.width = size.width();
  in.height = size.height();
  const int keepBar = design.window.width - design.txtBar.place.bounds.left;
  in.txtBarLeft = paneLayout::resizedSplitterLeft(size.width(), keepBar);
  in.settingsHolderLeft = sidebarShown ? 0 : -paneLayout::settingsHolderWidth;
  in.SettingsSidebarVisible = sidebarShown;
  in.sliderZoomValue = design.sliderZoom.value;
  return paneLayout::arrangePane(in).lstNewPlaylist;
}

inline Window windowOf(Display* d, pid_t pid) {
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 1024, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && found == 0; ++i) {
      unsigned char* p = nullptr;
      unsigned long n = 0;
      if (XGetWindowProperty(d, windows[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                             &after, &p) == Success &&
          p != nullptr && n == 1 &&
          static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(p)) == pid) {
        found = windows[i];
      }
      if (p) XFree(p);
    }
  }
  if (data) XFree(data);
  return found;
}

// The program's main window on the screen: its content (the size the program arranged its
// panes for) lies at the bottom of the window, below its menu bar.
struct MainWindow {
  Window window = 0;
  QSize size;
  int contentTop = 0;  // the content's top in the window
  QPoint origin;       // the window's top left on the screen
};

// Waits (up to `ms`) for the main window of the program `pid`, once its log says `tracks`
// tracks are listed and its panes arranged.
inline MainWindow waitForMainWindow(Display* d, pid_t pid, const Log& log, int tracks, int ms) {
  MainWindow found;
  const std::string filled = "Track list filled with " + std::to_string(tracks);
  for (const double end = nowMs() + ms; found.window == 0; sleepMs(20)) {
    if (nowMs() > end) fail("the program showed no window:\n" + log.text());
    if (log.count(filled.c_str(), 0) > 0 && log.count("Panes arranged for", 0) > 0) {
      found.window = windowOf(d, pid);
    }
  }
  const std::string text = log.text();
  int w = 0, h = 0;
  if (std::sscanf(text.c_str() + text.rfind("Panes arranged for "), "Panes arranged for %d x %d",
                  &w, &h) != 2) {
    fail("no size");
  }
  found.size = QSize(w, h);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, found.window, &a)) fail("no window attributes");
  found.contentTop = a.height - h;
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, found.window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  found.origin = QPoint(x, y);
  return found;
}

// A private X server under openbox for the program; false when either did not start.
inline bool startDesktop(std::string* display, pid_t* xvfb, pid_t* openbox) {
  *xvfb = startXvfb(display);
  if (*xvfb < 0) return false;
  *openbox = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + *display}, -1);
  // Managed once the window manager's check window is on the root.
  Display* d = XOpenDisplay(display->c_str());
  if (d == nullptr) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  bool started = false;
  for (const double end = nowMs() + 30000; !started && nowMs() < end; sleepMs(20)) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                       &after, &data);
    if (data) XFree(data);
    started = n == 1;
  }
  XCloseDisplay(d);
  return started;
}

}  // namespace outside
