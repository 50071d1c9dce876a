// The clock and what derives from it: the BIOS tick count, port 3DAh, interrupt delivery.
#include <gtest/gtest.h>

#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/cpu.h"
#include "machine/hardware/events.h"
#include "machine/memory.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/pit.h"
#include "machine/hardware/ports.h"
#include "machine/settings.h"
#include "machine/hardware/vga.h"
#include "tests/support/test_support.h"

namespace {
uint32_t TickCount() {
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  return PeekWord(low) | static_cast<uint32_t>(PeekWord(low + 2)) << 16;
}

void PassUntil(VirtualTime t) { PassTime(t - MachineTime()); }
}  // namespace

TEST(TickCount, FollowsVirtualTimeFromThePowerOnTime) {
  StartTestMachine();  // 12:00:00.00
  const uint32_t noon = static_cast<uint32_t>(uint64_t{TicksPerDay} / 2);
  EXPECT_EQ(TickCount(), noon);
  struct Case {
    uint64_t tick;
    uint32_t expected;
  };
  for (Case c : {Case{1, noon + 1}, Case{18, noon + 18}, Case{1000, noon + 1000}}) {
    PassUntil(TickTime(c.tick) - 1);
    EXPECT_EQ(TickCount(), c.expected - 1) << "just before tick " << c.tick;
    PassTime(1);
    EXPECT_EQ(TickCount(), c.expected) << "at tick " << c.tick;
  }
  // 1193182 / 65536 ticks a second: 18 ticks after one second, 182 after ten.
  StartTestMachine();
  PassTime(10 * Seconds);
  EXPECT_EQ(TickCount() - noon, 182u);
}

TEST(TickCount, RollsOverAtMidnightAndSetsTheFlag) {
  StartTestMachine();
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  PokeWord(low, static_cast<uint16_t>(TicksPerDay - 2));
  PokeWord(low + 2, static_cast<uint16_t>((TicksPerDay - 2) >> 16));
  PassUntil(TickTime(1));
  EXPECT_EQ(TickCount(), TicksPerDay - 1);
  EXPECT_EQ(Memory[LinearAddress({BiosDataSegment, BiosMidnightFlag})], 0);
  PassUntil(TickTime(2));
  EXPECT_EQ(TickCount(), 0u);
  EXPECT_EQ(Memory[LinearAddress({BiosDataSegment, BiosMidnightFlag})], 1);
}

TEST(InputStatus, RetraceAndBlankingBitsAcrossAFrame) {
  StartTestMachine();
  struct Case {
    VirtualTime at;
    uint8_t bits;
  };
  const VirtualTime frame = RetraceStart(3);
  // Values read at these moments (the read itself costs one bus cycle first).
  for (Case c : {Case{frame, 0x09}, Case{frame + RetraceLength - 2000, 0x09},
                 Case{frame + RetraceLength + LineLength * 3 + 100, 0x01},
                 Case{frame + RetraceLength + LineLength * 3 + LineBlankLength + 100, 0x00},
                 Case{RetraceStart(4) - 3000, 0x00}}) {
    StartTestMachine();
    const VirtualTime cost = CostTable[static_cast<int>(CostItem::PortRead)].nanoseconds;
    PassUntil(c.at - cost);
    EXPECT_EQ(ReadPort(0x3DA) & 0x09, c.bits) << "at " << c.at - frame << " ns into the frame";
  }
}

TEST(InputStatus, FramesRepeatAt70Hz) {
  EXPECT_NEAR(1e9 / static_cast<double>(FrameLength), 70.086, 0.001);
  EXPECT_EQ(RetraceStart(70), 70 * FrameLength);
}

namespace {
int TimerInterrupts = 0;
FarPointer BiosTimer;
void CountingTimerHandler(Registers& r) {
  ++TimerInterrupts;
  CallFar(BiosTimer, r);
}
}  // namespace

TEST(Interrupts, HeldWhileDisabledAndDeliveredOnEnable) {
  StartTestMachine();
  TimerInterrupts = 0;
  BiosTimer = GetInterruptVector(8);
  SetInterruptVector(8, NativeAddress(CountingTimerHandler));
  DisableInterrupts();
  PassUntil(TickTime(3) + 1);  // three ticks come due: the controller holds one
  EXPECT_EQ(TimerInterrupts, 0);
  EnableInterrupts();
  EXPECT_EQ(TimerInterrupts, 1);
  PassUntil(TickTime(4));
  EXPECT_EQ(TimerInterrupts, 2);
  EXPECT_EQ(EndOfInterruptCount(), 2u);
}
