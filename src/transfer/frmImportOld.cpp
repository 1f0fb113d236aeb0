#include "transfer/frmImportOld.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "library/menuState.h"
#include "library/playlistPackages.h"
#include "library/progressHost.h"
#include "platform/framework/DialogGateway.h"
#include "shell/Startup.h"
#include "transfer/oldPlaylist.h"

frmImportOld::frmImportOld() {
  using frmImportOldDesign::kDesign;
  setFrame(Frame::Sheet);
  setTitle(QStringLiteral("Importing Tracks"));
  setBounds(Left(), Top(), frmImportOldDesign::kBounds.width, frmImportOldDesign::kBounds.height);
  setMinWidth(64);
  setMinHeight(64);
  setMaxSize(32000, 32000);
  setResizeable(false);
  fw::design::apply(Label2, kDesign.Label2);
  fw::design::apply(Label1, kDesign.Label1);
  fw::design::apply(ProgressBar1, kDesign.ProgressBar1);
  fw::design::apply(tmrImport, kDesign.tmrImport);
  tmrImport.Action = [this] { tmrImport_Action(); };
}

void frmImportOld::Event_Open() {
  modReusableMethods::debug(QStringLiteral("Importer opened"));
  intCancelled = 0;
  general::disableMenus();
  tmrImport.setRunMode(fw::Timer::RunModes::Single);
}

bool frmImportOld::Event_CancelClose() {
  // No close button; a close from the window system waits for the end.
  return !mFinished;
}

void frmImportOld::Event_Close() { general::enableMenus(); }

void frmImportOld::tmrImport_Action() {
  tmrImport.setRunMode(fw::Timer::RunModes::Off);
  general::importError.clear();
  try {
    runImport(general::fileImportOldPlaylist);
  } catch (...) {
    finish();
    throw;  // on to the handler of uncaught errors
  }
  tmrImport.setRunMode(fw::Timer::RunModes::Off);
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
  if (result.kind == oldPlaylist::Result::Refused) {
    // Nothing has changed: the reason alone, then the sheet closes.
    if (!shutdownRequested()) {
      fw::MessageBox(result.message);
    }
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
    const QString message =
        QStringLiteral("The following files can not be added to the playlist: \n\n") +
        general::importError;
    if (shutdownRequested()) {
      modReusableMethods::debug(message);  // nobody is there to answer a box
    } else {
      fw::MessageBox(message);
    }
  }
  finish();
}

void frmImportOld::finish() noexcept {
  general::enableMenus();
  mFinished = true;
  try {
    Close();
  } catch (...) {
  }
}
