#include "transfer/frmImport.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "library/importJournal.h"
#include "library/listsView.h"
#include "library/playlistStorage.h"
#include "library/progressHost.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/NilObjectException.h"
#include "transfer/audioImport.h"

frmImport::frmImport() : ImportSheet(frmImportDesign::kBounds.height) {
  fw::design::apply(PushButton1, frmImportDesign::kDesign.PushButton1);
  PushButton1.Action = [this] { PushButton1_Action(); };
}

frmImport::~frmImport() = default;

void frmImport::PushButton1_Action() { intCancelled = 1; }

void frmImport::tmrImport_Action() {
  tmrImport.setRunMode(fw::Timer::RunModes::Off);
  modReusableMethods::debug(QStringLiteral("Import setup timer fired"));
  ProgressBar1.setMaximum(std::max(0, static_cast<int>(general::arrayImport.size()) - 1));
  modReusableMethods::debug(QStringLiteral("Import progress bar initialised"));
  general::importError.clear();
  try {
    runImport();
  } catch (...) {
    endAfterFailure();
    throw;  // on to the handler of uncaught errors
  }
}

void frmImport::runImport() {
  modReusableMethods::debug(QStringLiteral("Importer started"));
  if (!general::currentPlaylistFile.IsValid() || !general::currentPlaylistDic) {
    throw fw::NilObjectException(QStringLiteral("No open playlist to import into"));
  }
  fw::FolderItem media = general::currentPlaylistFile.Parent().Child(QStringLiteral("Media"));
  if (!media.Exists()) {
    media.CreateAsFolder();
  }
  const auto yield = [] { progressHost::yieldOnce(); };
  // Each copy is named in the package's journal before it is written, until
  // the document listing it is saved (updateMain).
  mJournal = std::make_unique<importJournal::Journal>(general::currentPlaylistFile.Parent());
  const auto noteCopy = [this](const QString& copyName) { mJournal->note(copyName); };
  {
    // A quit stops the import after the file in hand (updateMain saves what it added).
    // When the display has gone the import never comes back from its turn: the close
    // that follows saves the playlist, so the tracks added so far are listed for it, as
    // their copies are (the dictionary is whole at each turn).
    bool stopped = false;
    fw::BusyCommand command;
    command.setStop([&stopped] { stopped = true; },
                    [] {
                      if (listsView::installed()) general::populateListFromDic();
                    });
    // The queue's length is read again before each file.
    for (size_t position = 0; position < general::arrayImport.size(); ++position) {
      const fw::FolderItem queued = general::arrayImport[position];
      const audioImport::Outcome outcome =
          audioImport::importFile(queued, *general::currentPlaylistDic, media, yield, noteCopy);
      if (outcome.kind == audioImport::Outcome::Refused &&
          outcome.reason == audioImport::kUnreadableName) {
        mUnreadableNames += outcome.name + QLatin1Char('\n');
      } else if (outcome.kind == audioImport::Outcome::Refused &&
                 outcome.reason == audioImport::kNoSpace) {
        mNoSpaceNames += outcome.name + QLatin1Char('\n');
      } else if (outcome.kind == audioImport::Outcome::Refused) {
        general::importError += outcome.name + QLatin1Char('\n');
      } else if (outcome.kind == audioImport::Outcome::Added) {
        // The playlist has changed: every way the program ends from here saves it.
        general::boolDirty = true;
        Label1.setText(general::strLastImport);
        ProgressBar1.setValue(static_cast<int>(position));
        Label1.Refresh();
        ProgressBar1.Refresh();
      }
      yield();
      // A shutdown stops after this file, whatever it was; Cancel after an added one.
      if (stopped || shutdownRequested() ||
          (intCancelled == 1 && outcome.kind == audioImport::Outcome::Added)) {
        break;
      }
    }
  }
  general::arrayImport.clear();
  updateMain();
}

void frmImport::updateMain() {
  if (listsView::installed()) {
    general::populateListFromDic();
  }
  general::boolDirty = true;
  saveImported();
  QStringList messages;
  if (!general::importError.isEmpty()) {
    messages << audioImport::refusedMessage(general::importError);
  }
  if (!mNoSpaceNames.isEmpty()) {
    messages << audioImport::noSpaceMessage(mNoSpaceNames);
    mNoSpaceNames.clear();
  }
  if (!mUnreadableNames.isEmpty()) {
    messages << audioImport::unreadableNamesMessage(mUnreadableNames);
    mUnreadableNames.clear();
  }
  for (const QString& message : messages) tell(message);
  finish();
}

void frmImport::saveImported() {
  // The imported tracks are saved with their copies at once: a crash later
  // loses neither (nor leaves copies that nothing lists). Saved without a
  // second sheet over this one; a failed save has told the user, the playlist
  // stays dirty and the journal stays for the next open.
  if (!listsView::installed() || !general::currentPlaylistDic ||
      !general::currentPlaylistFile.IsValid()) {
    return;
  }
  general::intQuietSave = true;
  bool saved = false;
  try {
    saved = general::savePlaylistNew(general::currentPlaylistFile);
  } catch (...) {
    general::intQuietSave = false;
    throw;
  }
  general::intQuietSave = false;
  if (saved) {
    general::boolDirty = false;
    if (mJournal) mJournal->finish();
  }
  mJournal.reset();
}

void frmImport::endAfterFailure() noexcept {
  general::arrayImport.clear();
  try {
    if (listsView::installed()) {
      general::populateListFromDic();
    }
  } catch (...) {
    // The failure that ended the import is reported; this one would hide it.
  }
  general::boolDirty = true;
  try {
    saveImported();
  } catch (...) {
  }
  mJournal.reset();
  finish();
}
