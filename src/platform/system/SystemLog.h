#pragma once

#include <QString>

namespace sys {

// The system log (syslog(3)). Each call writes one entry, unchanged: the text
// always goes through a "%s" format so that "%" in a message is never read as
// a conversion. Any thread.
class SystemLog {
 public:
  static void write(const QString& message);
  // Tests observe the entries: while a sink is set, entries go to it instead
  // of syslog.
  using Sink = void (*)(const QString& message);
  static void setSink(Sink sink);
};

}  // namespace sys
