/*
 * Turns each error into one line of text, so a test can still compare class and message once the
 * error object is gone.
 */
#pragma once

#include "platform/framework/Application.h"
#include "platform/framework/RuntimeException.h"

#include <QStringList>

// An application object that records what reaches the uncaught-error path.
class RecordingApplication : public fw::Application {
 public:
  RecordingApplication() { Register(); }
  bool Event_UnhandledException(fw::RuntimeException* error) override {
    // Null adds "nil", so the size still counts the calls.
    caught << (error != nullptr ? error->className() + QStringLiteral(": ") + error->Message()
                                : QStringLiteral("nil"));
    return true;
  }
  QStringList caught;
};
