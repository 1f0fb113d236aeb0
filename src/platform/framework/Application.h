#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>

#include <memory>

namespace fw {

class RuntimeException;

// The framework's application object: one per process, created by main()
// before the event loop runs and registered so that fw::Application::registered()
// (and the program's own accessor, app()) can find it.
//
// The framework raises the virtual events below on the GUI thread, each
// through fw::invoke, so an exception in a handler goes to
// Event_UnhandledException and never into Qt:
//   Event_Open               once, from main(), before the default window opens
//   Event_Deactivate         the application stops being the active application
//   Event_AppearanceChanged  the system switches between light and dark
//   Event_UnhandledException an exception that no handler caught; return true
//                            when handled (the program goes on either way)
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The framework's version fields.
  int MajorVersion = 0;
  int MinorVersion = 0;
  int BugVersion = 0;
  int NonReleaseVersion = 0;  // the build number
  int StageCode = 0;          // 3 = final release
  QString LongVersion;
  QString ShortVersion;
  QString PackageInfo;

  virtual void Event_Open() {}
  virtual void Event_Deactivate() {}
  virtual void Event_AppearanceChanged() {}
  virtual bool Event_UnhandledException(RuntimeException* error);

  // Makes this object the process's application object and starts listening
  // for activation and appearance changes (needs a QApplication).
  void Register();
  // Runs Event_Open through the wrapper; false when it raised.
  bool RunOpen();

  // The program's executable.
  FolderItem ExecutableFile() const;
  // Ends the event loop; safe to call before the loop runs (the request waits
  // for it).
  void Quit();

  // The registered application object, or nullptr before Register().
  static Application* registered();

 private:
  class Bridge;
  std::unique_ptr<Bridge> mBridge;
};

}  // namespace fw
