/*
 * Runs one registered callback when the display goes, reached from two sides: a Qt message handler
 * that recognises the warning of the broken connection, and an exit handler for other ends. Both
 * check for the GUI thread and go through endDisplayOnce(), which keeps the callback from running
 * twice.
 */
#include "platform/system/DisplayLoss.h"

#include "platform/framework/EventLoopGone.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace sys {

namespace {

std::function<void()>& displayEnding() {
  // Never deleted, so the exit handler can still call it however late it runs.
  static auto* f = new std::function<void()>;
  return *f;
}

bool gDisplayEnded = false;
QtMessageHandler gPreviousHandler = nullptr;

void endDisplayOnce() {
  if (gDisplayEnded || !displayEnding()) return;
  // Set before the callback, so an exit() made inside it does not start it again.
  gDisplayEnded = true;
  fw::markEventLoopGone();
  displayEnding()();
}

bool onDisplayThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Qt reports the broken connection as a warning just before it calls exit(1), from the
// event loop of the GUI thread.
void displayMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (gPreviousHandler) {
    gPreviousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
  if (type == QtWarningMsg && onDisplayThread() &&
      message.startsWith(QLatin1String("The X11 connection broke"))) {
    endDisplayOnce();
  }
}

}  // namespace

void onDisplayLost(std::function<void()> f) {
  displayEnding() = std::move(f);
  gPreviousHandler = qInstallMessageHandler(displayMessageHandler);
  std::atexit([] {
    if (onDisplayThread()) endDisplayOnce();
  });
}

}  // namespace sys
