#include "machine/hardware/ports.h"

#include <vector>

#include "machine/cpu.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/internal.h"

namespace {
struct PortRange {
  uint16_t first, last;
  PortReader reader;
  PortWriter writer;
  const PolledPort* polled;
};
std::vector<PortRange> Ranges;
uint8_t RangeOfPort[0x10000];  // 1 + the index into Ranges, 0 where no device answers

// Two same answers in a row are a program waiting in a loop: a third read with the same answer
// only takes it round the loop once more.
constexpr uint32_t StreakBeforeSkip = 2;

// The poll streak: reads of one port, with nothing the program could see happening in the
// machine from the start of one to the start of the next (events and host polls are no part of
// the program: they only stop a skip).
struct PollStreak {
  uint16_t port = 0;
  uint8_t value = 0;           // the answer of the last read
  uint32_t same = 0;           // reads in a row with that answer (0: no streak)
  uint64_t activityAfter = 0;  // MachineActivity after the last read
};
PollStreak Streak;
uint64_t Reads = 0, SkippedReads = 0;

const PortRange* FindRange(uint16_t port) {
  const uint8_t index = RangeOfPort[port];
  return index ? &Ranges[index - 1] : nullptr;
}

// Charges, in one step, the reads of the streak that would get the same answer again before an
// event falls due or the host is polled: the wait goes on through each of them.
void SkipPollStreak(uint16_t port, const PolledPort& polled) {
  const VirtualTime readLength = CostLength(CostItem::PortRead);
  if (readLength == 0) return;
  const VirtualTime last = MachineTime();  // the time of the last read
  VirtualTime limit = NextEventTime();
  if (NextHostPollTime() < limit) limit = NextHostPollTime();
  VirtualTime end = polled.changeTime(port, last);
  if (limit < end) end = limit;
  if (end <= last + readLength) return;
  const uint64_t skipped = (end - last - 1) / readLength;  // each lands before `end`
  SetClock(last + skipped * readLength);
  Reads += skipped;
  SkippedReads += skipped;
}

bool StreakGoesOn(uint16_t port, uint64_t activityBefore) {
  return Streak.same > 0 && Streak.port == port && Streak.activityAfter == activityBefore;
}

void NoteRead(uint16_t port, uint8_t value, bool goesOn, uint64_t activityBefore) {
  const bool quiet = MachineActivity == activityBefore + 1;  // only this read's own charge
  if (!quiet || !goesOn) {
    Streak = PollStreak{};
    Streak.port = port;
    Streak.value = value;
    Streak.same = quiet ? 1 : 0;
  } else if (value == Streak.value) {
    ++Streak.same;
  } else {
    Streak.value = value;
    Streak.same = 1;
  }
  Streak.activityAfter = MachineActivity;
}
}  // namespace

void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer, const PolledPort* polled) {
  Ranges.push_back({first, last, reader, writer, polled});
  for (uint32_t port = first; port <= last; ++port)
    if (!RangeOfPort[port]) RangeOfPort[port] = static_cast<uint8_t>(Ranges.size());
}

void ResetPorts() {
  Ranges.clear();
  for (uint8_t& index : RangeOfPort) index = 0;
  Streak = PollStreak{};
  Reads = SkippedReads = 0;
}

uint8_t ReadPort(uint16_t port) {
  const PortRange* range = FindRange(port);
  const uint64_t activityBefore = MachineActivity;
  const bool goesOn = StreakGoesOn(port, activityBefore);
  if (goesOn && Settings.skipBusyWaits && range && range->polled && Streak.same >= StreakBeforeSkip)
    SkipPollStreak(port, *range->polled);
  ++Reads;
  ChargeCost(CostItem::PortRead);
  const uint8_t value = range && range->reader ? range->reader(port) : 0xFF;  // an open bus reads all ones
  NoteRead(port, value, goesOn, activityBefore);
  return value;
}

void WritePort(uint16_t port, uint8_t value) {
  ChargeCost(CostItem::PortWrite);
  const PortRange* range = FindRange(port);
  if (range && range->writer) range->writer(port, value);
}

uint64_t PortReadCount() { return Reads; }
uint64_t SkippedPortReadCount() { return SkippedReads; }
