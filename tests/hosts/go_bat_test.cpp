#include <gtest/gtest.h>

#include "hosts/common/go_bat.h"

// What DOS runs of a batch file, line by line: each line whose command is the game runs it with
// the words of the rest of its line, split at blanks as a DOS program's command line is; the
// game itself takes the first word as its factor and ignores the others.
TEST(GoBat, EachLineThatRunsTheGameGivesTheWordsOfItsCommandLine) {
  const struct {
    const char* text;
    std::vector<GoBatRun> runs;
  } cases[] = {
      // As the speed utility writes it.
      {"@Echo Off\r\nZanbrel.Exe 1.01\r\n", {{"1.01"}}},
      // Blanks before, between and after the words count for nothing.
      {"@Echo Off\r\nZanbrel.Exe 1.50 \r\n", {{"1.50"}}},
      {"@Echo Off\r\nZanbrel.Exe  1.50\r\n", {{"1.50"}}},
      {"Zanbrel.Exe\t1.50\t\n", {{"1.50"}}},
      {"   Zanbrel.Exe 0.96", {{"0.96"}}},
      // Every word goes on; the game looks at the first alone.
      {"Zanbrel.Exe 1.50 extra\r\n", {{"1.50", "extra"}}},
      // A word that is no factor of the form the utility writes still goes on: the game takes
      // ".75" and answers "abc" with its own delay error.
      {"Zanbrel.Exe .75\r\n", {{".75"}}},
      {"Zanbrel.Exe abc\r\n", {{"abc"}}},
      // The name in any case, with or without its extension, echoed or not.
      {"zanbrel.exe 2.50\n", {{"2.50"}}},
      {"ZANBREL 3\n", {{"3"}}},
      {"@Zanbrel.Exe 1.20\n", {{"1.20"}}},
      // The game alone runs it with no factor; a line of blanks after the name is the same.
      {"Zanbrel.Exe\r\n", {{}}},
      {"@Echo Off\r\nZanbrel.Exe  \r\n", {{}}},
      // The lines run in order: a bad factor ends that run, the next line runs the game again.
      {"Zanbrel.Exe x\r\nZanbrel.Exe 2\r\n", {{"x"}, {"2"}}},
      // Other commands, and names the game's only begins, run no game.
      {"@Echo Off\r\n", {}},
      {"echo Zanbrel.Exe 1.00\r\nrem Zanbrel.Exe 2\r\n", {}},
      {"Zanbrel.Exe1.50\r\nZanbrelX.Exe 1\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(GoBatGameRuns(c.text), c.runs) << c.text;
}

TEST(GoBat, TheFactorIsTheFirstWordOfTheFirstRun) {
  EXPECT_EQ(GoBatGameFactor("@Echo Off\r\nZanbrel.Exe 1.37 x\r\nZanbrel.Exe 2\r\n"), "1.37");
  EXPECT_EQ(GoBatGameFactor("@Echo Off\r\nZanbrel.Exe\r\nZanbrel.Exe 2\r\n"), "");
  EXPECT_EQ(GoBatGameFactor("@Echo Off\r\n"), "");
}

// The launcher script splits the answer at NULs: a run's words, then an empty word.
TEST(GoBat, TheRunsTextEndsEachWordInANulAndEachRunInAnEmptyWord) {
  using namespace std::string_literals;
  EXPECT_EQ(GoBatRunsText({{"1.50", "extra"}, {}, {"2"}}), "1.50\0extra\0\0\0002\0\0"s);
  EXPECT_EQ(GoBatRunsText({}), "");
}
