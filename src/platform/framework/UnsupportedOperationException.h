/*
 * Adds only its own class name to RuntimeException, whose constructors it takes over.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class UnsupportedOperationException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("UnsupportedOperationException"); }
};

}  // namespace fw
