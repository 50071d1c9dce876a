/*
 * Exercises the six-byte Real48 format: conversion, arithmetic, comparison, rounding to integers
 * and parsing. A typical case builds its operands with R, runs one operation and reads the result
 * back with D. Expected values that may not fit the format go through R as well, so that both
 * sides carry the same rounding. Where the stored form itself matters, the tests compare bytes
 * through BytesOf, because many byte patterns read as zero.
 */
#include "common/real48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, 6>;

// Copies into a std::array so that one EXPECT_EQ compares all six bytes.
Bytes BytesOf(Real48 value) {
  Bytes bytes;
  for (int i = 0; i < 6; ++i) bytes[i] = value.bytes[i];
  return bytes;
}

Real48 FromBytes(Bytes bytes) {
  Real48 value;
  for (int i = 0; i < 6; ++i) value.bytes[i] = bytes[i];
  return value;
}

Real48 R(double value) { return Real48FromDouble(value); }
// Loses nothing: a double has 53 mantissa bits against 40 and a wider exponent range, so EXPECT_EQ
// on the results is an exact test.
double D(Real48 value) { return Real48ToDouble(value); }

// Byte 0 is the exponent plus 129, the top bit of byte 5 is the sign, and the leading 1 of the
// mantissa is not stored. So 10 = 1.25 * 2^3 has 0x84 and, for the .25, 0x20. -3 = -1.5 * 2 has
// 0x82 and 0x80 + 0x40 = 0xC0. The lowest mantissa bit is bit 0 of byte 1.
TEST(Real48Layout, ExamplesHaveTheirBytes) {
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {10.0, {0x84, 0, 0, 0, 0, 0x20}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.0, {0, 0, 0, 0, 0, 0}},
      {1.0 + std::ldexp(1.0, -39), {0x81, 1, 0, 0, 0, 0}},
      {-3.0, {0x82, 0, 0, 0, 0, 0xC0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesOf(R(c.value)), c.bytes) << c.value;
    EXPECT_EQ(D(FromBytes(c.bytes)), c.value);
  }
  EXPECT_EQ(BytesOf(Real48FromInteger(10)), (Bytes{0x84, 0, 0, 0, 0, 0x20}));
  EXPECT_EQ(BytesOf(Real48FromInteger(-1)), (Bytes{0x81, 0, 0, 0, 0, 0x80}));
}

TEST(Real48Layout, AnyBytesWithExponentZeroAreZero) {
  // The last byte has its sign bit set, so this also shows that a zero has no sign, whatever the
  // other bytes say.
  Real48 junk = FromBytes({0, 0x12, 0x34, 0x56, 0x78, 0x9A});
  EXPECT_TRUE(Real48IsZero(junk));
  EXPECT_EQ(D(junk), 0.0);
  EXPECT_EQ(Real48Compare(junk, Real48{}), 0);
  EXPECT_EQ(Real48Round(junk), 0);
  EXPECT_EQ(BytesOf(Real48Add(junk, Real48FromInteger(2))), BytesOf(Real48FromInteger(2)));
  // Results that are zero must come out as six zero bytes; the junk of an operand may not pass
  // through.
  EXPECT_EQ(BytesOf(Real48Multiply(junk, Real48FromInteger(2))), (Bytes{}));
  EXPECT_EQ(BytesOf(Real48Subtract(Real48FromInteger(2), Real48FromInteger(2))), (Bytes{}));
}

TEST(Real48Layout, RangeEnds) {
  // Exponent byte 1 stands for 2^(1 - 129) = 2^-128. Byte 0 is taken by zero, so nothing smaller
  // exists.
  Real48 smallest = FromBytes({1, 0, 0, 0, 0, 0});
  EXPECT_EQ(D(smallest), std::ldexp(1.0, -128));
  // Exponent byte 255 stands for 2^126, with every mantissa bit set and the sign clear.
  Real48 largest = FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(D(largest), std::ldexp(1.0, 126) * (2 - std::ldexp(1.0, -39)));  // just under 2^127
  // Below the smallest magnitude a result is 0; above the largest it stays at the largest.
  EXPECT_TRUE(Real48IsZero(Real48Multiply(smallest, R(0.25))));
  EXPECT_EQ(BytesOf(Real48Multiply(largest, R(4))), BytesOf(largest));
  EXPECT_EQ(D(Real48Divide(smallest, R(0.5))), std::ldexp(1.0, -127));
}

TEST(Real48Conversion, IntegersAreExact) {
  // The magnitude of an int32_t needs at most 32 bits, so it fits the 40-bit mantissa without
  // rounding.
  for (int32_t value : {0, 1, -1, 7, 100, 4497, -30000, 123456789, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(D(Real48FromInteger(value)), static_cast<double>(value)) << value;
    EXPECT_EQ(Real48Trunc(Real48FromInteger(value)), value);
    EXPECT_EQ(Real48Round(Real48FromInteger(value)), value);
  }
}

TEST(Real48Conversion, FromDoubleRoundsToFortyBits) {
  const double one = 1.0;
  // The step between neighbouring values from 1 up to 2; half of it is the rounding point.
  const double ulp = std::ldexp(1.0, -39);
  EXPECT_EQ(D(R(one + ulp / 2)), one);                  // a tie goes to the even mantissa
  EXPECT_EQ(D(R(one + ulp + ulp / 2)), one + 2 * ulp);  // likewise, upwards
  EXPECT_EQ(D(R(one + ulp / 2 + ulp / 8)), one + ulp);  // above the half
  EXPECT_NEAR(D(R(0.1)), 0.1, 0.1 * ulp);
}

TEST(Real48Arithmetic, ExactCases) {
  struct Case {
    double a, b, sum, difference, product, quotient;
  };
  const Case cases[] = {
      {1, 2, 3, -1, 2, 0.5},
      {3, 3, 6, 0, 9, 1},
      {0.75, 32, 32.75, -31.25, 24, 0.0234375},
      {-2.5, 0.5, -2, -3, -1.25, -5},
      {1e10, -1e10, 0, 2e10, -1e20, -1},
      {54.9, 0, 54.9, 54.9, 0, 0},
  };
  for (const Case& c : cases) {
    Real48 a = R(c.a), b = R(c.b);
    EXPECT_EQ(D(Real48Add(a, b)), D(R(c.sum))) << c.a << " + " << c.b;
    EXPECT_EQ(D(Real48Subtract(a, b)), D(R(c.difference))) << c.a << " - " << c.b;
    EXPECT_EQ(D(Real48Multiply(a, b)), D(R(c.product))) << c.a << " * " << c.b;
    // The row with a zero divisor serves the other three operations only.
    if (c.b != 0) {
      EXPECT_EQ(D(Real48Divide(a, b)), D(R(c.quotient))) << c.a << " / " << c.b;
    }
  }
  EXPECT_EQ(D(Real48Divide(R(7.1), R(7.1))), 1.0);
  EXPECT_EQ(D(Real48Divide(R(75), R(100))), 0.75);
  // 54.9 has no exact binary form, so this holds only if the division rounds to the same neighbour
  // as the conversion.
  EXPECT_EQ(D(Real48Divide(R(549), R(10))), D(R(54.9)));
}

TEST(Real48Arithmetic, RoundsOnceToFortyBits) {
  const double ulp = std::ldexp(1.0, -39);
  // Addition: ties to even, above half up, cancellation exact.
  EXPECT_EQ(D(Real48Add(R(1), R(ulp / 2))), 1.0);
  // 1 + ulp has an odd mantissa, so here the tie goes up, while the one from 1 above stays down.
  EXPECT_EQ(D(Real48Add(R(1 + ulp), R(ulp / 2))), 1 + 2 * ulp);
  EXPECT_EQ(D(Real48Add(R(1), R(ulp / 2 + ulp / 1024))), 1 + ulp);
  EXPECT_EQ(D(Real48Subtract(R(1 + ulp), R(1))), ulp);
  EXPECT_EQ(D(Real48Subtract(R(1), R(ulp / 4))), 1.0);  // 1 - 2^-41: a tie between 1 - 2^-40 and 1
  // Below 1 the step is only half as wide, so 1 - 2^-40 can be stored and no rounding takes place.
  EXPECT_EQ(D(Real48Subtract(R(1), R(ulp / 2))), 1 - ulp / 2);
  // Bits far below the rounding point still decide a near-tie: 1 + 2^-38 - (2^-40 + 2^-77) lies
  // just below the half between 1 + 2^-39 and 1 + 2^-38.
  EXPECT_EQ(D(Real48Subtract(R(1 + 2 * ulp), R(ulp / 2 + 0x1p-77))), 1 + ulp);
  EXPECT_EQ(D(Real48Add(R(1 + ulp), R(ulp / 2 + 0x1p-77))), 1 + 2 * ulp);
  // Multiplication: (1 + 2^-39)^2 = 1 + 2^-38 + 2^-78.
  EXPECT_EQ(D(Real48Multiply(R(1 + ulp), R(1 + ulp))), 1 + 2 * ulp);
  // (1 + 2^-20)^2 = 1 + 2^-19 + 2^-40: a tie, the even mantissa stays.
  EXPECT_EQ(D(Real48Multiply(R(1 + 0x1p-20), R(1 + 0x1p-20))), 1 + 0x1p-19);
  // Division: 1/3 is 0.0101... rounded to 40 bits; 2/3 likewise.
  EXPECT_EQ(D(Real48Divide(R(1), R(3))), D(R(1.0 / 3)));
  EXPECT_EQ(D(Real48Divide(R(2), R(3))), D(R(2.0 / 3)));
  EXPECT_EQ(D(Real48Divide(R(-10), R(7))), D(R(-10.0 / 7)));
}

// Sums of operands whose exponents lie close together, and products of 26-bit mantissas, are
// exact in a double: rounding that double to the format is the one right answer.
TEST(Real48Arithmetic, MatchesExactResultsRoundedOnce) {
  // The fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937_64 generator(12345);
  // Makes a random value of either sign whose mantissa is exactly mantissaBits wide, as the OR
  // sets its top bit. With a spread of 12 the exponent runs from -6 to 5, which gives magnitudes
  // from 2^-7 to just under 2^5.
  auto operand = [&](int mantissaBits, int exponentSpread) {
    uint64_t mantissa = (generator() >> (64 - mantissaBits)) | (uint64_t{1} << (mantissaBits - 1));
    int exponent = static_cast<int>(generator() % static_cast<uint64_t>(exponentSpread)) - exponentSpread / 2;
    double value = std::ldexp(static_cast<double>(mantissa), exponent - mantissaBits);
    return (generator() & 1) ? -value : value;
  };
  for (int i = 0; i < 20000; ++i) {
    // Exponents differ by at most 11, so a sum needs no more than 40 + 11 + 1 = 52 bits and a
    // double holds it exactly. A wider spread would break the comparison.
    double a = operand(40, 12), b = operand(40, 12);
    ASSERT_EQ(D(Real48Add(R(a), R(b))), D(R(a + b))) << a << " + " << b;
    ASSERT_EQ(D(Real48Subtract(R(a), R(b))), D(R(a - b))) << a << " - " << b;
    // Two 26-bit mantissas give a product of at most 52 bits, again exact in a double.
    double c = operand(26, 40), d = operand(26, 40);
    ASSERT_EQ(D(Real48Multiply(R(c), R(d))), D(R(c * d))) << c << " * " << d;
    // A quotient times its divisor comes back within half a unit of the last place.
    double q = D(Real48Divide(R(a), R(b)));
    ASSERT_NEAR(q, a / b, std::fabs(a / b) * 0x1p-40) << a << " / " << b;
  }
}

TEST(Real48Compare, OrdersValues) {
  // Includes close neighbours: 0 beside the smallest magnitude, and 1 beside the next value above
  // it. The loops take each pair in both orders and each value against itself.
  const double ordered[] = {-1e30, -2.5, -1, -0.5, 0, 0x1p-128, 0.5, 1, 1 + 0x1p-39, 2.5, 1e30};
  for (double a : ordered) {
    for (double b : ordered) {
      int expected = a < b ? -1 : (a > b ? 1 : 0);
      EXPECT_EQ(Real48Compare(R(a), R(b)), expected) << a << " vs " << b;
    }
  }
}

// Round takes halves away from zero (2.5 to 3, -2.5 to -3), not to even; Trunc drops the fraction
// towards zero. Both stop at the ends of int32_t: 2147483647.5 would round to 2^31 and stays at
// INT32_MAX.
TEST(Real48Integer, RoundAndTrunc) {
  struct Case {
    double value;
    int32_t rounded, truncated;
  };
  const Case cases[] = {
      {0, 0, 0},           {0.4, 0, 0},          {0.5, 1, 0},       {-0.5, -1, 0},
      {2.5, 3, 2},         {-2.5, -3, -2},       {22.5, 23, 22},    {112.5, 113, 112},
      {2.7, 3, 2},         {-2.7, -3, -2},       {2.4999, 2, 2},    {0x1p-100, 0, 0},
      {0x1p-41, 0, 0},     {0.75, 1, 0},         {99.99, 100, 99},  {2147483647.0, INT32_MAX, INT32_MAX},
      {2147483647.5, INT32_MAX, INT32_MAX},      {-2147483648.0, INT32_MIN, INT32_MIN},
      {1e20, INT32_MAX, INT32_MAX},              {-1e20, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real48Round(R(c.value)), c.rounded) << c.value;
    EXPECT_EQ(Real48Trunc(R(c.value)), c.truncated) << c.value;
  }
}

TEST(Real48Parse, Numbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"1", 1},       {"2.5", 2.5},  {"0.75", 0.75}, {"-3", -3},     {"0", 0},
      {"1e2", 100},   {"1E2", 100},  {"+4", 4},      {"2.5e-1", 0.25}, {"0.004", 0.004},
      {"1.", 1},      {".5", 0.5},   {"-0", 0},      {"007", 7},     {"1e+3", 1000},
      {"7.10", 7.1},  {"1e-40", 0},  {"0.000125", 0.000125},
  };
  for (const Case& c : cases) {
    // A start value that no case expects, so a parse that reports success without storing a result
    // is caught.
    Real48 value = R(99);
    ASSERT_TRUE(Real48Parse(c.text, value)) << c.text;
    // Comparing bytes also proves that -0, and 1e-40, which is below the smallest magnitude,
    // become the plain zero.
    EXPECT_EQ(BytesOf(value), BytesOf(R(c.value))) << c.text;
  }
}

TEST(Real48Parse, LongAndExtremeNumbersComeClose) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"123456789012345678901234", 1.23456789012345678901234e23},
      {"0.000000000000000000000000000001", 1e-30},
      {"1e38", 1e38},
      {"-1.7e38", -1.7e38},
      {"3e-39", 3e-39},
      {"3.14159265358979323846", 3.14159265358979323846},
  };
  for (const Case& c : cases) {
    Real48 value;
    ASSERT_TRUE(Real48Parse(c.text, value)) << c.text;
    // Looser than the exact match asked of short numbers: 2^-37 is eight times the largest
    // relative error of one rounding.
    EXPECT_NEAR(D(value), c.value, std::fabs(c.value) * 0x1p-37) << c.text;
  }
}

// The whole text must be a number: no spaces around it, at least one digit in the mantissa, and
// digits after an e. Too large is refused too: 1e39 lies above the largest value, about 1.7e38,
// where arithmetic would stay at that largest value.
TEST(Real48Parse, NotNumbers) {
  for (const char* text : {"abc", "", "1.2.3", "1x", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "--1",
                           "0x10", "1e39", "1e400"}) {
    Real48 value = R(5);
    EXPECT_FALSE(Real48Parse(text, value)) << text;
    EXPECT_EQ(D(value), 5.0) << text;  // left untouched
  }
}

TEST(Real48Parse, PeriodsFromParsedFactors) {
  // The delay factor times the period constants, rounded with halves away from zero.
  struct Case {
    const char* factor;
    int32_t sentry, shot, player;
  };
  // 0.75 * 30 = 22.5 gives 23 and 0.75 * 150 = 112.5 gives 113. With 0.004 the products 0.4 and
  // 0.12 become a period of 0, while 0.6 becomes 1.
  const Case cases[] = {
      {"1", 100, 30, 150}, {"2", 200, 60, 300}, {"0.5", 50, 15, 75},
      {"0.75", 75, 23, 113}, {"0.004", 0, 0, 1},
  };
  for (const Case& c : cases) {
    Real48 factor;
    ASSERT_TRUE(Real48Parse(c.factor, factor));
    EXPECT_EQ(Real48Round(Real48Multiply(factor, Real48FromInteger(100))), c.sentry) << c.factor;
    EXPECT_EQ(Real48Round(Real48Multiply(factor, Real48FromInteger(30))), c.shot) << c.factor;
    EXPECT_EQ(Real48Round(Real48Multiply(factor, Real48FromInteger(150))), c.player) << c.factor;
  }
}

}  // namespace
