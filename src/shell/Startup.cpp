#include "shell/Startup.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/mainWindowView.h"
#include "library/playlistsListModel.h"
#include "mainwindow/MyMediaKeysMBS.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Invoke.h"
#include "platform/media/AudioDecoder.h"
#include "shell/App.h"
#include "windows/frmIntro.h"

#include <QDebug>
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

  // The welcome window opens the main window through its view. Given here, by the program,
  // and not by a static initializer beside the main window: a link takes that file from the
  // library only for what the program calls of it.
  mainWindowView::setOpener([] { frmNewMain::instance().Show(); });
  // The media-key listener the main window would start (nothing starts it).
  MyMediaKeysMBS::install();
  application->RunOpen();
  // The main window opens next and opens the library's first playlist: that playlist is
  // read on a thread of its own from here, while the window is built, the preferences
  // having named the library.
  if (!general::boolManualShow) {
    playlistsListModel::readFirstAhead(general::fileLibrary);
  }
  fw::invoke([] { frmIntro::openAtStart(); });
  // Once the windows of the start have had their turn, the decoder's libraries are opened
  // on a thread of their own, so that the first track loaded finds them ready.
  QTimer::singleShot(0, [] { media::openDecoderAhead(); });
  return application;
}
