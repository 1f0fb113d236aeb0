#include "windows/frmLibUpdate.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlistPackages.h"
#include "platform/framework/Application.h"

frmLibUpdate::frmLibUpdate() {
  setFrame(Frame::Sheet);
  setBounds(Left(), Top(), 600, 318);
  mHeading.setText(QStringLiteral("Library Update Required"));
  mHeading.setTextSize(20);
  mHeading.setBounds(20, 20, 560, 34);
  mPushButton1.setCaption(QStringLiteral("Quit"));
  mPushButton1.setBounds(500, 278, 80, 20);
  mStart.setCaption(QStringLiteral("Start Upgrade"));
  mStart.setBounds(362, 278, 126, 20);
  mStart.setDefault(true);
  mPushButton1.Action = [this] { PushButton1_Action(); };
  mStart.Action = [this] { startUpgrade(); };
}

void frmLibUpdate::PushButton1_Action() {
  Hide();
  if (fw::Application* application = fw::Application::registered()) {
    application->Quit();
  }
}

void frmLibUpdate::startUpgrade() {
  general::fileLibrary = general::defaultLibraryFolder();
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
  general::checkCreateFolders();
  general::savePrefs();
  general::boolLibUpdate = true;
  Hide();
  general::libraryUpdate();
}
