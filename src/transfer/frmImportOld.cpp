#include "transfer/frmImportOld.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/shutdown.h"
#include "library/playlistPackages.h"
#include "library/progressHost.h"
#include "platform/framework/DialogGateway.h"
#include "transfer/oldPlaylist.h"

frmImportOld::frmImportOld() : ImportSheet(frmImportOldDesign::kHeight) {}

void frmImportOld::tmrImport_Action() {
  tmrImport.setRunMode(fw::Timer::RunModes::Off);
  general::importError.clear();
  try {
    runImport(general::fileImportOldPlaylist);
  } catch (...) {
    finish();
    throw;  // on to the handler of uncaught errors
  }
}

void frmImportOld::runImport(const fw::FolderItem& file) {
  general::importError.clear();
  oldPlaylist::Progress progress;
  progress.started = [this](int maximum) {
    ProgressBar1.setMaximum(maximum);
    ProgressBar1.Refresh();
  };
  progress.track = [this](const QString& name) {
    Label1.setText(name);
    Label1.Refresh();
  };
  progress.stepped = [this] {
    ProgressBar1.setValue(ProgressBar1.Value() + 14);
    ProgressBar1.Refresh();
    progressHost::yieldOnce();  // repaints; the menu bar is off and the sheet modal
  };
  const oldPlaylist::Result result = oldPlaylist::convert(file, progress);
  if (result.kind == oldPlaylist::Result::Stopped) {
    finish();  // the program is ending: nothing changed, nothing to tell
    return;
  }
  if (result.kind == oldPlaylist::Result::Refused) {
    // Nothing has changed: the reason alone, then the sheet closes.
    if (!shutdownRequested()) fw::MessageBox(result.message);
    finish();
    return;
  }
  general::importError += result.errors;
  if (result.kind == oldPlaylist::Result::Converted) {
    playlistPackages::openWorking();
  }
  updateMain();
}

void frmImportOld::updateMain() {
  if (!general::importError.isEmpty()) {
    tell(QStringLiteral("The following files can not be added to the playlist: \n\n") +
         general::importError);
  }
  finish();
}
