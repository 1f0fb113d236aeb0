#pragma once

#include <functional>

// Ending the program, asked for from anywhere below the shell (the signal
// handler, the preferences, the library upgrade, the import sheets).

// What SIGTERM, SIGINT and SIGHUP do (from the event loop, never from the signal
// context): the program ends the normal way, as when the main window is
// closed, a dirty playlist saved. Dialogs on screen are dismissed first, message
// boxes and file dialogs as their Cancel would, the program's own modal windows as
// their close boxes would; the close waits until their loops have unwound and the
// main window has finished opening, and until every command working with the event
// loop inside it (fw::BusyCommand) has ended, each asked to stop where that is safe.
// A command that has not ended kCommandWaitMs after the close first asked it to stop is
// left: the main window closes as it would (the playlist saved as it stands) and the
// process ends at once, status 0. Without a main window the program just quits.
void requestShutdown();
inline constexpr int kCommandWaitMs = 5000;

// True once a shutdown has been requested: long work on the GUI thread (an
// import) stops after its current step, so that the close can go ahead.
bool shutdownRequested();

// The display has gone: the window system ends the program as soon as this returns.
// The main window closes now, as for SIGTERM (a dirty playlist saved), without waiting for
// the dialogs on screen: no event loop runs again. Commands under way are stopped first and
// their threads waited for (fw::BusyCommand::stopAllAndWait), kCommandWaitMs at most: a command
// not ended by then is left, the main window closes as it would and the process ends at once,
// status 0. Does nothing else once the main window has closed, or before it exists.
void shutDownNow();

// For tests: how long a close waits for the commands under way, and what it does instead
// of ending the process once it has waited that long.
void setEndWithCommandsOpenForTests(int waitMs, std::function<void()> end);
