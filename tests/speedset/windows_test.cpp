/*
 * Checks the text windows on the emulated PC by reading back screen cells, the console window,
 * colours, cursor registers, free heap and machine time. The growth and size tests are plain
 * calculations that start no machine. The others use a fixture that starts the machine before
 * InitWindows, except the heap test, which starts a small machine of its own. Windows close in the
 * reverse order of opening, and each close must uncover the state from before its window.
 */
#include "speedset/windows/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/hardware/clock.h"
#include "machine/cpu.h"
#include "machine/hardware/pit.h"
#include "machine/hardware/vga.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "tests/speedset/screen_cells.h"
#include "tests/support/test_support.h"

namespace {

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestMachine();
    InitWindows();
    WindowSoundOn = 0;  // the sweeps only cost time here
  }
};

struct GrowthCase {
  WindowBox window;
  std::vector<WindowBox> steps;
};

bool SameBox(const WindowBox& a, const WindowBox& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// The first box reaches three cells each way from the centre, cut to the window's edges. For {5,
// 3, 15, 22} the centre is column 10, row 12 (25 / 2 rounded down), which gives columns 7 to 13
// and rows 9 to 15. Later boxes move each side out by one until it meets its edge. The list stops
// one step before the complete window, which appears only when the first box already fills it.
TEST(ExplodeGrowthTest, GrowsOutOfTheCentreOneCellASideAStep) {
  const GrowthCase cases[] = {
      // The Data window: tall and narrow, its sides stop one after another.
      {{5, 3, 15, 22},
       {{7, 9, 13, 15}, {6, 8, 14, 16}, {5, 7, 15, 17}, {5, 6, 15, 18}, {5, 5, 15, 19},
        {5, 4, 15, 20}, {5, 3, 15, 21}}},
      // A window of at most 7 x 7 cells draws its untitled full frame once.
      {{10, 10, 16, 16}, {{10, 10, 16, 16}}},
      {{10, 10, 17, 17}, {{10, 10, 16, 16}}},
      // Two rows high: top and bottom start on the window's edges.
      {{20, 5, 30, 6}, {{22, 5, 28, 6}, {21, 5, 29, 6}}},
  };
  for (const GrowthCase& c : cases) {
    WindowBox steps[ExplodeStepLimit];
    const int count = ExplodeGrowth(c.window.x1, c.window.y1, c.window.x2, c.window.y2, steps);
    // The counts must agree before the loop indexes both lists. Coordinates are bytes, so int()
    // keeps them from printing as characters.
    ASSERT_EQ(count, static_cast<int>(c.steps.size())) << int(c.window.x1) << "," << int(c.window.y1);
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(SameBox(steps[i], c.steps[i])) << "step " << i << ": " << int(steps[i].x1) << ","
                                                 << int(steps[i].y1) << "-" << int(steps[i].x2)
                                                 << "," << int(steps[i].y2);
    }
  }
}

TEST(ExplodeGrowthTest, WideWindowWidensByAColumnEachSide) {
  WindowBox steps[ExplodeStepLimit];
  const int count = ExplodeGrowth(5, 8, 75, 12, steps);
  ASSERT_EQ(count, 32);
  for (int i = 0; i < count; ++i) {
    // The centre column 40 gives 37 to 43 at step 0; step 31 gives 6 to 74, one column inside each
    // edge.
    EXPECT_TRUE(SameBox(steps[i], {static_cast<uint8_t>(37 - i), 8, static_cast<uint8_t>(43 + i), 12}))
        << "step " << i;
  }
}

// Both edges belong to a region and a cell takes two bytes, so a single cell gives 2. MakeColour
// keeps the foreground in the low byte and the background in the high byte.
TEST(WindowsPureTest, RegionSizeAndColourWord) {
  EXPECT_EQ(RegionSize(5, 3, 15, 22), 11 * 20 * 2);
  EXPECT_EQ(RegionSize(1, 1, 80, 25), 4000);
  EXPECT_EQ(RegionSize(7, 7, 7, 7), 2);
  EXPECT_EQ(MakeColour(15, 1), 0x010F);
  EXPECT_EQ(MakeColour(3, 0), 0x0003);
}

TEST_F(WindowsTest, StartUpFindsColourTextAndFillsTheFrameStyles) {
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_EQ(ScreenColumns, 80);
  EXPECT_EQ(WindowCount, 0);
  const char* expected[] = {"", "\xDA\xBF\xC0\xD9\xC4\xB3\xB4\xC3", "\xC9\xBB\xC8\xBC\xCD\xBA  ",
                            "\xD5\xB8\xD4\xBE\xCD\xB3\xB5\xC6", "\xD6\xB7\xD3\xBD\xC4\xBA\xB6\xC7"};
  for (int style = 1; style <= 4; ++style) {
    EXPECT_EQ(std::string(FrameStyles[style].characters, 8), expected[style]) << style;
  }
}

TEST_F(WindowsTest, FrameWithTitleCentredBetweenBrackets) {
  TextAttr = 0x03;
  DrawWindowFrame(5, 3, 15, 22, 1, MakeColour(15, 1), " Data ");
  // Nine columns lie between the corners. Brackets and title take eight of them, and the odd one
  // is left over on the right.
  EXPECT_EQ(ScreenText(5, 15, 3), "\xDA\xB4 Data \xC3\xC4\xBF");  // title in 6 to 13
  EXPECT_EQ(ScreenText(5, 15, 4), "\xB3         \xB3");
  EXPECT_EQ(ScreenText(5, 15, 22), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  for (int row = 3; row <= 22; ++row) {
    for (int column = 5; column <= 15; ++column) EXPECT_EQ(CellAttribute(column, row), 0x1F);
  }
  EXPECT_EQ(CurrentConsoleWindow(), (ConsoleWindowBox{6, 4, 14, 21}));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(TextAttr, 0x03);  // the caller's colours come back
}

TEST_F(WindowsTest, TitlesAreCutAndStylesOutOfRangeDrawAsStyleOne) {
  DrawWindowFrame(5, 3, 15, 22, 9, MakeColour(15, 1), " Information ");
  // The nine inner columns less two for the brackets leave room for seven of the title's 13
  // characters.
  EXPECT_EQ(ScreenText(5, 15, 3), "\xDA\xB4 Inform\xC3\xBF");
  DrawWindowFrame(5, 8, 75, 12, 2, MakeColour(15, 1), " Information ");
  EXPECT_EQ(ScreenText(32, 48, 8), "\xCD  Information  \xCD");
  EXPECT_EQ(CellCharacter(5, 8), 0xC9);
  EXPECT_EQ(CellCharacter(75, 12), 0xBC);
}

TEST_F(WindowsTest, ClosingPutsBackEveryCellAndTheConsoleWindow) {
  FillScreenWithPattern();
  // 80 x 25 cells of two bytes are 4000 bytes; comparing them raw covers the attributes as well as
  // the characters.
  std::vector<uint8_t> before(Memory + LinearAddress({TextSegment, 0}),
                              Memory + LinearAddress({TextSegment, 0}) + 4000);
  Window(3, 4, 60, 20);
  const uint32_t freeBefore = MemAvail();
  ExplodeWindow(5, 8, 75, 12, 1, MakeColour(15, 1), " Information ");
  OpenWindow(25, 15, 51, 18, 3, MakeColour(15, 1), " Start Speed Check ? ");
  ExplodeWindow(5, 3, 15, 22, 4, MakeColour(14, 2), " Data ");
  ConsoleWrite("written inside and scrolled through the window ");
  EXPECT_EQ(WindowCount, 3);
  CloseWindow();
  EXPECT_EQ(CurrentConsoleWindow(), (ConsoleWindowBox{26, 16, 50, 17}));  // the one below
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(WindowCount, 0);
  std::vector<uint8_t> after(Memory + LinearAddress({TextSegment, 0}),
                             Memory + LinearAddress({TextSegment, 0}) + 4000);
  EXPECT_EQ(after, before);
  EXPECT_EQ(MemAvail(), freeBefore);
  EXPECT_EQ(CurrentConsoleWindow(), (ConsoleWindowBox{3, 4, 60, 20}));
}

TEST_F(WindowsTest, SnowSafeCopyMovesTheSameCells) {
  FillScreenWithPattern();
  CheckSnow = true;
  uint8_t buffer[11 * 5 * 2];
  ASSERT_EQ(RegionSize(10, 5, 20, 9), sizeof buffer);
  const VirtualTime start = MachineTime();
  MoveRegion(0, 10, 5, 20, 9, buffer);
  EXPECT_GT(MachineTime(), start);  // it waits for the display
  for (int row = 5; row <= 9; ++row) {
    for (int column = 10; column <= 20; ++column) {
      // Cells lie row by row, the character before its attribute: column 12 of row 6 starts at ((6
      // - 5) * 11 + 2) * 2 = 26.
      const int at = ((row - 5) * 11 + (column - 10)) * 2;
      EXPECT_EQ(buffer[at], CellCharacter(column, row));
      EXPECT_EQ(buffer[at + 1], CellAttribute(column, row));
    }
  }
  std::memset(buffer, 0x11, sizeof buffer);
  MoveRegion(1, 10, 5, 20, 9, buffer);
  EXPECT_EQ(ScreenText(10, 20, 7), std::string(11, '\x11'));
  // The cell just left of the region must keep its pattern: 6 * 80 + 8 = 488, and 488 % 26 = 20
  // gives 'U'.
  EXPECT_EQ(CellCharacter(9, 7), 'A' + (6 * 80 + 8) % 26);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(WindowsTest, ColoursFollowTheDisplay) {
  NormalColours();
  EXPECT_EQ(TextAttr, 0x1F);
  HighlightColours();
  // The attribute has room for three background bits, so 13 & 7 = 5 beside foreground 15 makes
  // 0x5F.
  EXPECT_EQ(TextAttr, 0x5F);  // background 13 shows as magenta
  VideoSegment = 0xB000;
  NormalColours();
  EXPECT_EQ(TextAttr, 0x1F);
  HighlightColours();
  EXPECT_EQ(TextAttr, 0x70);  // black on light grey
}

TEST_F(WindowsTest, CursorHidesByBitFiveAndShowsAsLinesSixToSeven) {
  Vga.cursorStart = 11;
  Vga.cursorEnd = 12;
  HideCursor();
  EXPECT_EQ(Vga.cursorStart, 11 | 0x20);
  EXPECT_EQ(Vga.cursorEnd, 12);
  ShowCursor();
  // ShowCursor sets fixed lines; it does not bring back the 11 and 12 from before hiding.
  EXPECT_EQ(Vga.cursorStart, 6);
  EXPECT_EQ(Vga.cursorEnd, 7);
}

TEST_F(WindowsTest, WindowSweepsLastTwentyOneTonesOfFiveMilliseconds) {
  WindowSoundOn = 1;
  const VirtualTime start = MachineTime();
  WindowSound(true);
  EXPECT_GE(MachineTime() - start, 105 * Milliseconds);
  EXPECT_LT(MachineTime() - start, 106 * Milliseconds) << "21 tones of 5 ms, and the calls' own little time";
  EXPECT_FALSE(SpeakerOn());
  WindowSoundOn = 0;
  const VirtualTime quiet = MachineTime();
  WindowSound(false);
  EXPECT_LT(MachineTime() - quiet, Milliseconds);
}

// Saving 79 x 24 cells takes 3792 bytes, more than this heap of 1024. EXPECT_EXIT runs the block
// in a child process, so the exit does not end the test run.
TEST(WindowErrorTest, NoRoomForAScreenSaveEndsWithExitCodeOne) {
  EXPECT_EXIT(
      {
        StartTestMachine(1024);
        InitWindows();
        WindowSoundOn = 0;
        OpenWindow(1, 1, 79, 24, 1, MakeColour(15, 1), "");
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
