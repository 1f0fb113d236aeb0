/*
 * Runs callbacks behind a catch-all and routes whatever they throw to the application's handler.
 * invoke catches, reportUncaught rethrows the pointer to sort the error by type, and deliver calls
 * the handler. The error is logged as a warning when no application is registered, or when the
 * handler returns false or throws.
 */
#include "platform/framework/Invoke.h"

#include "platform/framework/Application.h"
#include "platform/framework/RuntimeException.h"

#include <QDebug>

namespace fw {

namespace {

// Wraps a non-framework exception so that the handler sees the one error type.
class ForeignException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return mClassName; }
  QString mClassName = QStringLiteral("RuntimeException");
};

void deliver(RuntimeException& error) {
  Application* app = Application::registered();
  bool handled = false;
  if (app != nullptr) {
    try {
      handled = app->Event_UnhandledException(&error);
    } catch (...) {
      // The last-resort handler failed itself: nothing is left to route to.
      qWarning("fw: the unhandled-exception handler raised an exception");
    }
  }
  if (!handled) {
    qWarning().noquote() << "fw: unhandled" << error.className() << error.Message();
  }
}

}  // namespace

void reportUncaught(std::exception_ptr error) noexcept {
  if (!error) {
    return;
  }
  // The outer try covers the wrapping and the logging too: an exception escaping this noexcept
  // function would end the process.
  try {
    try {
      std::rethrow_exception(error);
    } catch (RuntimeException& e) {
      deliver(e);
    } catch (const std::exception& e) {
      ForeignException wrapped(QString::fromLocal8Bit(e.what()));
      deliver(wrapped);
    } catch (...) {
      ForeignException wrapped;
      deliver(wrapped);
    }
  } catch (...) {
    qWarning("fw: failure while reporting an unhandled exception");
  }
}

bool invoke(const std::function<void()>& fn) noexcept {
  try {
    // An empty function counts as a run to the end: true.
    if (fn) {
      fn();
    }
    return true;
  } catch (...) {
    reportUncaught(std::current_exception());
    return false;
  }
}

}  // namespace fw
