/*
 * Gives RuntimeException a subtype to catch separately, with inherited constructors and its own
 * class name.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class OutOfBoundsException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("OutOfBoundsException"); }
};

}  // namespace fw
