#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace fw {

// Base of every failure the program raises. Carries the framework's error
// number, a message, the name of its class (for the uncaught-error log) and
// the call stack at the point where it was made.
//
// Subclasses override className(); catch by reference (const fw::RuntimeException&).
class RuntimeException : public std::exception {
 public:
  RuntimeException();
  explicit RuntimeException(const QString& message, int errorNumber = 0);

  int ErrorNumber() const { return mErrorNumber; }
  const QString& Message() const { return mMessage; }
  virtual QString className() const { return QStringLiteral("RuntimeException"); }
  // The call-stack lines captured when the exception was made (may be empty
  // where the platform gives no symbols).
  const QStringList& Stack() const { return mStack; }
  const char* what() const noexcept override;

 protected:
  int mErrorNumber = 0;
  QString mMessage;
  QStringList mStack;

 private:
  mutable QByteArray mWhat;
};

}  // namespace fw
