#pragma once

#include <memory>

class App;

// The program's start, in its fixed order, on an existing QApplication:
//   1. the file types are registered;
//   2. the application object is made (version 2.0.0, build 318, final
//      release) and registered;
//   3. App::Event_Open runs to its end (an exception goes to the uncaught path);
//   4. the default window, the welcome window, is opened through its accessor;
//      it closes at once and its closing shows the main window.
// The caller runs the event loop and keeps the returned object alive for it.
// GUI thread only.
std::unique_ptr<App> startProgram();
