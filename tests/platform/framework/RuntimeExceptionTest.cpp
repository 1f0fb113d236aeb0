/*
 * Checks what an error object carries: its number, its message in both string forms, the name of
 * its class and a call stack. The errors are built directly and nothing is thrown, so what is
 * checked comes from construction alone.
 */
#include "platform/framework/FileReplaceException.h"
#include "platform/framework/IOException.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/TypeMismatchException.h"
#include "platform/framework/UnsupportedOperationException.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(RuntimeException, CarriesNumberAndMessage) {
  const fw::RuntimeException e(QStringLiteral("broken"), 101);
  EXPECT_EQ(e.ErrorNumber(), 101);
  EXPECT_EQ(e.Message(), QStringLiteral("broken"));
  EXPECT_STREQ(e.what(), "broken");
}

TEST(RuntimeException, SubclassesReportTheirClassNameThroughTheBase) {
  // Holding each error by a base pointer is the point: a className() that were not virtual would
  // answer "RuntimeException" in all eight rows. A new subclass is covered only once it has a row
  // here.
  std::vector<std::pair<std::unique_ptr<fw::RuntimeException>, QString>> cases;
  cases.emplace_back(std::make_unique<fw::RuntimeException>(), "RuntimeException");
  cases.emplace_back(std::make_unique<fw::NilObjectException>(), "NilObjectException");
  cases.emplace_back(std::make_unique<fw::OutOfBoundsException>(), "OutOfBoundsException");
  cases.emplace_back(std::make_unique<fw::KeyNotFoundException>(), "KeyNotFoundException");
  cases.emplace_back(std::make_unique<fw::IOException>(), "IOException");
  cases.emplace_back(std::make_unique<fw::FileReplaceException>(), "FileReplaceException");
  cases.emplace_back(std::make_unique<fw::TypeMismatchException>(), "TypeMismatchException");
  cases.emplace_back(std::make_unique<fw::UnsupportedOperationException>(),
                     "UnsupportedOperationException");
  for (const auto& [error, name] : cases) {
    EXPECT_EQ(error->className(), name);
  }
}

TEST(RuntimeException, CapturesACallStack) {
  const fw::IOException e(QStringLiteral("x"));
  // Only presence is checked, since the frames differ with build and platform.
  EXPECT_FALSE(e.Stack().isEmpty());
}
