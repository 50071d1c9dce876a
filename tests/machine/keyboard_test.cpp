// A key's road: host event, keyboard bytes at port 60h, IRQ 1 through vector 9, the BIOS
// handler, the buffer, and int 16h.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/common/key_names.h"
#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/cpu.h"
#include "machine/hardware/keyboard.h"
#include "machine/hardware/pit.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"
#include "tests/support/test_support.h"

namespace {
std::vector<uint8_t> SeenBytes;
FarPointer BiosKeyboard;
void WatchingHandler(Registers& r) {
  SeenBytes.push_back(ReadPort(0x60));
  CallFar(BiosKeyboard, r);
}

void StartWatching() {
  StartTestMachine();
  SeenBytes.clear();
  BiosKeyboard = GetInterruptVector(9);
  SetInterruptVector(9, NativeAddress(WatchingHandler));
}

std::vector<uint16_t> DrainBuffer() {
  std::vector<uint16_t> words;
  for (;;) {
    Registers r;
    r.ax = 0x0100;
    Intr(0x16, r);
    if (r.zero) return words;
    r.ax = 0x0000;
    Intr(0x16, r);
    words.push_back(r.ax);
  }
}

void Press(uint16_t key, VirtualTime at, VirtualTime length = 50 * Milliseconds) {
  QueueKeyEvent(at, key, true);
  QueueKeyEvent(at + length, key, false);
}
}  // namespace

TEST(KeyboardRoad, BytesAndBufferWords) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;  // pressed one after another; KeyLeftShift held around them
    bool shifted;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
  };
  const std::vector<Case> cases = {
      {"plain letter", {0x1E}, false, {0x1E, 0x9E}, {0x1E61}},
      {"shifted letter", {0x1E}, true, {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}},
      {"Enter", {0x1C}, false, {0x1C, 0x9C}, {0x1C0D}},
      {"grey arrow with E0", {KeyExtended | 0x4D}, false, {0xE0, 0x4D, 0xE0, 0xCD}, {0x4D00}},
      {"function key", {0x3B}, false, {0x3B, 0xBB}, {0x3B00}},
      {"digit then punctuation", {0x02, 0x33}, false, {0x02, 0x82, 0x33, 0xB3}, {0x0231, 0x332C}},
  };
  for (const Case& c : cases) {
    StartWatching();
    VirtualTime t = 10 * Milliseconds;
    if (c.shifted) QueueKeyEvent(t, KeyLeftShift, true);
    for (uint16_t key : c.keys) {
      Press(key, t + Milliseconds);
      t += 100 * Milliseconds;
    }
    if (c.shifted) QueueKeyEvent(t, KeyLeftShift, false);
    PassTime(t + 100 * Milliseconds);
    EXPECT_EQ(SeenBytes, c.bytes) << c.what;
    EXPECT_EQ(DrainBuffer(), c.words) << c.what;
    EXPECT_EQ(KeyboardAcknowledgeCount(), c.bytes.size()) << c.what << ": one acknowledge a byte";
  }
}

TEST(KeyboardRoad, ExtendedKeyReadsAsZeroThenScanCodeThroughTheConsole) {
  StartWatching();
  Press(KeyExtended | 0x48, Milliseconds);
  PassTime(100 * Milliseconds);
  Registers r;
  r.ax = 0;
  Intr(0x16, r);
  EXPECT_EQ(LowByte(r.ax), 0);
  EXPECT_EQ(HighByte(r.ax), 0x48);
}

TEST(KeyboardRoad, FullBufferDropsFurtherKeys) {
  StartWatching();
  for (int i = 0; i < 20; ++i) Press(0x1E, (i + 1) * 100 * Milliseconds);
  PassTime(3 * Seconds);
  EXPECT_EQ(DrainBuffer().size(), 15u);  // 16 slots, one always free
}

TEST(KeyboardRoad, HeldKeyRepeatsAfterHalfASecondThenTenTimesASecond) {
  StartWatching();
  Press(0x1E, 0, 1000 * Milliseconds);  // held for one second
  PassTime(2 * Seconds);
  // The press, then repeats at 500, 600, 700, 800, 900 ms, then the release.
  std::vector<uint8_t> expected = {0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x9E};
  EXPECT_EQ(SeenBytes, expected);
  EXPECT_EQ(DrainBuffer().size(), 6u);
}

TEST(KeyboardRoad, BlockingReadAdvancesTimeToTheKey) {
  StartWatching();
  Press(0x1E, 2 * Seconds);
  Registers r;
  r.ax = 0;
  Intr(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_GE(MachineTime(), 2 * Seconds);
  EXPECT_LT(MachineTime(), 2 * Seconds + 60 * Milliseconds);
}

// The Pause key sends its six bytes, and the BIOS holds the program with the clock standing
// still until the next key: that key's bytes come at once, reach the program's handler, and
// are used up (nothing in the buffer); shift keys and releases do not end the pause. Keys
// after the pause go on as usual.
TEST(KeyboardRoad, PauseHoldsTheProgramUntilTheNextKeyWithTheClockStandingStill) {
  StartWatching();
  QueueKeyEvent(10 * Milliseconds, KeyPause, true);
  QueueKeyEvent(60 * Milliseconds, KeyPause, false);
  Press(KeyLeftShift, 1 * Seconds);
  Press(0x1E, 2 * Seconds);  // A ends the pause
  Press(0x30, 3 * Seconds);  // B after it
  PassTime(100 * Milliseconds);
  EXPECT_LT(MachineTime(), 1 * Seconds) << "the clock stood still through the pause";
  const std::vector<uint8_t> held = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x2A, 0xAA, 0x1E};
  EXPECT_EQ(SeenBytes, held) << "the handler saw the Pause, the shift key and the key that ended it";
  EXPECT_TRUE(DrainBuffer().empty()) << "the key that ends the pause is used up";
  PassTime(3 * Seconds);
  EXPECT_EQ(DrainBuffer(), std::vector<uint16_t>{0x3062});
}

// What the host's Poll is told of the PC's quiet (QuietUntil) at each call: (now, quiet until).
std::vector<std::pair<VirtualTime, VirtualTime>> QuietSeen;
void RecordQuiet(VirtualTime now) { QuietSeen.emplace_back(now, QuietUntil()); }
void ProgramTimerHandler(Registers&) { WritePort(0x20, 0x20); }

// While the BIOS waits for a key, nothing but frames, silent mixing and its own clock ticks
// happen until the key comes: the host is told so at each poll. A timer handler of the
// program's own ends the quiet at each tick; outside the wait it is always now.
TEST(KeyboardRoad, TheKeyWaitTellsTheHostHowLongThePcStaysQuiet) {
  struct Case {
    const char* what;
    bool ownTimer;
  };
  for (const Case c : {Case{"the BIOS's clock", false}, Case{"the program's own timer handler", true}}) {
    StartWatching();
    if (c.ownTimer) SetInterruptVector(8, NativeAddress(ProgramTimerHandler));
    QuietSeen.clear();
    Host.Poll = RecordQuiet;
    Press(0x1E, 2 * Seconds);
    PassTime(5 * Milliseconds);
    EXPECT_EQ(QuietUntil(), MachineTime()) << c.what << ": not waiting";
    Registers r;
    r.ax = 0;
    Intr(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61) << c.what;
    size_t inWait = 0, wrong = 0, toTick = 0;
    for (const auto& [now, quiet] : QuietSeen) {
      if (now < 10 * Milliseconds || now >= 2 * Seconds) continue;
      ++inWait;
      uint64_t tick = 1;
      while (TickTime(tick) <= now) ++tick;
      // With its own handler, the poll right after a tick (the handler just ran) is not quiet.
      const VirtualTime next = std::min(TickTime(tick), 2 * Seconds);  // the tick, or the key before it
      wrong += c.ownTimer ? quiet != next && quiet != now : quiet != 2 * Seconds;
      toTick += quiet == next;
    }
    EXPECT_GT(inWait, 30u) << c.what;
    EXPECT_EQ(wrong, 0u) << c.what;
    EXPECT_TRUE(!c.ownTimer || toTick > inWait / 3) << c.what << ": quiet until the tick between ticks";
  }
}

TEST(KeyNames, ScriptNamesAndCharacters) {
  EXPECT_EQ(KeyByName("Enter"), 0x1C);
  EXPECT_EQ(KeyByName("Right"), KeyExtended | 0x4D);
  EXPECT_EQ(KeyByName("A"), 0x1E);
  EXPECT_EQ(KeyByName("F12"), 0x58);
  EXPECT_EQ(KeyByName(","), 0x33);
  EXPECT_EQ(KeyByName("Nope"), 0);
  uint16_t key;
  bool shifted;
  ASSERT_TRUE(KeyForCharacter('a', key, shifted));
  EXPECT_EQ(key, 0x1E);
  EXPECT_FALSE(shifted);
  ASSERT_TRUE(KeyForCharacter('?', key, shifted));
  EXPECT_EQ(key, 0x35);
  EXPECT_TRUE(shifted);
}
