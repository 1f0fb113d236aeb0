#include "platform/framework/RuntimeException.h"

#include <gtest/gtest.h>

TEST(RuntimeException, CarriesNumberAndMessage) {
  const fw::RuntimeException e(QStringLiteral("broken"), 101);
  EXPECT_EQ(e.ErrorNumber(), 101);
  EXPECT_EQ(e.Message(), QStringLiteral("broken"));
  EXPECT_STREQ(e.what(), "broken");
}
