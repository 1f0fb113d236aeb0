/*
 * Adds an exception type that can be caught apart from RuntimeException and reports its own name.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class NilObjectException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("NilObjectException"); }
};

}  // namespace fw
