/*
 * An error type that differs from RuntimeException only in the class name it reports.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class IOException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("IOException"); }
};

}  // namespace fw
