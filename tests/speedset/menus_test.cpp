/*
 * Checks the menus, the yes/no box and the screen's top and bottom lines by driving them with keys
 * and reading text memory afterwards. The keys are queued as timed events before the blocking
 * call, which then meets them as machine time passes. RunMenu leaves its window open for the test
 * to inspect and close, while YesNoBox takes its own away. The fixture starts the machine before
 * it sets up the windows, and WindowCount shows whether a window is still open.
 */
#include "speedset/windows/menus.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/key_names.h"
#include "machine/hardware/clock.h"
#include "machine/bios/bios.h"
#include "machine/hardware/keyboard.h"
#include "machine/hardware/vga.h"
#include "runtime/console.h"
#include "speedset/windows/windows.h"
#include "tests/speedset/screen_cells.h"
#include "tests/support/test_support.h"

namespace {

// Items are stored from index 0 but selected counts from 1, so 3 means the third item. The height
// is not set here; the tests read it after RunMenu.
MenuRecord MakeMenu(uint8_t x, uint8_t y, uint8_t width, const std::vector<std::string>& items,
                    const std::string& title, uint8_t selected) {
  MenuRecord menu;
  menu.x = x;
  menu.y = y;
  menu.width = width;
  menu.count = static_cast<uint8_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) menu.items[i] = items[i];
  menu.title = title;
  menu.selected = selected;
  return menu;
}

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestMachine();
    InitWindows();
    WindowSoundOn = 0;
  }
  // Presses the keys one after another, 100 ms apart, from now on.
  static void QueueKeys(const std::vector<const char*>& names) {
    // The first key goes down 10 ms from now, so no event lies in the past. For Down, Down, Enter
    // the presses come at 10, 110 and 210 ms, with a release 50 ms after each.
    VirtualTime at = MachineTime() + 10 * Milliseconds;
    for (const char* name : names) {
      const uint16_t key = KeyByName(name);
      // A zero means the name is unknown. The assertion leaves just this function, so the calling
      // test still goes on.
      ASSERT_NE(key, 0) << name;
      QueueKeyEvent(at, key, true);
      QueueKeyEvent(at + 50 * Milliseconds, key, false);
      at += 100 * Milliseconds;
    }
  }
};

TEST_F(MenusTest, FillScreenLeavesTheLastCellBlank) {
  TextColor(3);
  TextBackground(0);
  FillScreen("\xB2");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool last = row == 25 && column == 80;
      ASSERT_EQ(CellCharacter(column, row), last ? ' ' : 0xB2) << column << "," << row;
      ASSERT_EQ(CellAttribute(column, row), 0x03);
    }
  }
}

TEST_F(MenusTest, ScreenLinesCutAt79AndLeaveTheConsoleAsItWas) {
  FillScreenWithPattern();
  Window(10, 5, 40, 15);
  GotoXY(4, 3);
  TextAttr = 0x4E;
  // 100 characters in all, so the cut at 79 falls inside the run of x.
  const std::string longMessage = "\xFE " + std::string(98, 'x');
  BottomLine(longMessage);
  TopLine("\xFE Title");
  EXPECT_EQ(ScreenText(1, 79, 25), longMessage.substr(0, 79));
  EXPECT_EQ(CellCharacter(80, 25), ' ');
  EXPECT_EQ(ScreenText(1, 8, 1), "\xFE Title ");
  EXPECT_EQ(ScreenText(9, 80, 1), std::string(72, ' '));
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(CellAttribute(column, 1), 0x1F);
    EXPECT_EQ(CellAttribute(column, 25), 0x1F);
  }
  // The cell has index 1840, and 1840 % 26 = 20, so the pattern put a U here. It is still there
  // only if writing row 25 did not move the screen.
  EXPECT_EQ(CellCharacter(1, 24), 'A' + (23 * 80) % 26);  // no scroll
  // Both lines are written across the whole screen, so window, cursor and attribute must be put
  // back; the cursor is counted from the window's corner.
  EXPECT_EQ(CurrentConsoleWindow(), (ConsoleWindowBox{10, 5, 40, 15}));
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(TextAttr, 0x4E);
}

// The menu that YesNoBox (25, 15, 1, "Start Speed Check ?") builds, left open to look at.
TEST_F(MenusTest, OpenMenuShowsItsHighlightBarInsideTheFrame) {
  // Column 25 plus width 26 puts the right edge at 51. Two items give height 3, so the bottom edge
  // is row 15 + 3 = 18.
  MenuRecord menu = MakeMenu(25, 15, 26, {"Yes", "No"}, " Start Speed Check ? ", 1);
  QueueKeys({"Enter"});
  ASSERT_TRUE(RunMenu(menu, false));
  EXPECT_EQ(menu.height, 3);
  EXPECT_EQ(WindowCount, 1);
  EXPECT_EQ(ScreenText(25, 51, 15), "\xDA\xC4\xB4 Start Speed Check ? \xC3\xC4\xBF");
  EXPECT_EQ(ScreenText(25, 51, 16), "\xB3 \xFE Yes" + std::string(17, ' ') + "\xFE \xB3");
  EXPECT_EQ(ScreenText(25, 51, 17), "\xB3   No" + std::string(19, ' ') + " \xB3");
  EXPECT_EQ(CellCharacter(25, 18), 0xC0);
  EXPECT_EQ(CellCharacter(51, 18), 0xD9);
  for (int column = 25; column <= 51; ++column) {
    // The bar stops one column short of the frame on both sides: columns 26 and 50 keep the
    // window's colour.
    const bool bar = column >= 27 && column <= 49;
    EXPECT_EQ(CellAttribute(column, 16), bar ? 0x5F : 0x1F) << column;
    EXPECT_EQ(CellAttribute(column, 17), 0x1F) << column;
  }
  EXPECT_EQ(Vga.cursorStart, 6);  // shown again on return
  CloseWindow();
  EXPECT_EQ(WindowCount, 0);
}

struct AnswerCase {
  std::vector<const char*> keys;
  // The item selected at the start: 1 is Yes, 2 is No.
  uint8_t answerDefault;
  bool answer;
};

// Escape neither answers nor moves the selection; the box waits on until Enter. Down, Down, Enter
// from Yes goes to No, wraps back to Yes and answers true.
TEST_F(MenusTest, YesNoBoxAnswersOnlyWithEnter) {
  const AnswerCase cases[] = {
      {{"Enter"}, 1, true},
      {{"Enter"}, 2, false},
      {{"Down", "Enter"}, 1, false},
      {{"Up", "Enter"}, 1, false},  // the selection wraps
      {{"Down", "Down", "Enter"}, 1, true},
      {{"Escape", "Enter"}, 1, true},
      {{"Down", "Escape", "Escape", "Enter"}, 1, false},  // Escape keeps the selection
      {{"A", "5", "Left", "Right", "Space", "Enter"}, 1, true},
  };
  for (const AnswerCase& c : cases) {
    FillScreenWithPattern();
    // 25 rows of 80 two-byte cells are 4000 bytes. With the pattern beneath, a cell the box failed
    // to restore would show up in the comparison.
    std::vector<uint8_t> before(Memory + LinearAddress({TextSegment, 0}),
                                Memory + LinearAddress({TextSegment, 0}) + 4000);
    QueueKeys(c.keys);
    EXPECT_EQ(YesNoBox(25, 15, c.answerDefault, "Start Speed Check ?"), c.answer)
        << c.keys.size() << " keys, first " << c.keys[0];
    EXPECT_EQ(WindowCount, 0);
    // A key left over would be taken as an answer by the next case.
    EXPECT_TRUE(KeyboardBufferEmpty());
    std::vector<uint8_t> after(Memory + LinearAddress({TextSegment, 0}),
                               Memory + LinearAddress({TextSegment, 0}) + 4000);
    EXPECT_EQ(after, before);
  }
}

TEST_F(MenusTest, SelectionWrapsFromTheLastItemToTheFirst) {
  MenuRecord menu = MakeMenu(2, 2, 40, {"One", "Two", "Three"}, "", 3);
  QueueKeys({"Down", "Escape"});
  // Escape makes RunMenu return false, yet the moved selection stays in the record.
  EXPECT_FALSE(RunMenu(menu, false));
  EXPECT_EQ(menu.selected, 1);  // wrapped from the last to the first
  EXPECT_EQ(menu.height, 4);
  EXPECT_EQ(ScreenText(4, 40, 3), "\xFE One" + std::string(31, ' ') + "\xFE");
  EXPECT_EQ(ScreenText(4, 40, 5), "  Three" + std::string(30, ' '));
  // The bottom edge is row 2 + height 4 = 6.
  EXPECT_EQ(CellCharacter(2, 6), 0xC0);
  CloseWindow();
}

}  // namespace
