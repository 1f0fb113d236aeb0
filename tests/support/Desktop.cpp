#include "Desktop.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <QFile>

#include "mainwindow/mainWindowLayout.h"

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdio>

#include <csignal>

#ifndef CANTAVO_TEST_OUTPUT_DIR
#define CANTAVO_TEST_OUTPUT_DIR "test-output"
#endif

namespace desktop {

bool setKeyboardLayout(const QString& layout) {
  QProcess p;
  p.start(QStringLiteral("setxkbmap"), {layout});
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool available() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // Wakes the loop below when nothing else does (a state outside this process).
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(2);
  QElapsedTimer looked;
  for (;;) {
    looked.start();
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    // Between two looks the loop sleeps until events come, twice as long as the look
    // took (at least 2 ms): a costly look (a screenshot, an xdotool run, a search of
    // a long log) takes at most a third of the time, and the program waited for,
    // which shares the processors with this one, keeps the rest.
    const qint64 pauseNs = std::max<qint64>(2000000, 2 * looked.nsecsElapsed());
    QElapsedTimer paused;
    paused.start();
    while (paused.nsecsElapsed() < pauseNs && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

bool waitForExposed(const QWidget* w, int timeoutMs) {
  return waitUntil(
      [w] {
        const QWidget* top = w->window();
        return top->windowHandle() && top->windowHandle()->isExposed();
      },
      timeoutMs);
}

namespace {

// Counts the paint events `target` receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* target) : mTarget(target) { target->installEventFilter(this); }
  ~PaintCounter() override {
    if (mTarget) mTarget->removeEventFilter(this);
  }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == mTarget && event->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  QPointer<QWidget> mTarget;
};

}  // namespace

bool waitForPaint(QWidget* w, int timeoutMs) {
  PaintCounter counter(w);
  w->update();
  // The paint and the flush of the window's backing store to the screen run
  // in one turn of the event loop: once it has returned, both are done.
  return waitUntil([&] { return counter.paints > 0; }, timeoutMs);
}

bool showActive(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
  if (!waitForExposed(w)) return false;
  // Without a window manager the focus is given directly.
  xdo({"windowfocus", "--sync", QString::number(w->window()->winId())});
  if (waitUntil([w] { return w->isActiveWindow(); })) return true;
  const QWidget* active = QApplication::activeWindow();
  std::fprintf(
      stderr, "desktop: window %llu \"%s\" did not become active (%llu is; X focus %llu)\n",
      static_cast<qulonglong>(w->window()->winId()), qPrintable(w->window()->windowTitle()),
      active ? static_cast<qulonglong>(active->winId()) : 0ULL, inputFocus());
  return false;
}

namespace {

// Runs xdotool with `args`; false when it did not finish in time.
bool runXdo(QProcess& p, const QStringList& args) {
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  return true;
}

}  // namespace

int xdo(const QStringList& args) {
  QProcess p;
  return runXdo(p, args) ? p.exitCode() : -1;
}

QString xdoOutput(const QStringList& args) {
  QProcess p;
  return runXdo(p, args) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

QMap<QString, int> windowGeometry(const QString& window) {
  QMap<QString, int> out;
  for (const QString& line : xdoOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) out[line.left(eq)] = line.mid(eq + 1).toInt();
  }
  return out;
}

QMap<QString, int> mainContentGeometry(const QString& window) {
  static QMap<QString, int> barHeights;
  QMap<QString, int> g = windowGeometry(window);
  if (!barHeights.contains(window)) {
    barHeights[window] = g["HEIGHT"] - mainWindowLayout::kDesign.window.height;
  }
  const int bar = barHeights[window];
  g["Y"] += bar;
  g["HEIGHT"] -= bar;
  return g;
}

namespace {

// The X input this process has been given, counted as the server sends it
// (core events, and the XInput 2 events that Qt takes pointer input from):
// a helper that sends input to one of this process's windows waits until it
// has arrived, rather than for a fixed time. Input to another process (the
// built program) is waited for on what that program logs or shows.
class InputCounter : public QAbstractNativeEventFilter {
 public:
  int keys = 0;
  int presses = 0;
  int releases = 0;
  int motions = 0;
  int buttonsHeld = 0;  // pressed through these helpers, into this process
  int xinputOpcode = -1;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    int kind = event->response_type & 0x7F;
    if (kind == XCB_GE_GENERIC) {
      // XInput 2: XI_KeyPress 2, XI_ButtonPress 4, XI_ButtonRelease 5, XI_Motion 6.
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
      if (generic->extension != xinputOpcode) return false;
      kind = generic->event_type;
      if (kind < 2 || kind > 6) return false;
    }
    switch (kind) {
      case XCB_KEY_PRESS:
        ++keys;
        break;
      case XCB_BUTTON_PRESS:
        ++presses;
        break;
      case XCB_BUTTON_RELEASE:
        ++releases;
        break;
      case XCB_MOTION_NOTIFY:
        ++motions;
        break;
      default:
        break;
    }
    return false;
  }
};

InputCounter& counter() {
  static InputCounter* c = [] {
    auto* made = new InputCounter;
    if (Display* display = XOpenDisplay(nullptr)) {
      int event = 0;
      int error = 0;
      XQueryExtension(display, "XInputExtension", &made->xinputOpcode, &event, &error);
      XCloseDisplay(display);
    }
    QCoreApplication::instance()->installNativeEventFilter(made);
    return made;
  }();
  return *c;
}

// The X server's time now (milliseconds, as it stamps events): a property
// of a window of its own changed, and the change's notice read back.
unsigned long serverTime() {
  static Display* display = XOpenDisplay(nullptr);
  static Window window = 0;
  static Atom atom = 0;
  if (display == nullptr) return 0;
  if (window == 0) {
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
    atom = XInternAtom(display, "CANTAVO_TEST_CLOCK", False);
  }
  XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);  // answered in turn
  return event.xproperty.time;
}

// Where the pointer is, in the screen's pixels, as the X server has it now (xdotool's
// coordinates; QCursor's are scaled under QT_SCALE_FACTOR).
QPoint pointerNow() {
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return QPoint(-1, -1);
  Window root = 0;
  Window child = 0;
  int x = -1;
  int y = -1;
  int wx = 0;
  int wy = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return QPoint(x, y);
}

// The server's time once the last press sent through these helpers had been
// taken by it (its own stamp is no later).
unsigned long gLastPress = 0;
void notePress() { gLastPress = serverTime(); }

// Whether pointer input at `global` reaches this process: one of its windows
// lies there, or it holds the pointer (a popup, a held button).
bool pointerOurs(QPoint global) {
  // The pointer moves in screen pixels, Qt places windows in points (QT_SCALE_FACTOR).
  const QPoint point = (QPointF(global) / qApp->devicePixelRatio()).toPoint();
  return QGuiApplication::topLevelAt(point) != nullptr ||
         QApplication::activePopupWidget() != nullptr || counter().buttonsHeld > 0;
}

// Whether keys reach this process: one of its windows has the focus.
bool keysOurs() {
  return QGuiApplication::focusWindow() != nullptr || QApplication::activePopupWidget() != nullptr;
}

// Waits until `count` has grown to `target`; says so when the input never came.
void arrived(const int& count, int target, const char* what) {
  if (!waitUntil([&] { return count >= target; }, 60000)) {
    std::fprintf(stderr, "desktop: %s sent but not received\n", what);
  }
}

}  // namespace

void moveTo(QPoint global) {
  // xdotool's --sync waits for the pointer to move: to where it already is, it waits
  // for its own time-out (15 s), and no motion comes.
  if (pointerNow() == global) return;
  InputCounter& c = counter();
  const bool ours = pointerOurs(global);
  const int before = c.motions;
  xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
  if (ours) arrived(c.motions, before + 1, "pointer motion");
}
void press(int button) {
  InputCounter& c = counter();
  const bool ours = pointerOurs(pointerNow());
  const int before = c.presses;
  xdo({"mousedown", QString::number(button)});
  notePress();
  if (ours) {
    ++c.buttonsHeld;
    arrived(c.presses, before + 1, "button press");
  }
}
void release(int button) {
  InputCounter& c = counter();
  const bool ours = pointerOurs(pointerNow());
  const int before = c.releases;
  xdo({"mouseup", QString::number(button)});
  if (ours) {
    c.buttonsHeld = std::max(0, c.buttonsHeld - 1);
    arrived(c.releases, before + 1, "button release");
  }
}
void click(QPoint global, int button) {
  // A click where the pointer already is would make a double-click with the click
  // before it within the desktop's interval: it is a click of its own.
  if (pointerNow() == global) waitPastDoubleClickInterval();
  moveTo(global);
  press(button);
  release(button);
}
void tap(QPoint global, int button) {
  if (pointerNow() == global) waitPastDoubleClickInterval();
  moveTo(global);
  InputCounter& c = counter();
  const bool ours = pointerOurs(global);
  const int before = c.releases;
  xdo({"click", QString::number(button)});
  notePress();
  if (ours) arrived(c.releases, before + 1, "click");
}
void doubleClick(QPoint global) {
  moveTo(global);
  InputCounter& c = counter();
  const bool ours = pointerOurs(global);
  const int before = c.releases;
  xdo({"click", "--repeat", "2", "--delay", "60", "1"});
  notePress();
  if (ours) arrived(c.releases, before + 2, "double-click");
}
void waitPastDoubleClickInterval() {
  const auto interval =
      static_cast<unsigned long>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  // The server's clock is read with a round trip: no time is slept here.
  waitUntil([&] { return serverTime() - gLastPress > interval; }, 60000);
}
void drag(QPoint from, QPoint to, int steps) {
  moveTo(from);
  press(1);
  for (int i = 1; i <= steps; ++i) {
    moveTo(from + (to - from) * i / steps);
  }
  release(1);
}
void wheel(QPoint global, int notches) {
  moveTo(global);
  InputCounter& c = counter();
  const bool ours = pointerOurs(global);
  const int before = c.releases;
  const QString button = notches > 0 ? QStringLiteral("4") : QStringLiteral("5");
  for (int i = 0; i < std::abs(notches); ++i) {
    xdo({"click", button});
  }
  if (ours) arrived(c.releases, before + std::abs(notches), "wheel notches");
}
namespace {
// Sends keys with xdotool; when they go to this process, waits for `presses`
// key presses (modifiers included) to arrive.
void sendKeys(const QStringList& args, int presses) {
  InputCounter& c = counter();
  const bool ours = keysOurs();
  const int before = c.keys;
  xdo(args);
  if (ours) arrived(c.keys, before + presses, "keys");
}
// The key presses of an xdotool key name such as "ctrl+shift+a".
int pressesOf(const QString& keys) { return static_cast<int>(keys.count('+')) + 1; }
}  // namespace
void key(const QString& keys) { sendKeys({"key", "--clearmodifiers", keys}, pressesOf(keys)); }
void keyDown(const QString& keys) { sendKeys({"keydown", keys}, pressesOf(keys)); }
void keyUp(const QString& keys) { sendKeys({"keyup", keys}, 0); }
void type(const QString& text) {
  sendKeys({"type", "--delay", "20", text}, static_cast<int>(text.size()));
}

bool keyNow(const QString& name) {
  // One connection of its own for the run, and the key codes looked up through Xlib.
  static Display* display = XOpenDisplay(nullptr);
  static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (display == nullptr || connection == nullptr || xcb_connection_has_error(connection))
    return false;
  const KeySym symbol = XStringToKeysym(name.toLatin1().constData());
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) return false;
  static xcb_extension_t xtest = {"XTEST", 0};
  if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xtest);
      ext == nullptr || !ext->present) {
    return false;
  }
  // XTEST's FakeInput request (its protocol header, xtestproto.h): 36 bytes.
  struct FakeInput {
    uint8_t major = 0, minor = 2;  // X_XTestFakeInput
    uint16_t length = 0;           // both filled in by xcb
    uint8_t type = 0, detail = 0;
    uint16_t pad0 = 0;
    uint32_t time = 0;  // now
    uint32_t root = 0;  // the pointer's screen
    uint32_t pad1 = 0, pad2 = 0;
    int16_t rootX = 0, rootY = 0;
    uint32_t pad3 = 0;
    uint16_t pad4 = 0;
    uint8_t pad5 = 0, device = 0;
  };
  static_assert(sizeof(FakeInput) == 36);
  static const xcb_protocol_request_t request = {2, &xtest, 2, 1};
  for (const uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
    FakeInput input;
    input.type = type;
    input.detail = static_cast<uint8_t>(code);
    // Two parts before the request's own are xcb's (xcbext.h); the last pads to 4 bytes.
    iovec parts[4] = {{nullptr, 0}, {nullptr, 0}, {&input, sizeof input}, {nullptr, 0}};
    xcb_send_request(connection, 0, parts + 2, &request);
  }
  return xcb_flush(connection) > 0;
}

bool requestClose(qulonglong window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

bool breakConnectionOf(qulonglong window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XKillClient(display, static_cast<XID>(window));
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

QPoint globalPos(const QWidget* w, QPoint local) { return w->mapToGlobal(local); }
QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

QString screensFolder() {
  const QString dir = QStringLiteral(CANTAVO_TEST_OUTPUT_DIR) + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

int scaleOf(const QWidget* w) { return w->devicePixelRatioF() == 1.0 ? 1 : 2; }

void runAgainAt2x(const char* test) {
  static const char* const kChild = "CANTAVO_2X_CHILD";
  if (!qEnvironmentVariableIsEmpty(kChild)) return;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
  ASSERT_TRUE(child.waitForFinished(300000)) << test;
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

namespace {

QImage saved(const QImage& image, const QString& name) {
  image.save(screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}

}  // namespace

QImage screenshot(QWidget* w, const QString& name) {
  // The repaints already asked for are done first (a widget's update is a
  // posted event); its flush reaches the server before the grab's request.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QWidget* top = w->window();
  QScreen* screen = top->screen();
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  return saved(screen->grabWindow(0, origin.x(), origin.y(), w->width(), w->height()).toImage(),
               name);
}

QImage screenshotOf(qulonglong window, const QString& name) {
  return saved(QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage(),
               name);
}

QImage grabOf(qulonglong window) {
  return QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage();
}

bool waitForPainted(qulonglong window, int timeoutMs) {
  return waitUntil(
      [&] {
        const QImage shot = grabOf(window);
        if (shot.isNull()) return false;
        const QRgb first = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); y += 3) {
          for (int x = 0; x < shot.width(); x += 3) {
            if (shot.pixel(x, y) != first) return true;
          }
        }
        return false;
      },
      timeoutMs);
}

namespace {

// One ping of `window` on `display`, which listens to the root window's
// structure; true once the answer has come back.
bool pinged(Display* display, Window window, long token, int timeoutMs) {
  const Window root = DefaultRootWindow(display);
  XEvent ping = {};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = token;  // the time stamp the answer repeats
  ping.xclient.data.l[2] = static_cast<long>(window);
  if (XSendEvent(display, window, False, NoEventMask, &ping) == 0) return false;
  XFlush(display);
  return waitUntil(
      [&] {
        while (XPending(display) > 0) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type == ClientMessage && event.xclient.window == root &&
              event.xclient.data.l[0] == ping.xclient.data.l[0] && event.xclient.data.l[1] == token)
            return true;
        }
        return false;
      },
      timeoutMs);
}

}  // namespace

bool waitForHandled(qulonglong window, int timeoutMs) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The answer is sent to the root window for its structure listeners.
  XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
  // The program answers a ping while it reads its X events, before the events
  // read with it are delivered to its windows (a paint is one of those): the
  // answer to a ping sent after the previous answer came comes from a later turn.
  static long token = 1;
  bool answered = true;
  for (int round = 0; round < 3 && answered; ++round) {
    answered = pinged(display, static_cast<Window>(window), ++token, timeoutMs);
  }
  XCloseDisplay(display);
  if (!answered) std::fprintf(stderr, "desktop: window %llu did not answer a ping\n", window);
  return answered;
}

bool waitForChange(qulonglong window, const QRect& region, const QImage& before, int timeoutMs) {
  const QImage was = before.copy(region);
  if (waitUntil([&] { return grabOf(window).copy(region) != was; }, timeoutMs)) return true;
  std::fprintf(stderr, "desktop: window %llu did not change in (%d, %d, %d × %d)\n", window,
               region.x(), region.y(), region.width(), region.height());
  return false;
}

void layOutOffScreen(QWidget* w) {
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QRect importQuestionYes() {
  const QString question =
      "Importing a new playlist will overwrite the contents of your current playlist.\n\nIf you "
      "wish to keep any of the tracks you currently have in your playlist, please export the "
      "playlist before importing a new one.\n\nAre you sure you want to import a new playlist?";
  QMessageBox box;
  box.setIcon(QMessageBox::Critical);
  box.setText(question);
  QPushButton* yes = box.addButton("Yes", QMessageBox::ActionRole);
  box.addButton("No", QMessageBox::RejectRole)->setAutoDefault(false);
  yes->setAutoDefault(false);
  layOutOffScreen(&box);
  return QRect(yes->mapTo(&box, QPoint(0, 0)), yes->size());
}

QRect screenRect(const QString& window) {
  const QMap<QString, int> g = windowGeometry(window);
  return QRect(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"));
}

FileNameField::FileNameField(qulonglong dialog) : mDialog(dialog) {
  const QRect place = screenRect(QString::number(dialog));
  // Laid out as shown, but never put on the screen: it would cover the
  // program's dialog, and could take the keyboard focus from it.
  QFileDialog same;
  same.setOption(QFileDialog::DontUseNativeDialog);
  same.setAttribute(Qt::WA_DontShowOnScreen);
  same.resize(place.size());
  same.show();
  if (const auto* field = same.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    mText = QRect(field->mapTo(&same, QPoint(0, 0)), field->size()).adjusted(12, 4, -4, -4);
  }
  if (const auto* box = same.findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
    // Its text, without the frame and the arrow, which show the focus and the pointer.
    mLookIn =
        QRect(box->mapTo(&same, QPoint(0, 0)), box->size()).adjusted(4, 4, -box->height(), -4);
  }
  // The view the dialog shows its folder in (a list or a detailed list), without its
  // frame and header.
  for (const auto* view : same.findChildren<QAbstractItemView*>()) {
    if (view->isVisibleTo(&same) && view->parent() != nullptr &&
        (view->objectName() == QStringLiteral("treeView") ||
         view->objectName() == QStringLiteral("listView"))) {
      const QWidget* inside = view->viewport();
      mList = QRect(inside->mapTo(&same, QPoint(0, 0)), inside->size()).adjusted(2, 2, -2, -2);
    }
  }
  same.hide();
  mEmpty = shown();
  mFolder = lookIn();
}

QImage FileNameField::shown() const { return grabOf(mDialog).copy(mText); }
QImage FileNameField::lookIn() const { return grabOf(mDialog).copy(mLookIn); }

bool FileNameField::type(const QString& text) {
  desktop::type(text);
  if (waitUntil([&] { return shown() != mEmpty; })) return true;
  std::fprintf(stderr, "desktop: the file name field of %llu shows no text\n", mDialog);
  return false;
}

QImage FileNameField::listed() const { return grabOf(mDialog).copy(mList); }

bool FileNameField::waitForEntries() {
  const auto painted = [this] {
    const QImage list = listed();
    for (int y = 0; y < list.height(); ++y) {
      for (int x = 0; x < list.width(); ++x) {
        if (list.pixel(x, y) != list.pixel(0, 0)) return true;
      }
    }
    return false;
  };
  if (!mList.isEmpty() && waitUntil(painted)) return true;
  std::fprintf(stderr, "desktop: the file dialog %llu lists no entry\n", mDialog);
  return false;
}

bool FileNameField::waitForSelected() {
  // The selection's colour, whether the dialog counts as the active window or not.
  const QPalette palette = QApplication::palette();
  const QRgb active = palette.color(QPalette::Active, QPalette::Highlight).rgb();
  const QRgb inactive = palette.color(QPalette::Inactive, QPalette::Highlight).rgb();
  const auto selected = [&] {
    const QImage list = listed().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < list.height(); ++y) {
      for (int x = 0; x < list.width(); ++x) {
        const QRgb p = list.pixel(x, y);
        if (p == active || p == inactive) return true;
      }
    }
    return false;
  };
  if (!mList.isEmpty() && waitUntil(selected)) return true;
  std::fprintf(stderr, "desktop: the file dialog %llu shows no entry selected\n", mDialog);
  return false;
}

bool FileNameField::enterFolder() {
  key(QStringLiteral("Return"));
  if (!waitUntil([&] { return shown() == mEmpty; })) {
    std::fprintf(stderr, "desktop: the file name field of %llu was not emptied\n", mDialog);
    return false;
  }
  // The field is emptied as the folder is entered, and by other keys too: the
  // folder shown is what the names typed next are taken in.
  if (!waitUntil([&] { return lookIn() != mFolder; })) {
    std::fprintf(stderr, "desktop: the file dialog %llu did not go into the folder typed\n",
                 mDialog);
    return false;
  }
  mFolder = lookIn();
  // Its entries listed: a name typed before the folder has been read opens the
  // completion list when the reading ends, and that list takes the next Return.
  return waitForEntries();
}

bool focus(qulonglong window) {
  xdo({"windowfocus", "--sync", QString::number(window)});
  return waitForFocus(window) && waitForHandled(window);
}

qulonglong inputFocus() {
  // One connection of its own for the whole run: asked many times a second.
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  // None (0) and PointerRoot (1) are no window.
  return focused > 1 ? static_cast<qulonglong>(focused) : 0;
}

bool waitForFocus(qulonglong window, int timeoutMs) {
  if (waitUntil([&] { return inputFocus() == window; }, timeoutMs)) return true;
  std::fprintf(stderr, "desktop: window %llu did not get the keyboard focus (%llu has it)\n",
               window, inputFocus());
  return false;
}

Program::Program(const QString& dataHome) : mDataHome(dataHome) {}

Program::Program(const QString& dataHome, const QString& command, const QStringList& environment)
    : mDataHome(dataHome), mCommand(command), mEnvironment(environment) {}

Program::~Program() {
  if (mProcess.state() != QProcess::NotRunning) {
    mProcess.kill();
    mProcess.waitForFinished(5000);
  }
}

bool Program::start(const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_DATA_HOME", mDataHome);
  for (const QString& entry : mEnvironment)
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  QDir().mkpath(mDataHome);
  if (!mWorkingFolder.isEmpty()) {
    mProcess.setWorkingDirectory(mWorkingFolder);
    // The file dialogs open in the music folder the first time.
    const QString config = mDataHome + "/dialog-config";
    QDir().mkpath(config);
    QFile dirs(config + "/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
      dirs.write("XDG_MUSIC_DIR=\"" + QFile::encodeName(mWorkingFolder) + "\"\n");
    env.insert("XDG_CONFIG_HOME", config);
  }
  mProcess.setProcessEnvironment(env);
  mProcess.setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(&mProcess, &QProcess::readyRead,
                   [this] { mOutput += QString::fromUtf8(mProcess.readAll()); });
  mProcess.start(mCommand.isEmpty() ? QStringLiteral(CANTAVO_PROGRAM) : mCommand, args);
  return mProcess.waitForStarted(30000);
}

qulonglong Program::waitForWindow(const QString& title, int timeoutMs) {
  qulonglong id = 0;
  waitUntil(
      [&] {
        // Both the process and the name (xdotool's default is either).
        const QString first = xdoOutput({"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(mProcess.processId()), "--name", title})
                                  .section('\n', 0, 0);
        id = first.trimmed().toULongLong();
        return id != 0;
      },
      timeoutMs);
  return id;
}

int Program::signalAndWait(int signal, int timeoutMs) {
  ::kill(static_cast<pid_t>(mProcess.processId()), signal);
  return waitForExit(timeoutMs);
}

int Program::waitForExit(int timeoutMs) {
  if (!waitUntil([this] { return mProcess.state() == QProcess::NotRunning; }, timeoutMs)) return -1;
  mOutput += QString::fromUtf8(mProcess.readAll());
  if (mProcess.exitStatus() != QProcess::NormalExit) return -1;
  return mProcess.exitCode();
}

void chooseFromNextPopup(int item, const QString& screenName) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, item, screenName] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().size() <= item) return;
    poll->deleteLater();
    waitForPainted(menu->winId());
    const QRect r = menu->actionGeometry(menu->actions().at(item));
    screenshot(menu, screenName);
    click(menu->mapToGlobal(r.center()));
  });
  poll->start(50);
}

QString Program::waitForNewWindow(const QStringList& before, int timeoutMs) {
  QString found;
  waitUntil(
      [&] {
        for (const QString& id : windows()) {
          if (!before.contains(id)) found = id;
        }
        return !found.isEmpty();
      },
      timeoutMs);
  return found;
}

bool Program::returnInFileDialog(const QString& dialog, const QString& mainWindow) {
  QStringList plain{mainWindow, dialog};
  plain.sort();
  const auto listClosed = [&] {
    if (!waitForHandled(dialog.toULongLong())) return false;
    QStringList now = windows();
    now.sort();
    return now == plain;
  };
  if (!listClosed()) {
    key("Escape");  // the list takes it
    if (!waitUntil(listClosed)) return false;
  }
  key("Return");
  return true;
}

QString Program::messageBox(const QString& mainWindow) {
  for (const QString& w : windows()) {
    if (w != mainWindow && xdoOutput({"getwindowname", w}).trimmed() != "Importing Tracks")
      return w;
  }
  return QString();
}

QStringList Program::windows() {
  QProcess p;
  // Any of the two: a popup menu has no name.
  p.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(mProcess.processId()),
                      "--name", "."});
  p.waitForFinished(5000);
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace desktop
