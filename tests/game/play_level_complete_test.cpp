// The level-complete screen: its four lines, the total and the average, and the key press that
// leaves it.
#include <cstring>
#include <string>
#include <vector>

#include "common/real48.h"
#include "common/stopwatch.h"
#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/graphics/text.h"
#include "game/play/level_complete.h"
#include "game/shell/shell.h"
#include "hosts/common/key_names.h"
#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/keyboard.h"
#include "play_fixture.h"
#include "runtime/console.h"

namespace {

// Long after the screen has faded in and begun to wait.
constexpr VirtualTime WhileWaiting = 5000 * Milliseconds;

// The key `name` pressed `after` from now, for 50 ms.
void PressKeyAfter(VirtualTime after, const char* name) {
  const uint16_t key = KeyByName(name);
  ASSERT_NE(key, 0) << name;
  QueueKeyEvent(MachineTime() + after, key, true);
  QueueKeyEvent(MachineTime() + after + 50 * Milliseconds, key, false);
}

class PlayLevelCompleteTest : public PlayTest {
 protected:
  // True when the line at (90, y) of the VirtualScreen shows exactly `text` on the black
  // panel: the panel's pixels there equal a fresh drawing of the text on black.
  static bool PanelLineShows(int y, const std::string& text) {
    std::vector<uint8_t> shown(VirtualScreen, VirtualScreen + 64000);
    std::vector<uint8_t> expected = shown;
    uint8_t* saved = DrawTarget;
    DrawTarget = expected.data();
    FillBox(82, static_cast<int16_t>(y), 248, static_cast<int16_t>(y + 8), 0);
    DrawText(90, static_cast<int16_t>(y), text, 244, 249);
    DrawTarget = saved;
    return shown == expected;
  }

  void Show(uint16_t level, double levelTime, double totalBefore) {
    LevelTime = Real48FromDouble(levelTime);
    TotalTime = Real48FromDouble(totalBefore);
    PressKeyAfter(WhileWaiting, "Space");
    ShowLevelComplete(level);
  }
};

TEST_F(PlayLevelCompleteTest, ShowsLevelTimesAndAverage) {
  BoardCell(3, 3) = CellMarked;
  Show(3, 30.1, 60.2);
  // The screen itself adds the level to the total: 60.2 + 30.1 = 90.3, and 90.3 / 3 levels gives
  // the 30.10 below. The tolerance is there because a Real48 cannot hold these fractions exactly.
  EXPECT_NEAR(Real48ToDouble(TotalTime), 90.3, 1e-9);
  EXPECT_TRUE(PanelLineShows(70, "     Level 0003"));
  EXPECT_TRUE(PanelLineShows(90, "Level Time :30.10"));
  EXPECT_TRUE(PanelLineShows(110, "Total Time :90.30"));
  EXPECT_TRUE(PanelLineShows(130, "Average    :30.10"));
  EXPECT_FALSE(PanelLineShows(130, "Average    :30.11")) << "the comparison can fail";
  EXPECT_EQ(BoardCell(3, 3), CellCleared) << "the board is shown all open";
  EXPECT_EQ(VirtualPixel(35, 45), SpriteColour(1));
  EXPECT_EQ(VirtualPixel(85, 65), 0) << "inside the black panel";
  EXPECT_EQ(VirtualPixel(270, 10), SpriteColour(6)) << "the icons of the lives left";
}

TEST_F(PlayLevelCompleteTest, FirstLevelAverageIsTheTotal) {
  Show(1, 12.5, 0);
  EXPECT_TRUE(PanelLineShows(70, "     Level 0001"));
  EXPECT_TRUE(PanelLineShows(110, "Total Time :12.50"));
  EXPECT_TRUE(PanelLineShows(130, "Average    :12.50"));
}

// The total becomes 245 + 1 = 246, and 246 / 123 = 2.00; the level number is padded to four
// digits.
TEST_F(PlayLevelCompleteTest, ThreeDigitLevelNumber) {
  Show(123, 1, 245);
  EXPECT_TRUE(PanelLineShows(70, "     Level 0123"));
  EXPECT_TRUE(PanelLineShows(130, "Average    :2.00"));
}

TEST_F(PlayLevelCompleteTest, TakesOneWholeKeyPressAndFadesOut) {
  PressKeyAfter(WhileWaiting, "Left");  // cursor left: a 0, then its scan code
  ShowLevelComplete(2);
  EXPECT_FALSE(KeyPressed()) << "the scan code went with the key";
  Palette registers;
  GetPalette(registers);
  EXPECT_EQ(std::memcmp(registers.bytes, DarkPalette.bytes, PaletteBytes), 0);
  EXPECT_EQ(DrawTarget, VirtualScreen);
}

// What was typed before the screen began to wait (a held arrow's repeats as the level ended,
// a key pressed while the screen faded in) does not leave it: the key pressed while it waits
// does.
TEST_F(PlayLevelCompleteTest, KeysTypedBeforeItWaitsDoNotLeaveIt) {
  StoreKeyInBuffer(0x4D00);  // cursor right
  TypeKey(' ');
  PressKeyAfter(0, "Enter");  // as the screen is drawn
  const VirtualTime pressed = MachineTime() + WhileWaiting;
  PressKeyAfter(WhileWaiting, "Escape");
  ShowLevelComplete(1);
  EXPECT_GT(MachineTime(), pressed) << "the screen waited for the key pressed while it waited";
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
