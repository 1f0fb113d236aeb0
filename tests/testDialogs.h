#pragma once

#include <QStringList>

// The shared test main answers every message box and file dialog that no
// test asked for: it never blocks, answers with the default button (file
// dialogs are cancelled), prints the text so an unexpected box shows in the
// log, and records it here. Wherever no responder is installed it is put
// back before and after every suite and test, so a test that installs a
// responder of its own needs no clean-up beyond resetting to an empty one.
namespace testDialogs {

// The texts the default responder answered, oldest first.
QStringList& defaultAnswered();
// Puts the default responder in place.
void installDefaultResponder();
// Puts the test main's desktop opener back: it prints the address and opens
// nothing. A test that installs an opener of its own restores this one.
void installDefaultOpener();

}  // namespace testDialogs
