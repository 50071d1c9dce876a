// Keys at the end of a game: the key that leaves the congratulation screen is used up whole,
// and the keys typed before the name field opened are not the name.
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

}  // namespace
