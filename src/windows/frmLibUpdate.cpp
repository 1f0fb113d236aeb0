/*
 * Leads the user through the move to the new library format and then runs it. PushButton2 steps
 * through the pages of PagePanel1 and on the last one calls startUpgrade. The choices made on the
 * way gather in general::fileLibrary, general::strLibraryBookmark and general::boolLibCopy rather
 * than in the window. startUpgrade checks the folder, takes hold of it, saves the preferences and
 * calls the upgrade callback with the window hidden. A refused folder or a failed upgrade returns
 * the user to the window, while Quit shuts the application down.
 */
#include "windows/frmLibUpdate.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modReusableMethods.h"
#include "app/runningCopy.h"
#include "app/securityScopedBookmarks.h"
#include "app/shutdown.h"
#include "platform/framework/Design.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/RuntimeException.h"

#include <QFile>

#include <exception>

namespace frmLibUpdateDesign {

using namespace fw::design;

// The suffixes _0 and _1 mark the two buttons of one radio group, which share a single control
// name in the table below.
struct Design {
  PushButton PushButton1;
  PushButton PushButton2;
  PagePanel PagePanel1;
  Label Label2;
  Label Label3;
  RadioButton RadioButton1_0;
  RadioButton RadioButton1_1;
  TextField txtLibrary;
  Label StaticText11120;
  PushButton butBrowse;
  Label Label4;
  RadioButton RadioButton2_0;
  RadioButton RadioButton2_1;
  Label Label1;
};

// Controls on the panel give PagePanel1 as their parent, yet their places are counted from the
// window: Label2 begins at 20, 67, the panel's own corner. butBrowse starts disabled because the
// default-folder choice starts selected; the constructor disables txtLibrary to match.
inline constexpr Design kDesign{
    .PushButton1 = {.place = {"PushButton1", "", {500, 278, 80, 20}, kLockRB},
                    .caption = "Quit",
                    .isCancel = true},
    .PushButton2 = {.place = {"PushButton2", "", {362, 278, 126, 20}, kLockRB},
                    .caption = "Continue",
                    .isDefault = true},
    .PagePanel1 = {.place = {"PagePanel1", "", {20, 67, 567, 208}}, .value = 0},
    .Label2 = {.place = {"Label2", "PagePanel1", {20, 67, 560, 189}},
               .text = "Cantavo 2 now uses a new and updated playlist library format.  The new "
                       "playlists are in a packaged format that also includes all audio data in "
                       "a self contained bundle.\n\n"
                       "Some of the advantages of this format include:\n\n"
                       "1.  Ability to place your Cantavo Library on any drive.\n"
                       "2.  Ability to export and import playlists (including all audio files).\n"
                       "3.  Easy migration when you upgrade or reinstall your Mac.\n"
                       "4.  As the playlists are now self-contained, renaming or moving an audio "
                       "file you have added to Cantavo 2 will no longer cause it to become "
                       "unplayable.",
               .multiline = true},
    .Label3 = {.place = {"Label3", "PagePanel1", {20, 67, 567, 48}},
               .text = "By default, Cantavo 2 will store your new library in the same folder as "
                       "its preferences and other data.  If you wish you can select a different "
                       "folder to store your library.",
               .multiline = true},
    .RadioButton1_0 = {.place = {"RadioButton1", "PagePanel1", {20, 124, 567, 20}},
                       .caption = "Use the default folder (recommended)",
                       .value = true},
    .RadioButton1_1 = {.place = {"RadioButton1", "PagePanel1", {20, 165, 567, 20}},
                       .caption = "Choose a different folder (select below)"},
    .txtLibrary = {.place = {"txtLibrary", "PagePanel1", {40, 216, 319, 22}}},
    .StaticText11120 = {.place = {"StaticText11120", "PagePanel1", {40, 196, 319, 17}},
                        .text = "Library location:"},
    .butBrowse = {.place = {"butBrowse", "PagePanel1", {362, 214, 116, 29}},
                  .caption = "Browse...",
                  .enabled = false},
    .Label4 = {.place = {"Label4", "PagePanel1", {20, 67, 567, 104}},
               .text = "All newly created playlists will be in the new format and will keep a copy "
                       "of each audio file.\n\n"
                       "It is possible however to leave your existing playlists in the older "
                       "format, which links to the audio files in your existing music library.  "
                       "This will save some disk space, although you will not receive all the "
                       "advantages of the new playlist format.",
               .multiline = true},
    .RadioButton2_0 = {.place = {"RadioButton2", "PagePanel1", {20, 174, 567, 20}},
                       .caption = "Convert existing playlists to new format (uses more disk space "
                                  "- recommended)",
                       .value = true},
    .RadioButton2_1 = {.place = {"RadioButton2", "PagePanel1", {20, 213, 567, 20}},
                       .caption = "Leave existing playlists in the older format"},
    .Label1 = {.place = {"Label1", "", {20, 20, 560, 34}},
               .text = "Library Update Required",
               .textSize = 20},
};

}  // namespace frmLibUpdateDesign

frmLibUpdate::frmLibUpdate() {
  const auto& d = frmLibUpdateDesign::kDesign;
  setFrame(Frame::Sheet);
  setBounds(Left(), Top(), 600, 318);
  setMinWidth(64);
  setMinHeight(64);
  fw::design::apply(PushButton1, d.PushButton1);
  fw::design::apply(PushButton2, d.PushButton2);
  fw::design::apply(PagePanel1, d.PagePanel1);
  fw::design::apply(Label2, d.Label2);
  fw::design::apply(Label3, d.Label3);
  fw::design::apply(mRadio1a, d.RadioButton1_0);
  fw::design::apply(mRadio1b, d.RadioButton1_1);
  fw::design::apply(txtLibrary, d.txtLibrary);
  // The field only displays the path. startUpgrade works with general::fileLibrary, so code that
  // changes the folder must set both, as butBrowse_Action does.
  txtLibrary.setReadOnly(true);
  txtLibrary.setEnabled(false);
  fw::design::apply(StaticText11120, d.StaticText11120);
  fw::design::apply(butBrowse, d.butBrowse);
  fw::design::apply(Label4, d.Label4);
  fw::design::apply(mRadio2a, d.RadioButton2_0);
  fw::design::apply(mRadio2b, d.RadioButton2_1);
  fw::design::apply(Label1, d.Label1);

  PushButton1.Action = [this] { PushButton1_Action(); };
  PushButton2.Action = [this] { PushButton2_Action(); };
  // Both buttons of a group share one handler. The index passed is not used: the handlers read the
  // state of the group's first button instead.
  mRadio1a.Action = [this] { RadioButton1_Action(0); };
  mRadio1b.Action = [this] { RadioButton1_Action(1); };
  txtLibrary.TextChange = [this] { txtLibrary_TextChange(); };
  butBrowse.Action = [this] { butBrowse_Action(); };
  mRadio2a.Action = [this] { RadioButton2_Action(0); };
  mRadio2b.Action = [this] { RadioButton2_Action(1); };
}

void frmLibUpdate::Event_Open() { txtLibrary.setText(general::fileLibrary.NativePath()); }

// The pages are visited in the order 0, 2, 1, not by number. The caption changes on arrival at
// page 1 because the next press starts the upgrade.
void frmLibUpdate::PushButton2_Action() {
  switch (PagePanel1.Value()) {
    case 0:
      PagePanel1.setValue(2);
      break;
    case 2:
      PagePanel1.setValue(1);
      PushButton2.setCaption(QStringLiteral("Start Upgrade"));
      break;
    // Page 1 ends up here. A refused folder or a failed upgrade leaves the page as it is, so
    // pressing the button again makes another attempt.
    default:
      startUpgrade();
      break;
  }
}

void frmLibUpdate::PushButton1_Action() {
  Close();
  // The main window closes as it always does: a dirty playlist saved, Temp
  // emptied, the application quit with status 0.
  requestShutdown();
}

// The path and "Browse..." are open only while the default folder is not selected.
void frmLibUpdate::RadioButton1_Action(int /*index*/) {
  const bool chosen = !RadioButton1(0).Value();
  txtLibrary.setEnabled(chosen);
  butBrowse.setEnabled(chosen);
}

// True stands for converting the existing playlists, False for leaving them in the older format.
void frmLibUpdate::RadioButton2_Action(int /*index*/) {
  general::boolLibCopy = RadioButton2(0).Value();
}

void frmLibUpdate::butBrowse_Action() {
  const fw::FolderItem chosen = fw::selectFolder();
  // A dismissed folder dialog leaves the earlier choice, its path and its bookmark untouched.
  if (!chosen.IsValid() || chosen.NativePath().isEmpty()) {
    return;
  }
  // The library goes into a subfolder of the chosen one: picking /Volumes/Music gives
  // /Volumes/Music/Cantavo Library. A folder already there under that name is used as it is. If it
  // cannot be created, that comes to light in libraryFolderProblem when the upgrade is started.
  general::fileLibrary = chosen.Child(QStringLiteral("Cantavo Library"));
  if (!general::fileLibrary.Exists()) {
    general::fileLibrary.CreateAsFolder();
  }
  txtLibrary.setText(general::fileLibrary.NativePath());
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
}

// Returns an empty string when the folder can serve, otherwise a sentence for the user, which
// startUpgrade puts into its message. It is more than a query: it creates a folder that does not
// exist yet and briefly puts a file in it.
QString frmLibUpdate::libraryFolderProblem(fw::FolderItem library) {
  if (!library.IsValid() || library.NativePath().isEmpty()) {
    return QStringLiteral("No folder has been chosen.");
  }
  const fw::FolderItem old = general::appDataFolder().Child(QStringLiteral("Playlists"));
  // Tested before the folder is created, so a refused choice leaves nothing behind in the older
  // library. The Playlists folder itself is refused as well as anything below it.
  if (library.IsSameOrInside(old)) {
    return QStringLiteral("It lies inside the folder of the older library.");
  }
  if (!library.Exists() && !library.CreateAsFolder()) {
    return QStringLiteral("The folder cannot be created.");
  }
  // An ordinary file of that name passes the test for existence above and is caught here.
  if (!library.IsFolder()) {
    return QStringLiteral("It is not a folder.");
  }
  // Permissions alone do not say it (a full or read-only disk): a file is made.
  QFile probe(library.Child(QStringLiteral(".cantavo-write-test")).NativePath());
  // NewOnly makes the open fail if the file is already there. The file is therefore removed on the
  // failing path too, so that no leftover can make the next attempt fail.
  if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) || probe.write("1", 1) != 1) {
    probe.remove();
    return QStringLiteral("Files cannot be written in it.");
  }
  probe.close();
  probe.remove();
  return QString();
}

// The order matters: the folder is checked, then claimed, then recorded in the preferences, and
// only then does the upgrade run. Any refusal returns before the preferences are saved.
void frmLibUpdate::startUpgrade() {
  // The default choice overrides a folder picked earlier with "Browse...", which would otherwise
  // still be in general::fileLibrary.
  if (RadioButton1(0).Value()) {
    general::fileLibrary = general::defaultLibraryFolder();
    general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
  }
  QString problem = libraryFolderProblem(general::fileLibrary);
  // The library is held by this copy from here on, wherever it now is.
  if (problem.isEmpty() && !runningCopy::moveLibrary(general::fileLibrary)) {
    problem = QStringLiteral("Another copy of Cantavo 2 uses it as its library.");
  }
  if (!problem.isEmpty()) {
    modReusableMethods::debug(QStringLiteral("Library folder refused: ") +
                              general::fileLibrary.NativePath() + QStringLiteral(": ") + problem);
    fw::MessageBox(QString(),
                   QStringLiteral("The library cannot be stored in \"") +
                       general::fileLibrary.NativePath() + QStringLiteral("\".\n\n") + problem +
                       QStringLiteral("\n\nPlease choose a different folder, or quit."),
                   {QStringLiteral("OK")}, widget());
    RadioButton1(1).setValue(true);  // the path field and "Browse..." open for another choice
    return;
  }
  // The folder exists now: its bookmark can be made.
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
  general::checkCreateFolders();
  // Saved before the upgrade begins, so the chosen folder stays recorded even when the upgrade
  // fails.
  general::savePrefs();
  general::boolLibUpdate = true;
  // Hidden and not closed, because the window must still exist to be shown again if the upgrade
  // throws.
  Hide();
  try {
    // The callback may be unset, in which case nothing is run. A normal return leaves
    // boolLibUpdate True and the window hidden; only the handler below undoes either.
    if (upgrade) upgrade();
  } catch (const std::exception& e) {
    // The pointer form of the cast yields null for an exception that is not the framework's own,
    // and the reason then comes from what().
    const auto* framework = dynamic_cast<const fw::RuntimeException*>(&e);
    const QString reason = framework ? framework->Message() : QString::fromLocal8Bit(e.what());
    modReusableMethods::debug(QStringLiteral("Library update failed: ") + reason);
    general::boolLibUpdate = false;
    // The message gets no parent, unlike the one above, since this window is hidden at the moment.
    fw::MessageBox(QString(),
                   QStringLiteral("The library could not be updated.\n\n") + reason +
                       QStringLiteral("\n\nYou can try again, or quit and try at the next start."),
                   {QStringLiteral("OK")}, nullptr);
    Show();  // still modal to the main window
  }
}
