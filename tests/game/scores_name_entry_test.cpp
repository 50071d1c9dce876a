// The name field of the high-score screen: which keys it takes, and when the entry ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/graphics/graphics.h"
#include "game/scores/final_screens.h"
#include "hosts/common/key_names.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/keyboard.h"
#include "machine/memory.h"
#include "runtime/console.h"
#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Queues key presses 100 ms apart, by their names in the script language; "Shift+X" holds
// Shift around the key.
void QueueKeys(const std::vector<std::string>& names) {
  VirtualTime when = MachineTime() + 100 * Milliseconds;
  for (std::string name : names) {
    const bool shifted = name.rfind("Shift+", 0) == 0;
    if (shifted) name = name.substr(6);
    const uint16_t key = KeyByName(name.c_str());
    ASSERT_NE(key, 0) << name;
    if (shifted) QueueKeyEvent(when, KeyLeftShift, true);
    QueueKeyEvent(when + 10 * Milliseconds, key, true);
    QueueKeyEvent(when + 30 * Milliseconds, key, false);
    if (shifted) QueueKeyEvent(when + 40 * Milliseconds, KeyLeftShift, false);
    when += 100 * Milliseconds;
  }
}

struct NameCase {
  const char* what;
  std::vector<std::string> keys;
  const char* name;
};

TEST(ScoresNameEntryTest, TheFieldTakesLettersDigitsAndSpaces) {
  const NameCase cases[] = {
      {"small and capital letters", {"A", "Shift+N", "n", "A", "Enter"}, "aNna"},
      {"digits and a space", {"Shift+Z", "Space", "0", "9", "Enter"}, "Z 09"},
      {"Enter first", {"Enter"}, ""},
      {"Backspace", {"Backspace", "B", "Backspace", "C", "D", "Backspace", "Enter"}, "c"},
      {"ignored keys", {"-", "Shift+1", "Tab", "Escape", "F1", "X", "Enter"}, "x"},
      {"cursor keys type capitals", {"Up", "Left", "Right", "Down", "Enter"}, "HKMP"},
      {"the tenth character ends it",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Q"},
       "1234567890"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartTestMachine();
    InitGraphics();
    SetVideoMode(0x13);
    QueueKeys(c.keys);
    EXPECT_EQ(EnterName(130, 165, 10), c.name);
  }
  // The key after the tenth character is left for whoever reads next.
  EXPECT_EQ(ReadKey(), 'q');
}

// A held arrow key's repeats, typed before the field opened, and the second half of an arrow
// key that a screen before it read only half of, are not the name.
TEST(ScoresNameEntryTest, KeysThatCameBeforeTheFieldOpenedAreNotTheName) {
  StartTestMachine();
  InitGraphics();
  SetVideoMode(0x13);
  QueueKeys({"Right", "K", "Up", "Left"});
  Delay(600);
  EXPECT_EQ(ReadKey(), 0) << "the first half of Right";
  QueueKeys({"A", "Down", "n", "Enter"});
  EXPECT_EQ(EnterName(130, 165, 10), "aPn") << "keys typed into the open field keep their rules";
}

TEST(ScoresNameEntryTest, TheFieldShowsTheNameFollowedByUnderscores) {
  StartTestMachine();
  InitGraphics();
  SetVideoMode(0x13);
  QueueKeys({"A", "Enter"});
  EnterName(130, 165, 10);
  // The field is cleared to colour 0, all eight rows (nothing of the underscore stays under the
  // letter), and drawn with the text ramp: "a" and nine underscores.
  const uint8_t* display = RealPointer(GraphicsSegment, 0);
  const Snap field{320, 200, std::vector<uint8_t>(display, display + 64000)};
  EXPECT_EQ(TextMismatches(field, 130, 165, "a_________", true), 0);
  int drawn = 0;
  for (int y = 165; y < 173; ++y)
    for (int x = 130; x < 210; ++x) {
      const uint8_t colour = display[y * 320 + x];
      EXPECT_TRUE(colour == 0 || (colour >= 244 && colour <= 249)) << x << "," << y;
      drawn += colour != 0;
    }
  EXPECT_GT(drawn, 9 * 7);  // at least the underscores
  // The underscore of the last free place ends at the field's right edge.
  bool lastPlaceDrawn = false;
  for (int y = 165; y < 173; ++y) lastPlaceDrawn |= display[y * 320 + 202] != 0;
  EXPECT_TRUE(lastPlaceDrawn);
}

}  // namespace
