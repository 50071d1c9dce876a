// The game program run headless on the virtual PC: its command line, the VGA refusal, the title
// screen, and whole games that end on the high-score screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/graphics/graphics.h"
#include "game/images/squ.h"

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

// Pixels of the high-score panel's screen that are out of place: the box from (20, 40) to
// (299, 179) holds only colour 0 and text, and the open board around it shows every cell as
// cell (1, 1) is shown.
int PanelMismatches(const Snap& snap) {
  int mismatches = 0;
  for (int y = 20; y < 190; ++y)
    for (int x = 10; x < 310; ++x) {
      const uint8_t colour = snap.At(x, y);
      if (x >= 20 && x < 300 && y >= 40 && y < 180) {
        mismatches += colour != 0 && (colour < 244 || colour > 249);
      } else {
        mismatches += colour != snap.At(10 + (x - 10) % 10, 20 + (y - 20) % 10);
      }
    }
  return mismatches;
}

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
  EXPECT_EQ(PanelMismatches(table), 0);
}

// Places 1 to 10 of the tests' own table; place 5 has the time a level without marked cells
// takes, 0.0 seconds.
const std::vector<ScorePlace> TestTable = {
    {"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2}, {"ZERO", 0, 1},
    {"EVE", 10, 1},    {"FRED", 20, 1}, {"GINA", 30, 1},  {"HANS", 40, 1}, {"IDA", 50, 1},
};

// A place as a row of the table shows it: the name, the time ending at column 20, the levels
// in five columns and the average time in nine, the gaps filled with dots.
std::string TableRowText(const ScorePlace& place) {
  char time[16], average[16];
  std::snprintf(time, sizeof time, "%.2f", place.seconds);
  std::snprintf(average, sizeof average, "%.2f", place.levels == 0 ? 0.0 : place.seconds / place.levels);
  auto dotted = [](const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, '.') + text;
  };
  return place.name + dotted(time, 20 - place.name.size()) + dotted(std::to_string(place.levels), 5) +
         dotted(average, 9);
}

// Every row of the table on the snap, drawn in the ROM font: place i at y = 60 + 10 i.
void ExpectTableRows(const Snap& snap, const std::vector<ScorePlace>& places) {
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(TextMismatches(snap, 25, 60 + 10 * static_cast<int>(i), TableRowText(places[i]), true), 0)
        << TableRowText(places[i]);
  }
}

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
  ExpectTableRows(entered, TestTableWith({"Hzo1234567", 0, 1}, 5));
  EXPECT_EQ(PanelMismatches(entered), 0);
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
  EXPECT_EQ(TextMismatches(congratulation, 40, 90, "       ALL the Levels  !!   ", true), 0);
  EXPECT_EQ(TextMismatches(congratulation, 40, 110, "  That is most impressive  ", true), 0);
  EXPECT_EQ(TextMismatches(congratulation, 40, 140, "        Well Done !!!!", true), 0);
  // The title picture, centred at the top: (319 - width) div 2, 1.
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  Sprite title;
  LoadPicture("ZanbRel", title, false);
  std::filesystem::current_path(previous);
  int pictureMismatches = 0;
  for (int y = 0; y < title.Height; ++y)
    for (int x = 0; x < title.Width; ++x) {
      const uint8_t colour = title.Pixels[y * title.Width + x];
      if (colour != TransparentColour) pictureMismatches += congratulation.At((319 - title.Width) / 2 + x, 1 + y) != colour;
    }
  EXPECT_EQ(pictureMismatches, 0);
  const Snap entered = ReadSnap(folder + "/entered.png");
  EXPECT_EQ(TextMismatches(entered, 25, 90, "................0.00....2.....0.00", true), 0);
  ExpectTableRows(entered, TestTableWith({"", 0, 2}, 3));
}

}  // namespace
