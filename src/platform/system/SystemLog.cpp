/*
 * Passes each message to a replaceable sink, or to syslog as UTF-8 when none is set.
 */
#include "platform/system/SystemLog.h"

#include <syslog.h>

#include <atomic>

namespace sys {

namespace {
std::atomic<SystemLog::Sink> gSink{nullptr};
}

void SystemLog::write(const QString& message) {
  // One load serves both test and call, so a concurrent setSink cannot null the pointer between
  // them.
  if (Sink sink = gSink.load()) {
    sink(message);
    return;
  }
  const QByteArray bytes = message.toUtf8();
  syslog(LOG_USER | LOG_NOTICE, "%s", bytes.constData());
}

void SystemLog::setSink(Sink sink) { gSink.store(sink); }

}  // namespace sys
