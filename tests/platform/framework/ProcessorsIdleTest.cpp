/*
 * Checks the number of idle processors two ways: worked out from the text of a load line, and as
 * the answer a test can set for the whole program.
 */
#include "platform/framework/ProcessorsIdle.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorsIdle, ReadsTheRunnableTasksOfTheSystemsLoadLine) {
  struct Case {
    const char* text;
    int processors;
    // Processors less the runnable count before the slash, never below 0: 8 - 1 = 7, while 8 - 9
    // gives 0. Text without that count gives -1.
    int idle;
  } const cases[] = {
      {"0.20 0.07 0.02 1/123 4567\n", 8, 7},  // this thread alone
      {"8.91 8.40 6.02 9/210 4567\n", 8, 0},  // more ready than processors
      {"1.00 1.00 1.00 2/99 1\n", 2, 0},
      {"0.00 0.00 0.00 0/99 1", 4, 4},
      {"0.20 0.07 0.02 3", 8, -1},  // cut short
      {"", 8, -1},
      {"busy", 8, -1},
      {"0.20 0.07 0.02 x/123 4567", 8, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::detail::processorsIdleFrom(c.text, c.processors), c.idle) << c.text;
  }
}

TEST(ProcessorsIdle, AnswersWhatATestSetsAndThenTheSystemAgain) {
  fw::SetProcessorsIdleForTests(0);
  EXPECT_EQ(fw::ProcessorsIdle(), 0);
  fw::SetProcessorsIdleForTests(3);
  EXPECT_EQ(fw::ProcessorsIdle(), 3);
  // A negative value ends the override, which would otherwise outlast this test.
  fw::SetProcessorsIdleForTests(-1);
  EXPECT_GE(fw::ProcessorsIdle(), 0);
}

}  // namespace
