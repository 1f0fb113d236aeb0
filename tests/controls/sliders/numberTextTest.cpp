// The value selector's reading, clamping and writing of numbers, and its key rules.
#include "controls/numberText.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, ReadsTheLeadingNumber) {
  // Reading stops at the first character that cannot continue an integer, so "2.9" gives 2 and
  // "-2.9" gives -2, with no rounding; text with no leading digits gives 0, and too many digits
  // saturate at INT64_MAX instead of wrapping.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"50%", 50},
      {"+3", 3},
      {"-3", -3},
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"2.9", 2},
      {"-2.9", -2},
      {"12abc", 12},
      {"%5", 0},
      {"99999999999999999999999", INT64_MAX},
  };
  for (const auto& [text, n] : cases) {
    EXPECT_EQ(numberText::read(QString::fromUtf8(text)), n) << text;
  }
}

TEST(NumberText, ClampsAndFormats) {
  EXPECT_EQ(numberText::clamp(999, 25, 200), 200);
  EXPECT_EQ(numberText::clamp(0, 25, 200), 25);
  // The result is as if the upper bound were applied first: 50 drops to 40, then rises to 60.
  EXPECT_EQ(numberText::clamp(50, 60, 40), 60) << "the lower bound wins when crossed";
  EXPECT_EQ(numberText::format(50, true), "50%");
  EXPECT_EQ(numberText::format(-5, true), "-5%");
  // Without the percent sign a positive number carries a plus, while zero stays bare.
  EXPECT_EQ(numberText::format(5, false), "+5");
  EXPECT_EQ(numberText::format(-5, false), "-5");
  EXPECT_EQ(numberText::format(0, false), "0");
}

TEST(NumberText, KeyRules) {
  using numberText::KeyRule;
  EXPECT_EQ(numberText::keyRule(13), KeyRule::Return);
  EXPECT_EQ(numberText::keyRule(3), KeyRule::Swallow) << "keypad Enter is not Return";
  EXPECT_EQ(numberText::keyRule(30), KeyRule::StepUp);
  EXPECT_EQ(numberText::keyRule(31), KeyRule::StepDown);
  EXPECT_EQ(numberText::keyRule(27), KeyRule::Escape);
  // The element type is spelled out because a braced list mixing char and int cannot be deduced.
  for (int code : std::initializer_list<int>{'0', '5', '9', '-', 8, 9, 28, 29}) {
    EXPECT_EQ(numberText::keyRule(code), KeyRule::PassOn) << code;
  }
  // '+' and '%' are swallowed as keys although read() accepts both in a text such as "+3" or
  // "50%".
  for (int code : std::initializer_list<int>{'+', '%', '.', ' ', 'a', 127, 1, 4, 11, 12}) {
    EXPECT_EQ(numberText::keyRule(code), KeyRule::Swallow) << code;
  }
}

}  // namespace
