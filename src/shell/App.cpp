#include "shell/App.h"

#include "app/general.h"
#include "app/mainWindowView.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/shuffle.h"
#include "audio/core/Waveform.h"
#include "platform/framework/Clock.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/StandardFolder.h"
#include "platform/framework/TypeMismatchException.h"
#include "platform/system/DarkAppearance.h"
#include "platform/system/SystemLog.h"

namespace {
std::function<void(const char*)> gStepObserver;

void step(const char* name) {
  if (gStepObserver) gStepObserver(name);
}
}  // namespace

const QString App::kProblemTitle = QStringLiteral("A Problem Has Occurred");
const QString App::kProblemText = QStringLiteral(
    "Sorry, an unknown error has occurred.  You can continue to use Cantavo 2, however we advise "
    "you to close the "
    "application and reopen it.");

App::App() = default;
App::~App() = default;

void App::setStepObserver(std::function<void(const char*)> observer) {
  gStepObserver = std::move(observer);
}

void App::Event_Open() {
  step("strVersion");
  general::strVersion = QStringLiteral("2.0");
  step("boolIsDarkMode");
  general::boolIsDarkMode = sys::DarkAppearance::isDark();
  step("chkNewInstall");
  chkNewInstall();  // before the folders it looks at are made
  step("boolInit");
  general::boolInit = true;
  general::boolThemeSet = false;
  step("checkCreateFolders");
  general::checkCreateFolders();
  step("doDebug");
  modReusableMethods::doDebug = 1;
  step("Randomizer");
  shuffle::generator() = std::make_shared<fw::Random>();
  shuffle::generator()->setSeed(fw::Ticks());
  step("loadPrefs");
  general::loadPrefs();
  step("cleanTemp");
  // What a run that was killed left in Temp (the export's work files) goes
  // now, not only at the next clean quit.
  modReusableMethods::cleanTemp();
  step("populateEQPrefs");
  general::populateEQPrefs();  // drops the presets loadPrefs appended; upgradePrefs puts them back
                               // behind
  step("defaultKeys");
  general::keyPlay = 32;       // Space
  general::keyForward = 46;    // "."
  general::keyBackward = 44;   // ","
  general::keyPrev = 28;       // Left
  general::keyNext = 29;       // Right
  general::keySemiPlus = 61;   // "="
  general::keySemiMin = 45;    // "-"
  general::keyCentPlus = 48;   // "0"
  general::keyCentMin = 57;    // "9"
  general::keyTempoPlus = 93;  // "]"
  general::keyTempoMin = 91;   // "["
  general::keyPlayStart = 13;  // Return
  step("switches");
  general::boolUseRemote = true;
  general::boolConfirmLibDel = true;
  general::boolConfirmListDel = true;
  step("upgradePrefs");
  general::upgradePrefs();
  step("copyLibrary");
  general::copyLibrary();
}

void App::chkNewInstall() {
  const fw::FolderItem data =
      fw::StandardFolder::ApplicationData().Child(QStringLiteral("Cantavo 2"));
  if (!data.Exists()) {
    general::boolFirstRun = true;
    return;
  }
  general::boolFirstRun = !data.Child(QStringLiteral("Playlists")).Exists();
}

void App::Event_Deactivate() {
  if (general::boolIntroWindow) {
    return;
  }
  general::boolHasFocus = false;
  // Never through instance(): after the main window has closed, this must not
  // open a new one while the program quits.
  MainWindowView& main = mainWindowView::current();
  main.setThemeNoFocus(general::intActiveTheme);
  main.repaintNow();
}

void App::Event_AppearanceChanged() {
  general::boolIsDarkMode = sys::DarkAppearance::isDark();
  if (!mainWindowView::installed()) {
    return;  // the waveform pictures are drawn with the next window
  }
  MainWindowView& main = mainWindowView::current();
  if (general::boolHasFocus) {
    main.setTheme(general::intActiveTheme);
  } else {
    main.setThemeNoFocus(general::intActiveTheme);
  }
  // The whole window at once in the new palette: a control whose repaint waited
  // for the next turn of the event loop (the lists) would otherwise show the
  // old one beside those already drawn until the waveform work below ends.
  main.repaintNow();
  // The waveform pictures carry the appearance's colours: drawn again in the new one.
  Waveform::appearanceChanged();
  main.repaintLater();
}

bool App::Event_UnhandledException(fw::RuntimeException* error) {
  if (error == nullptr) {
    return false;
  }
  // Straight to the system log, whatever the debug switch says.
  sys::SystemLog::write(QStringLiteral("Uncaught error"));
  sys::SystemLog::write(error->className() + QStringLiteral("\n\n") +
                        error->Stack().join(QLatin1Char('\n')));
  fw::MessageBox(kProblemTitle + QStringLiteral("\n\n") + kProblemText);
  return true;
}

App& app() {
  auto* registered = dynamic_cast<App*>(fw::Application::registered());
  if (registered == nullptr) {
    throw fw::TypeMismatchException(QStringLiteral("The application object is not an App"));
  }
  return *registered;
}
