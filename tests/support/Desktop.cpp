#include "Desktop.h"

#include <QFileInfo>

#include <QFile>

#include "WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

#include <csignal>

#ifndef CANTAVO_TEST_OUTPUT_DIR
#define CANTAVO_TEST_OUTPUT_DIR "test-output"
#endif

namespace desktop {

bool available() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  return waitFor(done, timeoutMs);
}

void settle(int ms) {
  waitFor([] { return false; }, ms);
}

bool showActive(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
  if (!waitUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); })) return false;
  // Without a window manager the focus is given directly.
  xdo({"windowfocus", "--sync", QString::number(w->window()->winId())});
  return waitUntil([w] { return w->isActiveWindow(); });
}

namespace {

// Runs xdotool with `args`; false when it did not finish in time.
bool runXdo(QProcess& p, const QStringList& args) {
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(10000)) {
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

void moveTo(QPoint global) {
  xdo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
  settle(30);
}
void press(int button) {
  xdo({"mousedown", QString::number(button)});
  settle(30);
}
void release(int button) {
  xdo({"mouseup", QString::number(button)});
  settle(30);
}
void click(QPoint global, int button) {
  moveTo(global);
  press(button);
  release(button);
}
void doubleClick(QPoint global) {
  moveTo(global);
  xdo({"click", "--repeat", "2", "--delay", "60", "1"});
  settle(60);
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
  const QString button = notches > 0 ? QStringLiteral("4") : QStringLiteral("5");
  for (int i = 0; i < std::abs(notches); ++i) {
    xdo({"click", button});
  }
  settle(50);
}
void key(const QString& keys) {
  xdo({"key", "--clearmodifiers", keys});
  settle(30);
}
void keyDown(const QString& keys) {
  xdo({"keydown", keys});
  settle(30);
}
void keyUp(const QString& keys) {
  xdo({"keyup", keys});
  settle(30);
}
void type(const QString& text) {
  xdo({"type", "--delay", "20", text});
  settle(30);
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

QPoint globalPos(const QWidget* w, QPoint local) { return w->mapToGlobal(local); }
QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

QString screensFolder() {
  const QString dir = QStringLiteral(CANTAVO_TEST_OUTPUT_DIR) + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

namespace {

QImage saved(const QImage& image, const QString& name) {
  image.save(screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}

}  // namespace

QImage screenshot(QWidget* w, const QString& name) {
  settle(50);
  QWidget* top = w->window();
  QScreen* screen = top->screen();
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  return saved(screen->grabWindow(0, origin.x(), origin.y(), w->width(), w->height()).toImage(),
               name);
}

QImage screenshotOf(qulonglong window, const QString& name) {
  settle(50);
  return saved(QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage(),
               name);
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
        const QString first = xdoOutput({"search", "--onlyvisible", "--pid",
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
    settle(200);
    const QRect r = menu->actionGeometry(menu->actions().at(item));
    screenshot(menu, screenName);
    click(menu->mapToGlobal(r.center()));
  });
  poll->start(50);
}

QStringList Program::windows() {
  QProcess p;
  p.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(mProcess.processId()),
                      "--name", "."});
  p.waitForFinished(5000);
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace desktop
