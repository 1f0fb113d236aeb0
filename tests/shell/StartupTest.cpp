// The program's start-up on the test's QApplication, then what follows it.
// The tests of this suite run in order on the one started program.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/shuffle.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/IOException.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/StandardFolder.h"
#include "platform/framework/Timer.h"
#include "platform/system/SystemLog.h"
#include "shell/App.h"
#include "shell/Startup.h"
#include "windows/frmIntro.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>

namespace {

// The state copied at the moment a step is reported. Start-up runs straight through inside
// startProgram(), so the tests check these copies afterwards.
struct Snapshot {
  QString step;
  bool dataFolderExists;
  bool firstRun;
  int64_t doDebug;
  bool haveRandomizer;
  size_t presets;
  int64_t keyPlay;
  bool init;
};

std::vector<Snapshot> gSteps;
// Set once for the suite and kept across the tests, which change the state of this one program in
// turn.
std::unique_ptr<App> gApp;
QStringList gLog;
QStringList gDialogs;

void logSink(const QString& m) { gLog << m; }

bool dataFolderExists() {
  return fw::StandardFolder::ApplicationData().Child(QStringLiteral("Cantavo 2")).Exists();
}

class Startup : public ::testing::Test {
 protected:
  // Runs once, before the first test. The log sink, the dialog responder and the step observer
  // have to be in place before startProgram(), because what they record happens inside that call.
  static void SetUpTestSuite() {
    sys::SystemLog::setSink(&logSink);
    // A dialog is answered at once with a default answer and its text is kept, so a message during
    // start-up needs no user.
    fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
      gDialogs << r.text;
      return fw::DialogAnswer{};
    });
    App::setStepObserver([](const char* step) {
      gSteps.push_back({QString::fromLatin1(step), dataFolderExists(), general::boolFirstRun,
                        modReusableMethods::doDebug, false, general::arrayEQPresets.size(),
                        general::keyPlay, general::boolInit});
      // The row goes in with false for the generator and is corrected here, still within the same
      // step.
      gSteps.back().haveRandomizer = shuffle::generator() != nullptr;
    });
    gApp = startProgram();
    App::setStepObserver(nullptr);
    // Deletions posted during start-up are delivered by hand, so objects it has let go of are
    // destroyed before the first test looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Takes away the responder and the sink; gApp stays set, so the program is not destroyed with
  // the suite.
  static void TearDownTestSuite() {
    fw::DialogGateway::setResponder(nullptr);
    sys::SystemLog::setSink(nullptr);
  }
};

}  // namespace

TEST_F(Startup, OpenRunsItsStepsInOrder) {
  QStringList names;
  for (const Snapshot& s : gSteps) names << s.step;
  // A step is reported before its work is done: at index 6, "Randomizer", there is no generator
  // yet, and at index 7 there is. So gSteps[n] shows what the steps before n left behind.
  EXPECT_EQ(names, (QStringList{"strVersion", "boolIsDarkMode", "chkNewInstall", "boolInit",
                                "checkCreateFolders", "doDebug", "Randomizer", "loadPrefs",
                                "cleanTemp", "populateEQPrefs", "defaultKeys", "switches",
                                "upgradePrefs", "copyLibrary"}));
  // Stops the test here if steps are missing, since the checks below index into the list.
  ASSERT_EQ(gSteps.size(), 14u);
  // The first-run check looks before the folders are made: a fresh machine is a first run.
  EXPECT_FALSE(gSteps[2].dataFolderExists);
  // Index 3 is the step after chkNewInstall, the first snapshot that can show its result.
  EXPECT_TRUE(gSteps[3].firstRun);
  EXPECT_TRUE(gSteps[5].dataFolderExists);
  // Debug on and the generator made before the preferences load.
  EXPECT_EQ(gSteps[7].doDebug, 1);
  // Index 7 is loadPrefs, so this is the state the preferences load into.
  EXPECT_TRUE(gSteps[7].haveRandomizer);
  EXPECT_FALSE(gSteps[6].haveRandomizer);
  // Built-in presets and default keys are in place before the upgrade reloads.
  EXPECT_EQ(gSteps[12].presets, 18u);
  EXPECT_EQ(gSteps[12].keyPlay, 32);
  EXPECT_TRUE(gSteps[12].init);
}

TEST_F(Startup, TheOpenHandlerLeavesTheStateTheMainWindowNeeds) {
  EXPECT_EQ(gApp->MajorVersion, 2);
  EXPECT_EQ(gApp->NonReleaseVersion, 318);
  EXPECT_EQ(gApp->StageCode, 3);
  EXPECT_EQ(&app(), gApp.get());
  EXPECT_EQ(general::strVersion, "2.0");
  const std::pair<int64_t, int64_t> keys[] = {
      {general::keyPlay, 32},      {general::keyForward, 46},  {general::keyBackward, 44},
      {general::keyPrev, 28},      {general::keyNext, 29},     {general::keySemiPlus, 61},
      {general::keySemiMin, 45},   {general::keyCentPlus, 48}, {general::keyCentMin, 57},
      {general::keyTempoPlus, 93}, {general::keyTempoMin, 91}, {general::keyPlayStart, 13},
  };
  for (const auto& [value, expected] : keys) EXPECT_EQ(value, expected);
  EXPECT_EQ(general::keyZoomIn, 73);  // the preference default
  EXPECT_TRUE(general::boolUseRemote && general::boolConfirmLibDel && general::boolConfirmListDel);
  // At least 18, not exactly: rows of the user's may follow the built-in ones, which take indices
  // 0 to 17.
  ASSERT_GE(general::arrayEQPresets.size(), 18u);
  EXPECT_EQ(general::arrayEQPresets[0][0], "Acoustic");
  EXPECT_EQ(general::arrayEQPresets[17][0], "Treble Cut");
  EXPECT_EQ(general::arrayEQPresets[17][1], "1200,1200,1200,1200,1200,800,400,0,0,0");
  EXPECT_FALSE(general::fileLibrary.IsNull());
  EXPECT_TRUE(general::fileLibrary.IsFolder());
  EXPECT_NE(shuffle::generator(), nullptr);
}

TEST_F(Startup, TheWelcomeWindowHandsOverToTheMainWindow) {
  // existing() looks without creating, unlike instance(), so the check itself cannot bring a
  // window about.
  EXPECT_EQ(frmIntro::existing(), nullptr);
  ASSERT_NE(frmNewMain::existing(), nullptr);
  EXPECT_TRUE(frmNewMain::existing()->Visible());
  EXPECT_FALSE(general::boolIntroWindow);
  EXPECT_FALSE(general::boolShowIntro);
  EXPECT_FALSE(general::boolInit);  // the main window has finished opening
  EXPECT_EQ(general::intCurrentPlay, -1);
  EXPECT_EQ(general::intQualityList, (std::array<int64_t, 5>{0, 32, 64, 96, 127}));
  EXPECT_EQ(general::loopFill[0], QColor(0xC3, 0x00, 0x00));
  EXPECT_EQ(general::loopBorder[4], QColor(0xB2, 0x5A, 0x1C));
}

// The data folder was made by start-up and is there throughout, so the answer turns on Playlists
// alone: present means not a first run, deleted means a first run again.
TEST_F(Startup, FirstRunDependsOnTheOlderLibraryFolder) {
  const fw::FolderItem data = fw::StandardFolder::ApplicationData().Child("Cantavo 2");
  fw::FolderItem playlists = data.Child("Playlists");
  ASSERT_TRUE(playlists.CreateAsFolder());
  app().chkNewInstall();
  EXPECT_FALSE(general::boolFirstRun);
  ASSERT_TRUE(playlists.Delete());
  app().chkNewInstall();
  EXPECT_TRUE(general::boolFirstRun);
}

TEST_F(Startup, DeactivationAndAppearanceFollowFocusAndTheWelcomeWindow) {
  general::boolHasFocus = true;
  general::intFocus = 1;
  // While the welcome window is up, a deactivation leaves the focus state alone; with the flag
  // off, the same call clears both values.
  general::boolIntroWindow = true;
  app().Event_Deactivate();
  EXPECT_TRUE(general::boolHasFocus);
  EXPECT_EQ(general::intFocus, 1);
  general::boolIntroWindow = false;
  app().Event_Deactivate();
  EXPECT_FALSE(general::boolHasFocus);
  EXPECT_EQ(general::intFocus, 0);
  app().Event_AppearanceChanged();  // inactive: the inactive palette
  EXPECT_EQ(general::intFocus, 0);
  EXPECT_EQ(general::libListboxColor, QColor(0xEB, 0xEB, 0xEB));
  // The appearance handler takes its side from boolHasFocus: with false above intFocus stayed 0,
  // with true it goes to 1.
  general::boolHasFocus = true;
  app().Event_AppearanceChanged();
  EXPECT_EQ(general::intFocus, 1);
  EXPECT_TRUE(general::boolThemeSet);
}

TEST_F(Startup, NothingBringsTheMainWindowBackOnceItHasClosed) {
  general::boolIntroWindow = false;
  frmNewMain& main = frmNewMain::instance();
  ASSERT_EQ(frmNewMain::existing(), &main);
  // From here until the posted deletion is delivered the window is closed but still allocated:
  // existing() gives null while instance() still returns it. After the delivery `main` refers to a
  // destroyed object and must not be used.
  main.Close();
  // What the event loop may still deliver between the close and the quit.
  gDialogs.clear();
  app().Event_Deactivate();
  app().Event_AppearanceChanged();
  EXPECT_EQ(frmNewMain::existing(), nullptr);
  EXPECT_EQ(&frmNewMain::instance(), &main);  // the closed window, not a new one
  EXPECT_FALSE(main.Visible());
  EXPECT_TRUE(gDialogs.isEmpty()) << gDialogs.join("|").toStdString();
  // Once the closed window is gone, a new one may open (tests reopen it).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmNewMain::existing(), nullptr);
  // More than a check: the next test expects a main window to exist, and this is the one it finds.
  frmNewMain& reopened = frmNewMain::instance();
  EXPECT_EQ(frmNewMain::existing(), &reopened);
}

TEST_F(Startup, AnExceptionInAHandlerIsReportedAndTheProgramGoesOn) {
  gLog.clear();
  gDialogs.clear();
  modReusableMethods::doDebug = 0;  // the report ignores the debug switch
  fw::Timer timer;
  timer.Action = [] { throw fw::IOException(QStringLiteral("disk gone")); };
  // Fire() has to return normally although the action throws. The exception is turned into two log
  // entries, a heading and then a text that starts with the exception's type, and one dialog.
  timer.Fire();
  ASSERT_EQ(gLog.size(), 2);
  EXPECT_EQ(gLog[0], "Uncaught error");
  EXPECT_TRUE(gLog[1].startsWith("IOException\n\n"));
  EXPECT_EQ(
      gDialogs,
      QStringList{"A Problem Has Occurred\n\nSorry, an unknown error has occurred.  You can "
                  "continue to use "
                  "Cantavo 2, however we advise you to close the application and reopen it."});
  bool ranAfter = false;
  // A handler that comes after the failed one still runs.
  EXPECT_TRUE(fw::invoke([&] { ranAfter = true; }));
  EXPECT_TRUE(ranAfter);
  EXPECT_NE(frmNewMain::existing(), nullptr);

  // Emptied again so that the checks below speak for the null exception alone: it is declined with
  // false, and neither logged nor shown.
  gLog.clear();
  gDialogs.clear();
  EXPECT_FALSE(app().Event_UnhandledException(nullptr));
  EXPECT_TRUE(gLog.isEmpty());
  EXPECT_TRUE(gDialogs.isEmpty());
}
