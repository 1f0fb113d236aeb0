#pragma once

#include <QString>
#include <exception>

namespace fw {

// Base of every failure the program raises. Carries the framework's error
// number and a message, and the name of its class for the uncaught-error log.
class RuntimeException : public std::exception {
 public:
  RuntimeException() = default;
  explicit RuntimeException(const QString& message, int errorNumber = 0);

  int ErrorNumber() const { return mErrorNumber; }
  const QString& Message() const { return mMessage; }
  virtual QString className() const { return QStringLiteral("RuntimeException"); }
  const char* what() const noexcept override;

 protected:
  int mErrorNumber = 0;
  QString mMessage;

 private:
  mutable QByteArray mWhat;
};

}  // namespace fw
