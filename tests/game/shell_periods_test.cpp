// The delay factor from the command line and the three pacing periods derived from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/shell.h"
#include "runtime/system.h"
#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Each expected period is a base of 100, 30 or 150 times the factor, rounded to a whole number. A
// result that is not above zero gives the base again, so -1 gives 100, and a result above 32767
// gives 32767, as 150 * 300 does.
struct PeriodCase {
  std::vector<std::string> arguments;
  int16_t sentry, shot, player;
};

TEST(ShellPeriodsTest, PeriodsFollowTheDelayFactor) {
  const PeriodCase cases[] = {
      {{}, 100, 30, 150},
      {{"1"}, 100, 30, 150},
      {{"2"}, 200, 60, 300},
      {{"0.5"}, 50, 15, 75},
      {{"0.75"}, 75, 23, 113},  // 22.5 and 112.5 rounded away from zero
      {{"0"}, 100, 30, 150},
      {{"-1"}, 100, 30, 150},
      {{"-0.75"}, 100, 30, 150},
      {{"0.004"}, 100, 30, 1},  // 0.4 and 0.12 fall back, 0.6 rounds to 1
      {{"300"}, 30000, 9000, 32767},
      {{"1e30"}, 32767, 32767, 32767},
      {{"2", "7"}, 200, 60, 300},  // the second parameter is ignored
  };
  StartTestMachine();
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
    SetArguments(c.arguments);
    ReadDelayOption();
    DerivePeriods();
    EXPECT_EQ(SentryPeriod, c.sentry);
    EXPECT_EQ(ShotPeriod, c.shot);
    EXPECT_EQ(PlayerPeriod, c.player);
  }
}

TEST(ShellPeriodsTest, NoParameterGivesTheFactorOne) {
  StartTestMachine();
  // The 3 moves the factor away from one first, so the second read must set it to 1.0 and not
  // merely leave it alone.
  SetArguments({"3"});
  ReadDelayOption();
  SetArguments({});
  ReadDelayOption();
  EXPECT_EQ(Real48ToDouble(DelayFactor), 1.0);
}

TEST(ShellPeriodsDeathTest, AParameterThatIsNoNumberEndsWithExitCodeOne) {
  // The text 1.5x shows that a valid number followed by anything else is refused too. The exit
  // ends only the death test's child process, so the loop goes on with the next text.
  for (const char* text : {"abc", "1.5x", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EXIT(
        {
          StartTestMachine();
          SetArguments({text});
          ReadDelayOption();
        },
        ::testing::ExitedWithCode(1), "");
  }
}

}  // namespace
