#include "platform/framework/RuntimeException.h"

namespace fw {

RuntimeException::RuntimeException(const QString& message, int errorNumber)
    : mErrorNumber(errorNumber), mMessage(message) {}

const char* RuntimeException::what() const noexcept {
  mWhat = mMessage.toUtf8();
  return mWhat.constData();
}

}  // namespace fw
