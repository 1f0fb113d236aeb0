#include "windows/frmLibUpdate.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "library/dataFolders.h"
#include "library/playlistPackages.h"
#include "platform/framework/Application.h"
#include "platform/framework/Invoke.h"

frmLibUpdate& frmLibUpdate::instance() {
  static frmLibUpdate wizard;
  return wizard;
}

void frmLibUpdate::build(QWidget* parent) {
  // Owned by its parent window: it goes when the main window goes, and the
  // next showing builds it again.
  mWindow = new QDialog(parent, Qt::Sheet);
  mWindow->resize(600, 318);
  auto* heading = new QLabel(QStringLiteral("Library Update Required"), mWindow);
  QFont font = heading->font();
  font.setPixelSize(20);
  heading->setFont(font);
  heading->setGeometry(20, 20, 560, 34);
  auto* quit = new QPushButton(QStringLiteral("Quit"), mWindow);
  quit->setGeometry(500, 278, 80, 20);
  auto* start = new QPushButton(QStringLiteral("Start Upgrade"), mWindow);
  start->setGeometry(362, 278, 126, 20);
  start->setDefault(true);
  QObject::connect(quit, &QPushButton::clicked, mWindow, [this] { fw::invoke([this] { PushButton1_Action(); }); });
  QObject::connect(start, &QPushButton::clicked, mWindow, [this] { fw::invoke([this] { startUpgrade(); }); });
}

void frmLibUpdate::ShowModalWithin(QWidget* parent) {
  if (!mWindow || mWindow->parentWidget() != parent) {
    delete mWindow.data();
    build(parent);
  }
  mWindow->setWindowModality(Qt::WindowModal);
  mWindow->show();
}

bool frmLibUpdate::Visible() const { return mWindow && mWindow->isVisible(); }

void frmLibUpdate::Hide() {
  if (mWindow) mWindow->hide();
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
