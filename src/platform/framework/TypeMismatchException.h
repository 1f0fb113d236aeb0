/*
 * A RuntimeException that reports its own class name and inherits the base's constructors
 * unchanged.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class TypeMismatchException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("TypeMismatchException"); }
};

}  // namespace fw
