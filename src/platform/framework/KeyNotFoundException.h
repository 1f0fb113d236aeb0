/*
 * Adds only its own class name to RuntimeException, whose constructors it takes over unchanged.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class KeyNotFoundException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("KeyNotFoundException"); }
};

}  // namespace fw
