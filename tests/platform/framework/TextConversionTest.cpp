/*
 * Checks the conversions between text, numbers, variants and dates against literal tables, one
 * function per test and with no state shared between them.
 */
#include "platform/framework/TextConversion.h"

#include <gtest/gtest.h>

// The longest numeric start counts: "2e+" gives 2 because its exponent has no digits, and "1e999",
// too large for a double, gives 0 instead of infinity.
TEST(TextConversion, ValReadsTheLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},  {"12", 12},    {"  12abc", 12},  {"-3.5", -3.5},
      {"+7", 7},        {".5", 0.5}, {"1e3", 1000}, {"2e", 2},        {"2e+", 2},
      {"1.5E-1", 0.15}, {"50%", 50}, {"+2", 2},     {"&hFF", 255},    {"&b101", 5},
      {"&o17", 15},     {"-", 0},    {"1,5", 1},    {"12.5.3", 12.5}, {"1e999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(fw::Val(QString::fromUtf8(c.text)), c.value) << c.text;
  }
}

// 73.253712 has eight digits and is rounded to 73.25371; the same rounding hides the binary error
// of 0.1 + 0.2.
TEST(TextConversion, StrGivesSevenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},         {3, "3"},
      {12.5, "12.5"},   {73.253712, "73.25371"},
      {-0.25, "-0.25"}, {1234567, "1234567"},
      {348.0, "348"},   {0.1 + 0.2, "0.3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::Str(c.value), QString::fromUtf8(c.text)) << c.value;
  }
  // The integer overload has no seven-digit limit: 14 digits come through whole.
  EXPECT_EQ(fw::Str(int64_t{20240102030405}), "20240102030405");
}

TEST(TextConversion, TheValuesOwnConversionKeepsAllDigits) {
  EXPECT_EQ(fw::VariantText(QVariant(73.253712)), "73.253712");
  EXPECT_EQ(fw::VariantText(QVariant(12.0)), "12");
  EXPECT_EQ(fw::VariantText(QVariant(true)), "True");
  EXPECT_EQ(fw::VariantText(QVariant("text")), "text");
}

TEST(TextConversion, DateTexts) {
  const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
  EXPECT_EQ(fw::SQLDateTime(when), "2024-01-02 03:04:05");
  EXPECT_EQ(fw::SQLDate(when), "2024-01-02");
}
