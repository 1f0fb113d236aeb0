/*
 * Adds a distinct type to catch under RuntimeException, reusing its constructors and overriding
 * className.
 */
#pragma once

#include "platform/framework/RuntimeException.h"

namespace fw {

class FileReplaceException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("FileReplaceException"); }
};

}  // namespace fw
