#pragma once

#include "platform/framework/Application.h"

#include <functional>
#include <memory>

// The program's application object (version 2.0.0, build 318). One per
// process, made and registered by startProgram(); reach it through app().
//
// Event_Open brings the shared state into its working shape before any window
// opens. The deactivate and appearance handlers touch the main window only
// while it is open (frmNewMain::existing()): never after it has closed. Event_UnhandledException is
// the last resort for any exception no handler caught: it logs and tells the user, and the program
// goes on.
class App : public fw::Application {
 public:
  App();
  ~App() override;

  void Event_Deactivate() override;
  void Event_Open() override;
  bool Event_UnhandledException(fw::RuntimeException* error) override;
  void Event_AppearanceChanged() override;
  void chkNewInstall();

  // Start-up observation for tests: called with each open step's name right
  // before the step runs.
  static void setStepObserver(std::function<void(const char* step)> observer);

  // The texts of the uncaught-error report.
  static const QString kProblemTitle;
  static const QString kProblemText;
};

// The registered application object as App. Raises TypeMismatchException when
// the registered object is not an App (or none is registered).
App& app();
