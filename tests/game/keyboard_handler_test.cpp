// The keyboard handler on the virtual PC: keys pressed through the keyboard controller reach
// KeyboardHandler on vector 9, which keeps the flags and passes every byte to the BIOS.
#include <gtest/gtest.h>

#include <vector>

#include "game/keyboard/keyboard.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/keyboard.h"
#include "machine/hardware/pic.h"
#include "runtime/console.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

namespace {

// These are the codes sent on a press; a release sends the same code with bit 7 set, so left goes
// from 0x4B to 0xCB. They are 16 bits wide so that KeyExtended can be combined with them, which
// makes the controller send 0xE0 first.
constexpr uint16_t ScanLeft = 0x4B, ScanRight = 0x4D, ScanUp = 0x48, ScanDown = 0x50;
constexpr uint16_t ScanEnter = 0x1C, ScanC = 0x2E, ScanV = 0x2F, ScanA = 0x1E, ScanZ = 0x2C;
constexpr uint16_t ScanSpace = 0x39, ScanEscape = 0x01, ScanF1 = 0x3B, ScanQ = 0x10;
constexpr uint16_t ScanLeftShift = 0x2A;

// The machine has to run for a while before the queued event turns into interrupts, two of them
// for an extended key. At 20 ms a call, the short sequences in these tests stay well below the 500
// ms after which a held key repeats.
void Press(uint16_t key) {
  QueueKeyEvent(MachineTime(), key, true);
  PassTime(20 * Milliseconds);
}
void Release(uint16_t key) {
  QueueKeyEvent(MachineTime(), key, false);
  PassTime(20 * Milliseconds);
}

// SetFlags looks at these and reports them in this order. A flag for a further key has to be added
// here, or setting it by mistake would go unnoticed.
uint8_t* const Flags[] = {&KeyLeft, &KeyRight, &KeyUp,   &KeyDown,  &KeyEnter, &KeyC,
                          &KeyV,    &KeyA,     &KeyZ,    &KeySpace, &KeyEscape};

// The flags that are set, as a list of their addresses.
std::vector<uint8_t*> SetFlags() {
  std::vector<uint8_t*> set;
  for (uint8_t* flag : Flags)
    if (*flag != 0) set.push_back(flag);
  return set;
}

// What the handler behind ours sees on each interrupt: LastScanCode and KeyRight as ours left
// them. It then hands the interrupt on to the BIOS handler.
struct SeenByPrevious {
  uint8_t lastScanCode;
  uint8_t keyRight;
};
// An interrupt handler is a plain function without an object, so what the spy records has to live
// outside the fixture; SetUp empties it for each test.
std::vector<SeenByPrevious> Seen;
FarPointer BiosKeyboardVector;
// Passing the interrupt on is necessary: the BIOS handler is what puts characters into the buffer
// that ReadKey empties.
void PreviousHandlerSpy(Registers& registers) {
  Seen.push_back({LastScanCode, KeyRight});
  CallFar(BiosKeyboardVector, registers);
}

// Builds the chain KeyboardHandler, then PreviousHandlerSpy, then the BIOS, so a test can see both
// the final flags and their state in between.
class KeyboardHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestMachine();
    exitProcBefore = ExitProc;
    Seen.clear();
    // Read before the vector is replaced; afterwards it would hold the spy, which would then call
    // itself without end.
    BiosKeyboardVector = GetInterruptVector(9);
    SetInterruptVector(9, NativeAddress(PreviousHandlerSpy));
    // Installed last, so that our handler runs first and finds the spy as its predecessor.
    InstallKeyboard();
  }
  void TearDown() override {
    // A test may already have removed the handler, and then ExitProc no longer points to
    // RemoveKeyboard and must not be called here.
    if (ExitProc == RemoveKeyboard) ExitProc();
    ExitProc = exitProcBefore;
  }
  ExitProcedure exitProcBefore = nullptr;
};

struct WatchedCase {
  const char* name;
  uint16_t key;
  uint8_t* flag;
};

TEST_F(KeyboardHandlerTest, EachWatchedKeySetsOnlyItsFlagFromPressToRelease) {
  const WatchedCase cases[] = {
      {"keypad left", ScanLeft, &KeyLeft},
      {"keypad right", ScanRight, &KeyRight},
      {"keypad up", ScanUp, &KeyUp},
      {"keypad down", ScanDown, &KeyDown},
      {"grey left", KeyExtended | ScanLeft, &KeyLeft},
      {"grey right", KeyExtended | ScanRight, &KeyRight},
      {"grey up", KeyExtended | ScanUp, &KeyUp},
      {"grey down", KeyExtended | ScanDown, &KeyDown},
      {"enter", ScanEnter, &KeyEnter},
      {"keypad enter", KeyExtended | ScanEnter, &KeyEnter},
      {"C", ScanC, &KeyC},
      {"V", ScanV, &KeyV},
      {"A", ScanA, &KeyA},
      {"Z", ScanZ, &KeyZ},
      {"space", ScanSpace, &KeySpace},
      {"escape", ScanEscape, &KeyEscape},
  };
  for (const WatchedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Press(c.key);
    // Comparing the whole list also catches a second flag set by the same key.
    EXPECT_EQ(SetFlags(), std::vector<uint8_t*>{c.flag});
    EXPECT_EQ(*c.flag, 1);
    // The mask drops KeyExtended, so keypad and grey keys end with the same code: 0x4B on the
    // press and 0xCB on the release.
    EXPECT_EQ(LastScanCode, c.key & 0xFF);
    Release(c.key);
    EXPECT_TRUE(SetFlags().empty());
    EXPECT_EQ(LastScanCode, (c.key & 0xFF) | 0x80);
  }
}

TEST_F(KeyboardHandlerTest, PrefixBytesOnlyReachLastScanCode) {
  Press(KeyExtended | ScanRight);
  // One interrupt per byte: 0xE0, then 0x4D.
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].lastScanCode, 0xE0);
  EXPECT_EQ(Seen[0].keyRight, 0);
  EXPECT_EQ(Seen[1].lastScanCode, ScanRight);
  EXPECT_EQ(Seen[1].keyRight, 1);  // the flag is set before the BIOS handler runs
  Release(KeyExtended | ScanRight);
  ASSERT_EQ(Seen.size(), 4u);
  EXPECT_EQ(Seen[2].lastScanCode, 0xE0);
  // The prefix of the release leaves the flag set; it is 0xCD, which is 0x4D with bit 7, that
  // clears it.
  EXPECT_EQ(Seen[2].keyRight, 1);
  EXPECT_EQ(Seen[3].lastScanCode, 0xCD);
  EXPECT_EQ(KeyRight, 0);
}

TEST_F(KeyboardHandlerTest, FakeShiftsOfGreyKeysMatchNothing) {
  Press(KeyExtended | ScanLeftShift);  // E0 2A, as with Num Lock on
  EXPECT_EQ(LastScanCode, 0x2A);
  EXPECT_TRUE(SetFlags().empty());
  // The real key goes down and up while the fake shift is held, so its flag must come and go
  // without a trace of the shift codes around it.
  Press(KeyExtended | ScanUp);
  Release(KeyExtended | ScanUp);
  Release(KeyExtended | ScanLeftShift);  // E0 AA
  EXPECT_EQ(LastScanCode, 0xAA);
  EXPECT_TRUE(SetFlags().empty());
}

TEST_F(KeyboardHandlerTest, ARepeatingKeyStaysSetUntilItsBreakCode) {
  QueueKeyEvent(MachineTime(), ScanLeft, true);
  PassTime(1200 * Milliseconds);  // repeats from 500 ms on, every 100 ms
  size_t makeCodes = 0;
  // Counts the presses alone, as a release would be seen as 0xCB. One press at the start and
  // repeats at 500, 600 and so on up to 1200 ms give about nine; the test asks for five, so it
  // does not hang on exact timing.
  for (const SeenByPrevious& seen : Seen) makeCodes += seen.lastScanCode == ScanLeft;
  EXPECT_GE(makeCodes, 5u);
  EXPECT_EQ(KeyLeft, 1);
  Release(ScanLeft);
  EXPECT_EQ(KeyLeft, 0);
}

TEST_F(KeyboardHandlerTest, TwoKeysHeldTogetherAreReleasedOneByOne) {
  Press(KeyExtended | ScanUp);
  Press(KeyExtended | ScanLeft);
  EXPECT_EQ(KeyUp, 1);
  EXPECT_EQ(KeyLeft, 1);
  // A release clears the flag of its own key and no other, so left stays set.
  Release(KeyExtended | ScanUp);
  EXPECT_EQ(KeyUp, 0);
  EXPECT_EQ(KeyLeft, 1);
  Release(KeyExtended | ScanLeft);
  EXPECT_EQ(KeyLeft, 0);
}

TEST_F(KeyboardHandlerTest, ShiftDoesNotTakePartAndCharactersStillReachTheBuffer) {
  Press(ScanLeftShift);
  EXPECT_TRUE(SetFlags().empty());
  Press(ScanA);
  EXPECT_EQ(KeyA, 1);
  Release(ScanA);
  Release(ScanLeftShift);
  Press(ScanEscape);
  Release(ScanEscape);
  ASSERT_TRUE(KeyPressed());
  // The capital letter shows that the BIOS saw the shift as well. Shift itself and the releases
  // put nothing into the buffer, so A and escape (27) are its whole contents.
  EXPECT_EQ(ReadKey(), 'A');
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardHandlerTest, UnwatchedCodesChangeOnlyLastScanCode) {
  Press(ScanF1);
  EXPECT_EQ(LastScanCode, ScanF1);
  Press(ScanQ);
  EXPECT_EQ(LastScanCode, ScanQ);
  EXPECT_TRUE(SetFlags().empty());
  Release(ScanQ);
  Release(ScanF1);
  // Q was let go first, so the last byte is the release of F1, 0x3B with bit 7, or 0xBB.
  EXPECT_EQ(LastScanCode, ScanF1 | 0x80);
  EXPECT_TRUE(SetFlags().empty());
}

TEST_F(KeyboardHandlerTest, ControllersAreAcknowledgedOncePerByte) {
  // Only the differences are compared, so it does not matter what was counted while the machine
  // started.
  const uint32_t acknowledged = KeyboardAcknowledgeCount();
  const uint32_t endsOfInterrupt = EndOfInterruptCount();
  Press(KeyExtended | ScanDown);  // E0 50
  Release(KeyExtended | ScanDown);  // E0 D0
  // Two bytes for the press and two for the release. If our handler acknowledged a byte and the
  // BIOS did so again, the count would be 8.
  EXPECT_EQ(KeyboardAcknowledgeCount() - acknowledged, 4u);
  EXPECT_EQ(EndOfInterruptCount() - endsOfInterrupt, 4u);
  EXPECT_EQ(Seen.size(), 4u);
}

TEST_F(KeyboardHandlerTest, RemoveKeyboardPutsBackTheVectorAndTheExitLink) {
  EXPECT_EQ(ExitProc, RemoveKeyboard);
  // Called through ExitProc, as happens when a program ends. The vector must go back to the spy,
  // which was there at installation, and not to the BIOS handler behind it.
  ExitProc();
  EXPECT_EQ(ExitProc, exitProcBefore);
  EXPECT_EQ(GetInterruptVector(9), NativeAddress(PreviousHandlerSpy));
  Press(ScanLeft);
  EXPECT_EQ(KeyLeft, 0);  // no longer watched
}

// Works without the fixture, because its SetUp would install the handler before the key is
// pressed.
TEST(KeyboardInstallTest, AKeyPressedBeforeInstallationStaysClearOnItsRelease) {
  StartTestMachine();
  const ExitProcedure exitProcBefore = ExitProc;
  Press(ScanLeft);
  InstallKeyboard();
  // The key is physically down, but its press came before the handler was there to see it.
  EXPECT_EQ(KeyLeft, 0);
  EXPECT_EQ(GetInterruptVector(9), NativeAddress(KeyboardHandler));
  Release(ScanLeft);
  EXPECT_EQ(KeyLeft, 0);
  EXPECT_EQ(LastScanCode, ScanLeft | 0x80);
  // No TearDown does this here, and later tests need the old exit link.
  RemoveKeyboard();
  EXPECT_EQ(ExitProc, exitProcBefore);
}

}  // namespace
