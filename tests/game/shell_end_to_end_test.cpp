// The game program run headless on the virtual PC: its command line, the VGA refusal, the title
// screen, and whole games that end on the high-score screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

const std::map<std::string, std::string> FixedClock = {{"PC_CLOCK", "14:03:22.51"}};

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

const char* const Credits =
    "ZANBREL - written by Tobias Hallerin\n"
    "(c) 1994 Morvanth Software\n";

TEST(ShellEndToEndTest, ABadDelayOptionWritesTheUsage) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  const ProgramRun run = RunHeadless("Zanbrel", folder, "", {"abc"}, FixedClock);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(WithoutCarriageReturns(run.output), "Error with delay option\nZANBREL [DELAY]\n");
}

TEST(ShellEndToEndTest, WithoutVgaOnlyTheRefusalIsWritten) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"abc"}}) {
    const ProgramRun run = RunHeadless("Zanbrel", folder, "", arguments,
                                       {{"PC_VIDEO", "ega"}, {"PC_CLOCK", "14:03:22.51"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(WithoutCarriageReturns(run.output), "Sorry, Need a VGA card to run ZANBREL\n");
  }
}

TEST(ShellEndToEndTest, EscapeOnTheTitleEndsWithTheCredits) {
  StartTestMachine();  // for the ROM font
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  const std::string script =
      "idle\n"
      "snap title\n"
      "type a1\n"  // letters, digits, Space and the arrow keys change nothing
      "press Space\n"
      "press Up\n"
      "idle\n"
      "press Escape\n";
  const ProgramRun run = RunHeadless("Zanbrel", folder, script, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutCarriageReturns(run.output), Credits);
  const Snap title = ReadSnap(folder + "/title.png");
  ASSERT_EQ(title.width, 320);
  EXPECT_EQ(TextMismatches(title, 55, 10, "MORVANTH SOFTWARE presents", false), 0);
  EXPECT_EQ(TextMismatches(title, 0, 192, "< ESC", false), 0);
  EXPECT_EQ(TextMismatches(title, 263, 192, "ENTER >", false), 0);
}

TEST(ShellEndToEndTest, EscapeInTheFirstLifeShowsTheTableAndLeavesTheFile) {
  StartTestMachine();
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  const std::string before = ReadFileBytes(folder + "/Zanbrel.Hig");
  ASSERT_EQ(before.size(), 190u);
  const std::string script =
      "idle\n"
      "press Enter\n"
      "wait 2500ms\n"
      "snap level1\n"
      "down Escape\n"
      "wait 300ms\n"
      "up Escape\n"
      "idle\n"
      "snap table\n"
      "press Space\n"
      "idle\n"
      "press Escape\n";
  const ProgramRun run = RunHeadless("Zanbrel", folder, script, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutCarriageReturns(run.output), Credits);
  EXPECT_EQ(ReadFileBytes(folder + "/Zanbrel.Hig"), before);
  EXPECT_EQ(TextMismatches(ReadSnap(folder + "/level1.png"), 10, 5, "LeVeL 0001", true), 0);
  const Snap table = ReadSnap(folder + "/table.png");
  EXPECT_EQ(TextMismatches(table, 120, 10, "HIGH SCORES", false), 0);
  EXPECT_EQ(TextMismatches(table, 25, 45, "Name            Time Level    Avg.", true), 0);
}

// Places 1 to 10 of the tests' own table; place 5 has the time a level without marked cells
// takes, 0.0 seconds.
const std::vector<ScorePlace> TestTable = {
    {"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2}, {"ZERO", 0, 1},
    {"EVE", 10, 1},    {"FRED", 20, 1}, {"GINA", 30, 1},  {"HANS", 40, 1}, {"IDA", 50, 1},
};

// The new table shown after the name entry, then back on the title, where Escape ends.
const char* const AfterTheNameScript =
    "idle\n"
    "snap entered\n"
    "press Space\n"
    "idle\n"
    "press Escape\n";

// The test table with a new place at `index` and the old place 10 dropped.
std::vector<ScorePlace> TestTableWith(const ScorePlace& place, int index) {
  std::vector<ScorePlace> table = TestTable;
  table.insert(table.begin() + index, place);
  table.pop_back();
  return table;
}

TEST(ShellEndToEndTest, ACompletedLevelEntersTheTableByName) {
  StartTestMachine();
  const TempFolder temp = MakeGameFolderWithoutLevels();
  const std::string& folder = temp.path;
  WriteLevel(folder, 1, 1);  // nothing to clear: completed after one pass
  WriteLevel(folder, 2, 2);  // everything to clear
  WriteFileBytes(folder + "/Zanbrel.Hig", ScoreFileBytes(TestTable));
  const std::string script =
      "idle\n"
      "press Enter\n"
      "idle\n"  // level 1 completed
      "snap complete\n"
      "press Space\n"
      "wait 2500ms\n"
      "snap level2\n"
      "down Escape\n"
      "wait 300ms\n"
      "up Escape\n"
      "idle\n"  // the name field
      "snap name\n"
      "press Backspace\n"
      "press -\n"
      "press Tab\n"
      "press Escape\n"
      "press Up\n"  // 0 is ignored, then H
      "type zoe\n"
      "press Backspace\n"
      "type 1234567\n";  // the tenth character ends the entry
  const ProgramRun run =
      RunHeadless("Zanbrel", folder, script + AfterTheNameScript, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ScoreFilePlaces(ReadFileBytes(folder + "/Zanbrel.Hig")),
            TestTableWith({"Hzo1234567", 0, 1}, 5));  // below ZERO, equal to it
  EXPECT_EQ(TextMismatches(ReadSnap(folder + "/level2.png"), 10, 5, "LeVeL 0002", true), 0);
  EXPECT_EQ(TextMismatches(ReadSnap(folder + "/name.png"), 90, 165, "Name:", true), 0);
  const Snap entered = ReadSnap(folder + "/entered.png");
  EXPECT_EQ(TextMismatches(entered, 25, 110, "Hzo1234567......0.00....1.....0.00", true), 0);
  EXPECT_EQ(TextMismatches(entered, 25, 150, "HANS...........40.00....1....40.00", true), 0);
}

TEST(ShellEndToEndTest, CompletingTheLastLevelShowsTheCongratulationFirst) {
  StartTestMachine();
  const TempFolder temp = MakeGameFolderWithoutLevels();
  const std::string& folder = temp.path;
  WriteLevel(folder, 1, 1);  // nothing to clear
  WriteLevel(folder, 2, 0);  // all blocked: no place for a bonus cell, nothing to clear
  WriteFileBytes(folder + "/Zanbrel.Hig", ScoreFileBytes(TestTable));
  const std::string script =
      "idle\n"
      "press Enter\n"
      "idle\n"  // level 1 completed
      "press Space\n"
      "idle\n"  // level 2 completed
      "snap complete2\n"
      "press Space\n"
      "idle\n"
      "snap congratulation\n"
      "press Space\n"
      "idle\n"          // the name field
      "press Enter\n";  // an empty name
  const ProgramRun run =
      RunHeadless("Zanbrel", folder, script + AfterTheNameScript, {}, FixedClock);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ScoreFilePlaces(ReadFileBytes(folder + "/Zanbrel.Hig")), TestTableWith({"", 0, 2}, 3));
  const Snap congratulation = ReadSnap(folder + "/congratulation.png");
  EXPECT_EQ(TextMismatches(congratulation, 40, 60, " Oh WOW... you have completed", false), 0);
  EXPECT_EQ(TextMismatches(congratulation, 40, 140, "        Well Done !!!!", true), 0);
  EXPECT_EQ(TextMismatches(ReadSnap(folder + "/entered.png"), 25, 90,
                           "................0.00....2.....0.00", true),
            0);
}

}  // namespace
