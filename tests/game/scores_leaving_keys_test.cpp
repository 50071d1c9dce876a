// Keys at the end of a level and of a game: the key that leaves the congratulation screen is
// used up whole, the keys typed before the name field opened are not the name, and a key held
// into the level-complete, congratulation or table screen does not leave it with the repeats it
// typed before the screen waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

const std::map<std::string, std::string> FixedClock = {{"PC_CLOCK", "14:03:22.51"}};

// Two levels: the first has nothing to clear, the second `secondCell` in every cell.
TempFolder MakeTwoLevelFolder(uint8_t secondCell, const std::vector<ScorePlace>& table) {
  TempFolder temp = MakeGameFolderWithoutLevels();
  WriteLevel(temp.path, 1, 1);
  WriteLevel(temp.path, 2, secondCell);
  WriteFileBytes(temp.path + "/Zanbrel.Hig", ScoreFileBytes(table));
  return temp;
}

// An arrow key (0, then its scan code) leaves the congratulation screen: its second half must
// not leave the table that follows at once. The result of two levels does not enter this table,
// so the table waits for a key of its own.
TEST(ScoresLeavingKeysTest, AnArrowLeavingTheCongratulationIsUsedUpWhole) {
  StartTestMachine();  // the ROM font for reading the snap
  const std::vector<ScorePlace> table(10, ScorePlace{"CAROL", 90, 3});
  const TempFolder temp = MakeTwoLevelFolder(0, table);  // all blocked: nothing to clear
  const std::string script =
      "idle\n"
      "press Enter\n"
      "idle\n"  // level 1 completed
      "press Space\n"
      "idle\n"  // level 2 completed
      "press Space\n"
      "idle\n"  // the congratulation
      "press Right\n"
      "idle\n"  // the table, waiting
      "snap table\n"
      "press Space\n"
      "idle\n"
      "press Escape\n";
  const ProgramRun run = RunHeadless("Zanbrel", temp.path, script, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(TextMismatches(ReadSnap(temp.path + "/table.png"), 25, 60, "CAROL..........90.00....3....30.00", true), 0)
      << "the table is shown until a key of its own";
  EXPECT_EQ(ScoreFilePlaces(ReadFileBytes(temp.path + "/Zanbrel.Hig")), table);
}

// The player still holds Left as the game ends (here with Escape) and lets go while the table
// fades in: the key's repeats came before the field opened, and the name is only what is typed
// into it.
TEST(ScoresLeavingKeysTest, AHeldArrowsRepeatsBeforeTheNameFieldAreNotTheName) {
  const TempFolder temp = MakeTwoLevelFolder(2, std::vector<ScorePlace>(10, ScorePlace{"DAVE", 400, 1}));
  const std::string script =
      "idle\n"
      "press Enter\n"
      "idle\n"  // level 1 completed
      "press Space\n"
      "wait 2000ms\n"
      "down Left\n"
      "wait 1000ms\n"
      "down Escape\n"
      "wait 100ms\n"
      "up Escape\n"
      "wait 1400ms\n"  // the play screen has faded out, the table fades in
      "up Left\n"
      "idle\n"  // the name field
      "type Ann\n"
      "press Enter\n"
      "idle\n"
      "press Space\n"
      "idle\n"
      "press Escape\n";
  const ProgramRun run = RunHeadless("Zanbrel", temp.path, script, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::vector<ScorePlace> places = ScoreFilePlaces(ReadFileBytes(temp.path + "/Zanbrel.Hig"));
  ASSERT_EQ(places.size(), 10u);
  EXPECT_EQ(places[0].name, "Ann");
  EXPECT_EQ(places[0].levels, 1);
}

// A key held as the screen before ended and let go while the next screen fades in: the key's
// repeats are waiting when the screen begins to wait, and must not answer it. Two seconds on,
// the screen is still there, faded in; a key pressed then leaves it, and the game goes on to
// its end.
struct HeldKeyCase {
  const char* what;
  int levels;        // 1: the only level has nothing to clear; 2: the second is full of marks
  const char* held;  // the script from the title to the key's release
  int x, y;          // a line of the screen, drawn on black
  const char* line;
  const char* after;  // the script from the snap to the end
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) { *out << c.what; }

const HeldKeyCase HeldKeyCases[] = {
    {"level complete, Right held through the end of level 1", 2,
     "press Enter\ndown Right\nwait 3300ms\nup Right\n",  // let go during the screen's fade-in
     90, 70, "     Level 0001",
     "press Space\nwait 1500ms\npress Escape\nidle\npress Escape\nidle\npress Escape\n"},
    {"congratulation, Space held from the level-complete screen", 1,
     "press Enter\nidle\ndown Space\nwait 1200ms\nup Space\n",
     40, 60, " Oh WOW... you have completed",
     "press Space\nidle\npress Escape\nidle\npress Escape\n"},
    {"table, Space held from the congratulation", 1,
     "press Enter\nidle\npress Space\nidle\ndown Space\nwait 1200ms\nup Space\n",
     25, 60, "CAROL..........90.00....3....30.00",
     "press Escape\nidle\npress Escape\n"},
};

class ScoresHeldKeyTest : public ::testing::TestWithParam<HeldKeyCase> {};

TEST_P(ScoresHeldKeyTest, RepeatsBeforeTheScreenWaitsDoNotLeaveIt) {
  const HeldKeyCase& c = GetParam();
  StartTestMachine();  // the ROM font for reading the snap
  const std::vector<ScorePlace> table(10, ScorePlace{"CAROL", 90, 3});  // one or two levels do not enter
  const TempFolder temp = c.levels == 2 ? MakeTwoLevelFolder(2, table) : MakeGameFolderWithoutLevels();
  if (c.levels == 1) {
    WriteLevel(temp.path, 1, 1);
    WriteFileBytes(temp.path + "/Zanbrel.Hig", ScoreFileBytes(table));
  }
  const std::string script = std::string("idle\n") + c.held + "wait 2000ms\nsnap screen\n" + c.after;
  const ProgramRun run = RunHeadless("Zanbrel", temp.path, script, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0) << "keys pressed once the screens wait leave them\n" << run.output;
  EXPECT_EQ(TextMismatches(ReadSnap(temp.path + "/screen.png"), c.x, c.y, c.line, true), 0)
      << "two seconds after the key was let go, the screen still waits";
  EXPECT_EQ(ScoreFilePlaces(ReadFileBytes(temp.path + "/Zanbrel.Hig")), table);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScoresHeldKeyTest, ::testing::ValuesIn(HeldKeyCases),
                         [](const ::testing::TestParamInfo<HeldKeyCase>& info) { return TestNameOf(info.param.what); });

}  // namespace
