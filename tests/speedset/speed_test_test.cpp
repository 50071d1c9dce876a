/*
 * Checks the path from clock ticks to command line: MeasuredSeconds turns ElapsedTicks into
 * seconds, DelayFactorFor divides 7.1 by them, and BatchFileText writes the factor with two
 * decimals.
 */
#include "speedset/speed_test.h"

#include <gtest/gtest.h>

#include "common/number_text.h"
#include "common/stopwatch.h"

namespace {

Real48 Tenths(int32_t tenths) {
  return Real48Divide(Real48FromInteger(tenths), Real48FromInteger(10));
}

TEST(SpeedTest, FactorIsReferenceTimeOverMeasuredTime) {
  const struct {
    int32_t tenths;
    // 7.1 / 3.5 = 2.028..., shown as 2.03.
    const char* factor;
  } cases[] = {{71, "1.00"}, {35, "2.03"}, {142, "0.50"}, {7, "10.14"}, {1, "71.00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TimeText(DelayFactorFor(Tenths(c.tenths))), c.factor) << c.tenths;
  }
}

TEST(SpeedTest, ATimeWithinTheClocksResolutionCountsAsOneTenth) {
  const struct {
    int32_t ticks;
    // At about 18.2 ticks a second, 5 ticks are 0.27 s, cut to 0.20 rather than rounded. Below one
    // tenth the result is raised to 0.10, so the factor never divides by zero.
    const char* seconds;
  } cases[] = {{0, "0.10"}, {1, "0.10"}, {2, "0.10"}, {5, "0.20"}, {130, "7.10"}, {1000, "54.90"}};
  for (const auto& c : cases) {
    ElapsedTicks = c.ticks;
    EXPECT_EQ(TimeText(MeasuredSeconds()), c.seconds) << c.ticks;
  }
  ElapsedTicks = 0;
  EXPECT_EQ(TimeText(DelayFactorFor(MeasuredSeconds())), "71.00");
}

TEST(SpeedTest, BatchFileStartsTheGameWithTheFactor) {
  EXPECT_EQ(BatchFileText(DelayFactorFor(Tenths(71))), "@Echo Off\r\nZanbrel.Exe 1.00\r\n");
  EXPECT_EQ(BatchFileText(DelayFactorFor(Tenths(7))), "@Echo Off\r\nZanbrel.Exe 10.14\r\n");
}

}  // namespace
