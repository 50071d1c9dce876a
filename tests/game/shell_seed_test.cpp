// The random generator is seeded from the DOS time of day.
#include <gtest/gtest.h>

#include "common/random.h"
#include "game/shell/shell.h"
#include "machine/hardware/clock.h"
#include "machine/dos/dos.h"
#include "tests/support/test_support.h"

TEST(ShellSeedTest, TheSeedHoldsTheTimeOfDay) {
  StartTestMachine();  // 12:00:00.00
  PassTime(83 * Seconds + 570 * Milliseconds);
  const DosTime now = DosGetTime();
  ASSERT_EQ(now.hours, 12);
  ASSERT_EQ(now.minutes, 1);
  ASSERT_EQ(now.seconds, 23);
  SeedRandomFromClock();
  // Low half hours * 256 + minutes, high half seconds * 256 + hundredths.
  EXPECT_EQ(RandSeed, static_cast<uint32_t>((23 * 256 + now.hundredths) << 16 | (12 * 256 + 1)));
  EXPECT_GE(now.hundredths, 50);
  EXPECT_LE(now.hundredths, 57);
}
