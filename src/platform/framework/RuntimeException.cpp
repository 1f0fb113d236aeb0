#include "platform/framework/RuntimeException.h"

#include <execinfo.h>

#include <cstdlib>

namespace fw {

namespace {

// A plain backtrace: good enough for the uncaught-error log entry, costs
// nothing when no one looks at it except the capture itself.
QStringList captureStack() {
  void* frames[48];
  const int n = backtrace(frames, 48);
  QStringList lines;
  char** symbols = backtrace_symbols(frames, n);
  if (symbols == nullptr) {
    return lines;
  }
  // Skip this function and the constructor.
  for (int i = 2; i < n; ++i) {
    lines << QString::fromLocal8Bit(symbols[i]);
  }
  std::free(symbols);
  return lines;
}

}  // namespace

RuntimeException::RuntimeException() : mStack(captureStack()) {}

RuntimeException::RuntimeException(const QString& message, int errorNumber)
    : mErrorNumber(errorNumber), mMessage(message), mStack(captureStack()) {}

const char* RuntimeException::what() const noexcept {
  mWhat = mMessage.toUtf8();
  return mWhat.constData();
}

}  // namespace fw
