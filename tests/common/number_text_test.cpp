/*
 * Compares the texts made from integers, padded strings and Real48 times with literal
 * expectations. A time passes through two roundings, first to the nearest Real48 and then to
 * decimals, so the expected text follows the stored value and not the decimal written in the case.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberText, Decimal) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(123), "123");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(INT32_MIN), "-2147483648");  // the longest: 11 characters
  EXPECT_EQ(NumberText(INT32_MAX), "2147483647");
}

TEST(NumberText, Padding) {
  struct Case {
    std::string text;
    int width;
    char fill;
    // The expected results of PadLeft, which fills in front, and of PadRight, which fills behind.
    std::string left, right;
  };
  const Case cases[] = {
      {"7", 4, '0', "0007", "7000"},
      {"123", 4, '0', "0123", "1230"},
      {"12345", 4, '0', "12345", "12345"},  // nothing is ever cut
      {"abc", 0, ' ', "abc", "abc"},
      {"abc", 3, ' ', "abc", "abc"},
      {"", 3, '.', "...", "..."},
      {"Anna", 10, ' ', "      Anna", "Anna      "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadLeft(c.text, c.width, c.fill), c.left) << c.text << " " << c.width;
    EXPECT_EQ(PadRight(c.text, c.width, c.fill), c.right) << c.text << " " << c.width;
  }
  EXPECT_EQ(PadLeft("x", 255, ' ').size(), 255u);
}

// Halves round away from zero: 0.125 is exact in binary, so it is a true tie and gives 0.13, and
// -0.125 gives -0.13. A carry may lengthen the text, as 99.999 becomes 100.00.
TEST(TimeText, TwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00"},          {5.4, "5.40"},          {30.1, "30.10"},     {123.456, "123.46"},
      {7.1, "7.10"},        {0.5, "0.50"},          {0.004999, "0.00"},
      {0.125, "0.13"},      {0.375, "0.38"},        {99.999, "100.00"},
      {54.9, "54.90"},      {10.8, "10.80"},        {-1.5, "-1.50"},     {-0.125, "-0.13"},
      {1234567.891, "1234567.89"},                  {12345678.9, "12345678.90"},
      {1e10, "10000000000"},                        {1.7e38, "17000000000"},
      {0x1p-128, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeText(Real48FromDouble(c.value)), c.text) << c.value;
  }
}

TEST(TimeText, RoundsTheStoredValue) {
  // 1.005 is stored a little below 1.005 (its third decimal is a 4 followed by nines).
  Real48 value = Real48FromDouble(1.005);
  // Proves the premise first: only a stored value below 1.005 makes 1.00 the right text.
  ASSERT_LT(Real48ToDouble(value), 1.005);
  EXPECT_EQ(TimeText(value), "1.00");
  // 1/3 and 2/3 formed in the format.
  EXPECT_EQ(TimeText(Real48Divide(Real48FromInteger(1), Real48FromInteger(3))), "0.33");
  EXPECT_EQ(TimeText(Real48Divide(Real48FromInteger(2), Real48FromInteger(3))), "0.67");
  // 7.1 / 7.3 seconds, as the speed utility computes a factor.
  Real48 factor = Real48Divide(Real48FromDouble(7.1), Real48FromDouble(7.3));
  EXPECT_EQ(TimeText(factor), "0.97");
}

}  // namespace
