#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace fw {

// Blocks the caller until done() holds or the deadline passes, while the
// program stays alive: on the GUI stack it runs the event loop locally
// (`flags` may keep user input out); inside a cooperative fw::Thread it
// sleeps in short steps, so the other threads and the event loop run. done()
// must become true through something the event loop delivers (a socket, a
// child's exit, a timer). Once the event loop is gone (fw::eventLoopGone), the
// GUI stack looks at done() in short sleeps instead, the loop never run.
// Returns whether done() held.
//
// GUI thread only. Inside a fw::Thread being stopped, fw::Thread::Stopped
// passes through.
bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline,
               QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// How many waitUntil calls run the event loop on the GUI stack now, one inside another:
// 0 in the application's own loop.
int waitDepth();

}  // namespace fw
