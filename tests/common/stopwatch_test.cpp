// The stopwatch on the virtual PC: ticks arrive at their virtual times while it reads.
#include <gtest/gtest.h>

#include "common/number_text.h"
#include "common/stopwatch.h"
#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/cost_table.h"
#include "machine/memory.h"
#include "machine/hardware/pit.h"
#include "tests/support/test_support.h"

namespace {

const uint32_t TickCountAddress = LinearAddress({BiosDataSegment, BiosTickCountLow});

void SetBiosTicks(uint32_t count) {
  PokeWord(TickCountAddress, static_cast<uint16_t>(count));
  PokeWord(TickCountAddress + 2, static_cast<uint16_t>(count >> 16));
}
uint32_t BiosTicks() { return PeekWord(TickCountAddress) | static_cast<uint32_t>(PeekWord(TickCountAddress + 2)) << 16; }

VirtualTime NextTickTime() {
  uint64_t n = MachineTime() / TickTime(1);
  while (TickTime(n) <= MachineTime()) ++n;
  return TickTime(n);
}

// Lets time run until `ticks` more timer ticks have come, plus a little.
void PassTicks(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; ++i) PassTime(NextTickTime() - MachineTime());
  PassTime(Milliseconds);
}

class StopwatchOnMachine : public testing::Test {
 protected:
  void SetUp() override { StartTestMachine(); }
};

TEST_F(StopwatchOnMachine, StartsOnATickBoundary) {
  PassTime(20 * Milliseconds);  // somewhere inside a tick
  StartStopwatch();
  EXPECT_EQ(static_cast<uint32_t>(StartTicks), BiosTicks());
  VirtualTime sinceTick = MachineTime() - (NextTickTime() - TickTime(1));
  EXPECT_LT(sinceTick, 10 * Microseconds);  // a few reads after the tick
}

TEST_F(StopwatchOnMachine, TimesALifeInTenths) {
  struct Case {
    uint32_t ticks;
    const char* seconds;
  };
  const Case cases[] = {{0, "0.00"}, {1, "0.00"}, {19, "1.00"}, {100, "5.40"}, {1000, "54.90"}};
  for (const Case& c : cases) {
    StartStopwatch();
    PassTicks(c.ticks);
    StopStopwatch();
    EXPECT_EQ(ElapsedTicks, static_cast<int32_t>(c.ticks));
    EXPECT_EQ(TimeText(ElapsedSeconds()), c.seconds) << c.ticks;
  }
}

// The timer ticks while the high half is being read, and the tick carries into it: low half
// 0xFFFF from before, high half from after.
class TickBetweenHalves : public StopwatchOnMachine {
 protected:
  void SetUp() override {
    StopwatchOnMachine::SetUp();
    const VirtualTime readCost = CostTable[static_cast<int>(CostItem::MemoryRead)].nanoseconds;
    PassTime(NextTickTime() - MachineTime() - readCost - readCost / 2);
    SetBiosTicks(0x0012FFFF);
  }
};

TEST_F(TickBetweenHalves, TwoPlainReadsGiveAMixedValue) {
  uint16_t low = ReadMemoryWord(BiosDataSegment, BiosTickCountLow);
  uint16_t high = ReadMemoryWord(BiosDataSegment, BiosTickCountHigh);
  EXPECT_EQ(static_cast<uint32_t>(high) << 16 | low, 0x0013FFFFu);  // neither before nor after
}

TEST_F(TickBetweenHalves, TheStopwatchReadsOneConsistentValue) {
  EXPECT_EQ(static_cast<uint32_t>(ReadBiosTicks()), 0x00130000u);
}

TEST_F(TickBetweenHalves, StopReadsTheSpanRight) {
  StartTicks = 0x0012FFF0;
  StopStopwatch();
  EXPECT_EQ(ElapsedTicks, 0x10);
}

TEST_F(StopwatchOnMachine, ASpanAcrossMidnightCountsOn) {
  PassTicks(1);
  SetBiosTicks(TicksPerDay - 3);
  StartStopwatch();
  EXPECT_EQ(static_cast<uint32_t>(StartTicks), TicksPerDay - 2);
  PassTicks(5);  // midnight: the BIOS count restarts from 0
  EXPECT_EQ(BiosTicks(), 3u);
  StopStopwatch();
  EXPECT_EQ(ElapsedTicks, 5);
  EXPECT_EQ(TimeText(ElapsedSeconds()), "0.20");
}

}  // namespace
