#include "library/progressHost.h"

#include <QCoreApplication>

#include "mainwindow/frmNewMain.h"
#include "platform/framework/Thread.h"

namespace progressHost {

QWidget* mainWindowWidget() { return frmNewMain::instance().widget(); }

void yieldOnce() {
  QCoreApplication::processEvents();
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
