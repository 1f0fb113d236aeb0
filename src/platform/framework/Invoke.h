#pragma once

#include <exception>
#include <functional>

namespace fw {

// The one gate through which every entry from the event loop runs: control
// and window events, timer actions, thread runs, dialog callbacks. Anything
// the function throws (fw::RuntimeException, std::exception or anything
// else) stops here and goes to the application's Event_UnhandledException;
// nothing ever unwinds into Qt.
//
// GUI thread only. Returns true when fn ran to its end without throwing.
bool invoke(const std::function<void()>& fn) noexcept;

// Hands an exception caught elsewhere (a fiber's entry, a nested loop) to the
// uncaught-error path. An unknown exception object becomes a plain
// fw::RuntimeException. GUI thread only; never throws.
void reportUncaught(std::exception_ptr error) noexcept;

}  // namespace fw
