#include "library/progressHost.h"

#include <QCoreApplication>

#include "mainwindow/frmNewMain.h"
#include "platform/framework/Thread.h"

namespace progressHost {

fw::Window& mainWindow() { return frmNewMain::instance(); }

void yieldOnce() {
  QCoreApplication::processEvents();
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
