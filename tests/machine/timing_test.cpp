// The clock and what derives from it: the BIOS tick count, port 3DAh, interrupt delivery.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/cpu.h"
#include "machine/hardware/events.h"
#include "machine/memory.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/pit.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"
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

namespace {
uint8_t StatusByFormula(VirtualTime t) {
  return static_cast<uint8_t>((InVerticalRetrace(t) ? 8 : 0) | (InBlanking(t) ? 1 : 0));
}

// What a busy wait leaves behind: when each wait ended and what it read then, how many reads it
// made, and what the machine did meanwhile.
struct WaitTrace {
  std::vector<std::pair<VirtualTime, uint8_t>> exits;
  uint64_t reads = 0;
  int timerInterrupts = 0;
};

// Not inlined, so that two waits of one kind read the port from one place in the program.
[[gnu::noinline]] void WaitForBits(uint8_t bits, WaitTrace& trace) {
  uint8_t value;
  while (((value = ReadPort(0x3DA)) & bits) == 0) {
  }
  trace.exits.push_back({MachineTime(), value});
}
[[gnu::noinline]] void WaitWhileBits(uint8_t bits, WaitTrace& trace) {
  uint8_t value;
  while (((value = ReadPort(0x3DA)) & bits) != 0) {
  }
  trace.exits.push_back({MachineTime(), value});
}

// The waits the programs make: for the retrace with interrupts off, for blanking, and the text
// console's step to the next horizontal retrace; a wait for the retrace's start then its end,
// and one across three blanking edges, each with nothing between its loops; with the timer
// interrupting between them.
WaitTrace RunWaits(bool skip, VirtualTime start) {
  StartTestMachine();
  Settings.skipBusyWaits = skip;
  TimerInterrupts = 0;
  BiosTimer = GetInterruptVector(8);
  SetInterruptVector(8, NativeAddress(CountingTimerHandler));
  PassUntil(start);
  WaitTrace trace;
  for (int round = 0; round < 40; ++round) {
    DisableInterrupts();
    WaitForBits(0x08, trace);
    EnableInterrupts();
    WaitWhileBits(0x08, trace);
    WaitForBits(0x01, trace);
    DisableInterrupts();
    if ((ReadPort(0x3DA) & 0x08) == 0) {
      WaitWhileBits(0x01, trace);
      WaitForBits(0x01, trace);
    }
    EnableInterrupts();
    DisableInterrupts();
    WaitForBits(0x08, trace);
    WaitWhileBits(0x08, trace);
    WaitWhileBits(0x01, trace);
    WaitForBits(0x01, trace);
    WaitWhileBits(0x01, trace);
    EnableInterrupts();
    PassTime(static_cast<VirtualTime>(round) * 777777);
  }
  trace.reads = PortReadCount();
  trace.timerInterrupts = TimerInterrupts;
  return trace;
}
}  // namespace

TEST(InputStatus, EveryReadAnswersAsTheBeamStands) {
  StartTestMachine();
  Settings.skipBusyWaits = false;
  PassUntil(RetraceStart(2) - 5 * LineLength);
  while (MachineTime() < RetraceStart(4)) {
    const uint8_t value = ReadPort(0x3DA);
    ASSERT_EQ(value, StatusByFormula(MachineTime())) << "at " << MachineTime();
    PassTime(MachineTime() % 7 * 500);  // uneven steps across lines and frames
  }
}

TEST(PollStreak, SkippedWaitsEndAtTheSameReadsWithTheSameInterrupts) {
  for (VirtualTime start : {VirtualTime{0}, RetraceStart(5) + 12345, RetraceStart(9) - 1500}) {
    const WaitTrace each = RunWaits(false, start);
    EXPECT_EQ(SkippedPortReadCount(), 0u);
    const WaitTrace skipped = RunWaits(true, start);
    EXPECT_GT(SkippedPortReadCount(), skipped.reads / 2) << "most reads of the waits are skipped";
    EXPECT_EQ(skipped.exits, each.exits) << "start " << start;
    EXPECT_EQ(skipped.reads, each.reads);
    EXPECT_EQ(skipped.timerInterrupts, each.timerInterrupts);
    EXPECT_GT(each.timerInterrupts, 0);
  }
}

TEST(PollStreak, AWaitForTheRetraceIsSkippedAcrossBlankingEdges) {
  // From just after one retrace to the next, bit 0 changes at every line's blanking: the loop
  // goes on after both of its answers, so the skip runs through them and stops only where the
  // host is polled (each millisecond) or the answer is new to the loop.
  StartTestMachine();
  Settings.skipBusyWaits = true;
  PassUntil(RetraceStart(3) + RetraceLength + 1000);
  WaitTrace trace;
  DisableInterrupts();
  WaitForBits(0x08, trace);
  EnableInterrupts();
  ASSERT_EQ(trace.exits.size(), 1u);
  EXPECT_EQ(trace.exits[0].second & 0x08, 0x08);
  EXPECT_LT(trace.exits[0].first - RetraceStart(4), CostLength(CostItem::PortRead) + 1);
  const uint64_t made = PortReadCount() - SkippedPortReadCount();
  EXPECT_LT(made, 3 * (FrameLength / Milliseconds + 1) + 20) << "reads made one by one";
}

TEST(PollStreak, TwoReadsWithTheSameAnswerAreNotSkipped) {
  // A program that reads the port a fixed number of times (not a wait) sees each read's time.
  for (bool skip : {false, true}) {
    StartTestMachine();
    Settings.skipBusyWaits = skip;
    PassUntil(RetraceStart(1) + RetraceLength + 10000);
    const VirtualTime before = MachineTime();
    ReadPort(0x3DA);
    ReadPort(0x3DA);
    EXPECT_EQ(MachineTime() - before, 2 * CostLength(CostItem::PortRead));
    EXPECT_EQ(SkippedPortReadCount(), 0u);
  }
}

// Events run in time order, and those due at one time in the order of their places: as they
// were scheduled, or as the places were kept, whatever order they come in.
namespace {
std::vector<std::pair<VirtualTime, int>> EventsRun;
template <int Tag>
void NoteEvent(VirtualTime due) { EventsRun.push_back({due, Tag}); }
}  // namespace

TEST(Events, RunInTimeOrderAndTiesInTheOrderOfTheirPlaces) {
  StartTestMachine();
  EventsRun.clear();
  const VirtualTime base = MachineTime() + Milliseconds;
  const uint64_t kept = ReserveEventPlaces(3);  // places before anything scheduled below
  ScheduleHostEvent(base + 2, NoteEvent<1>);
  ScheduleHostEvent(base, NoteEvent<2>);
  ScheduleHostEvent(base + 2, NoteEvent<3>);
  ScheduleHostEventInPlace(kept + 2, base + 2, NoteEvent<4>);
  ScheduleHostEvent(base, NoteEvent<5>);
  ScheduleHostEventInPlace(kept, base + 2, NoteEvent<6>);
  ScheduleHostEvent(base + 1, NoteEvent<7>);
  ScheduleHostEventInPlace(kept + 1, base, NoteEvent<8>);
  for (int tag : {9, 10, 11, 12}) ScheduleHostEvent(base + 3, tag % 2 ? NoteEvent<9> : NoteEvent<10>);
  PassUntil(base + 4);
  const std::vector<std::pair<VirtualTime, int>> expected = {
      {base, 8},     {base, 2},     {base, 5},     {base + 1, 7}, {base + 2, 6}, {base + 2, 4},
      {base + 2, 1}, {base + 2, 3}, {base + 3, 9}, {base + 3, 10}, {base + 3, 9}, {base + 3, 10}};
  EXPECT_EQ(EventsRun, expected);
}
