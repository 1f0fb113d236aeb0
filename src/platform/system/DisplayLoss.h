#pragma once

#include <functional>

namespace sys {

// The display going away (the X server ending or its connection breaking) as one more
// way for the program to end. Qt's X platform ends the program with exit(1) the moment it
// finds the connection broken; `ending` runs first, on the GUI thread, while everything
// the program holds is still alive. It must finish without the event loop: no window
// shows again (fw::eventLoopGone holds from before it runs, so the framework's waits,
// boxes and windows do without the loop). When Qt ends the program some other way than its report
// of the broken connection, `ending` runs from exit() before the program's static objects go (a
// later exit after a normal end runs it too: it decides itself whether anything is left to do). It
// runs at most once. Call once, from main, after the application object exists.
void onDisplayLost(std::function<void()> ending);

}  // namespace sys
