// Audio files coming in: files and music-application tracks dropped on the
// window, the "Add to Playlist..." dialog, and the hand-over of the queue to
// the track import sheet.
#include "mainwindow/frmNewMain.h"

#include <QTimer>

#include "app/general.h"
#include "app/mainWindowView.h"
#include "app/modReusableMethods.h"
#include "app/shutdown.h"
#include "library/listsView.h"
#include "library/menuState.h"
#include "library/progressHost.h"
#include "library/trackDrops.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/DragItem.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/LateWriters.h"
#include "transfer/frmImport.h"

namespace {

// Files coming in switch the menu bar off before the first yield, so that no shortcut
// acts before the import sheet, which keeps it off until it closes, is up; when no
// sheet took over, the bar comes back as it was.
bool barOffForImport() {
  const bool wasOn = general::menusEnabled();
  general::disableMenus();
  return wasOn;
}
void barBackUnlessSheet(bool wasOn) {
  if (wasOn && frmImport::existing() == nullptr) {
    general::enableMenus();
  }
}

}  // namespace

void frmNewMain::Event_DropObject(fw::DragItem& item, int /*action*/) {
  modReusableMethods::debug(QStringLiteral("Drop on the window: %1 items").arg(item.ItemCount()));
  QStringList refused;
  const bool queued = trackDrops::queueDrop(item, general::arrayImport, &refused);
  for (const QString& entry : refused) {
    modReusableMethods::debug(QStringLiteral("Drop not queued: ") + entry);
  }
  if (!queued) {
    return;
  }
  modReusableMethods::debug(
      QStringLiteral("Files dropped: %1 queued").arg(general::arrayImport.size()));
  // The sheet's modal loop must not run inside the drop: the dragging
  // application waits for the drop to end until it returns.
  const bool barWasOn = barOffForImport();
  // The import is queued for the event loop: should a reader (a quit's save) be walking
  // the playlist by then, it begins once that has ended. Once a quit has begun, or the
  // window has closed, it never begins: the close's save is the last one, and tracks
  // copied in after it would be listed by nothing.
  QTimer::singleShot(0, this, [this, barWasOn] {
    fw::LateWriters::whenFree(this, [this, barWasOn] {
      if (shutdownRequested() || !mainWindowView::installed() ||
          &mainWindowView::current() != this) {
        modReusableMethods::debug(
            QStringLiteral("Dropped files not imported: the program is ending"));
        general::arrayImport.clear();
      } else {
        fw::invoke([this] { importFileArray(); });
      }
      barBackUnlessSheet(barWasOn);
    });
  });
}

void frmNewMain::addToPlaylist() {
  const std::vector<fw::FolderItem> chosen = fw::showOpenFilesDialog();
  if (chosen.empty()) {
    return;  // cancelled
  }
  const fw::BusyCommand command;
  const bool barWasOn = barOffForImport();
  for (const fw::FolderItem& file : chosen) {
    general::arrayImport.push_back(file);
    progressHost::yieldOnce();
  }
  importFileArray();
  barBackUnlessSheet(barWasOn);
}

bool frmNewMain::_FileOpen_Action() {
  addToPlaylist();
  return true;
}

void frmNewMain::importFileArray() {
  // A second drop while a sheet is up only adds to the queue it works through.
  if (general::arrayImport.empty() || frmImport::existing() != nullptr) {
    return;
  }
  // The import rebuilds the rows from the playlist: an order the rows hold (a long list's
  // sort still landing, or its order not yet taken) reaches the playlist first, as before a
  // search. A quit meanwhile ends it before anything is imported.
  if (orderPending()) {
    letOrderSettle(QStringLiteral("Import"));
    if (shutdownRequested()) {
      general::arrayImport.clear();
      return;
    }
  }
  // The tracks join the whole list: a search showing some of it ends first,
  // so that the field and the rows agree.
  general::clearSearch();
  const fw::BusyCommand command;
  frmImport::instance().ShowModalWithin(*this);
}
