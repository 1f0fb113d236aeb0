#include "shell/Startup.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/mainWindowView.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Invoke.h"
#include "shell/App.h"
#include "windows/MyMediaKeysMBS.h"
#include "windows/frmIntro.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

std::unique_ptr<App> startProgram() {
  // An exception here has no application object yet to go to.
  try {
    FileTypes::Initialize();
  } catch (const std::exception& e) {
    qWarning() << "Registering the file types failed:" << e.what();
  }

  auto application = std::make_unique<App>();
  application->MajorVersion = 2;
  application->MinorVersion = 0;
  application->BugVersion = 0;
  application->NonReleaseVersion = 318;
  application->StageCode = 3;
  application->LongVersion = QString();
  application->ShortVersion = QString();
  application->PackageInfo = QString();
  application->Register();

  // The media-key listener the main window would start (nothing starts it).
  MyMediaKeysMBS::install();
  application->RunOpen();
  fw::invoke([] { frmIntro::openAtStart(); });
  return application;
}

namespace {

void shutDown(int attempt) {
  fw::invoke([attempt] {
    // A modal dialog would hold up the close (and a close inside its loop
    // would run in the middle of whatever asked): dismiss it, then come back
    // from the main loop.
    // Until the start has handed over to the main event loop (level 1), the
    // close waits: a box of the start-up may be up, or the main window still
    // opening. A start that never gets there must not keep the program alive:
    // after some seconds the close goes ahead.
    const bool starting = QThread::currentThread()->loopLevel() != 1;
    if ((fw::DialogGateway::dialogOpen() || starting) && attempt < 500) {
      fw::DialogGateway::dismissOpenDialogs();
      QTimer::singleShot(10, [attempt] { shutDown(attempt + 1); });
      return;
    }
    if (mainWindowView::installed()) {
      mainWindowView::current().closeWindow();  // saves and quits
    } else if (fw::Application* application = fw::Application::registered()) {
      application->Quit();
    }
  });
}

}  // namespace

namespace {
bool gShutdownRequested = false;
}

void requestShutdown() {
  gShutdownRequested = true;
  shutDown(0);
}

bool shutdownRequested() { return gShutdownRequested; }
