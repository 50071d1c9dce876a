/*
 * Sets the global ElapsedTicks by hand and checks the seconds that ElapsedSeconds derives from it,
 * with no clock running. The result is cut to whole tenths before any text is made, so TimeText's
 * own rounding cannot raise it.
 */
#include <gtest/gtest.h>

#include "common/number_text.h"
#include "common/stopwatch.h"

namespace {

std::string SecondsFor(int32_t ticks) {
  ElapsedTicks = ticks;
  return TimeText(ElapsedSeconds());
}

// 100 ticks of about 54.9 ms last 5.49 s and must give 5.40, not 5.50.
TEST(ElapsedSeconds, WholeTenthsNeverRoundedUp) {
  struct Case {
    int32_t ticks;
    const char* seconds;
  };
  const Case cases[] = {
      {0, "0.00"},   {1, "0.00"},   {2, "0.10"},   {5, "0.20"},       {18, "0.90"},
      {19, "1.00"},  {182, "9.90"}, {1000, "54.90"}, {100, "5.40"},  {200, "10.90"},
      {65536, "3599.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsFor(c.ticks), c.seconds) << c.ticks;
}

TEST(ElapsedSeconds, IsTheTenthsDividedByTen) {
  ElapsedTicks = 19;
  Real48 seconds = ElapsedSeconds();
  const uint8_t one[6] = {0x81, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seconds.bytes[i], one[i]);
  EXPECT_EQ(ElapsedTicks, 19);  // changes nothing
  ElapsedTicks = 1000;
  EXPECT_EQ(Real48Compare(ElapsedSeconds(),
                          Real48Divide(Real48FromInteger(549), Real48FromInteger(10))), 0);
}

// Two lives of 100 ticks add 5.4 twice, while one life of 200 ticks gives 10.9: the lost
// hundredths are not carried over.
TEST(LevelTime, EachLifeIsTruncatedByItself) {
  LevelTime = Real48{};
  for (int life = 0; life < 2; ++life) {
    ElapsedTicks = 100;
    LevelTime = Real48Add(LevelTime, ElapsedSeconds());
  }
  EXPECT_EQ(TimeText(LevelTime), "10.80");
  LevelTime = Real48{};
  ElapsedTicks = 200;
  LevelTime = Real48Add(LevelTime, ElapsedSeconds());
  EXPECT_EQ(TimeText(LevelTime), "10.90");
  // A life within its first tick adds nothing.
  ElapsedTicks = 1;
  LevelTime = Real48Add(LevelTime, ElapsedSeconds());
  EXPECT_EQ(TimeText(LevelTime), "10.90");
}

}  // namespace
