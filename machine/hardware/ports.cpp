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
  PortChangeTime changeTime;
};
std::vector<PortRange> Ranges;
uint8_t RangeOfPort[0x10000];  // 1 + the index into Ranges, 0 where no device answers

// The poll streak: reads of one port giving one answer, each with nothing else happening in
// the machine from its start to the start of the next.
struct PollStreak {
  uint16_t port = 0;
  uint8_t value = 0;
  uint32_t length = 0;       // quiet reads in a row with this answer
  uint64_t activityAfter = 0;  // MachineActivity after the last of them
};
PollStreak Streak;
uint64_t Reads = 0, SkippedReads = 0;

// A streak of two same answers is a program waiting in a loop: a third read that would give
// the same answer again only takes it round the loop once more.
constexpr uint32_t StreakBeforeSkip = 2;

const PortRange* FindRange(uint16_t port) {
  const uint8_t index = RangeOfPort[port];
  return index ? &Ranges[index - 1] : nullptr;
}

// Charges, in one step, the reads of the streak that would come before the answer may change,
// an event falls due or the host is polled: nothing would happen at any of them.
void SkipPollStreak(uint16_t port, const PortRange& range) {
  const VirtualTime readLength = CostLength(CostItem::PortRead);
  if (readLength == 0) return;
  const VirtualTime now = MachineTime();
  VirtualTime limit = range.changeTime(port, now);
  const VirtualTime event = NextEventTime(), poll = NextHostPollTime();
  if (event < limit) limit = event;
  if (poll < limit) limit = poll;
  if (limit <= now + readLength) return;
  const uint64_t reads = (limit - now - 1) / readLength;  // each lands before `limit`
  SetClock(now + reads * readLength);
  Reads += reads;
  SkippedReads += reads;
}

void NoteRead(uint16_t port, uint8_t value, uint64_t activityBefore) {
  const bool quiet = MachineActivity == activityBefore + 1;  // only this read's own charge
  const bool continues = Streak.length > 0 && Streak.port == port && Streak.value == value &&
                         Streak.activityAfter == activityBefore;
  Streak.port = port;
  Streak.value = value;
  Streak.length = !quiet ? 0 : continues ? Streak.length + 1 : 1;
  Streak.activityAfter = MachineActivity;
}
}  // namespace

void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer, PortChangeTime changeTime) {
  Ranges.push_back({first, last, reader, writer, changeTime});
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
  if (Settings.skipBusyWaits && range && range->changeTime && Streak.length >= StreakBeforeSkip &&
      Streak.port == port && Streak.activityAfter == activityBefore)
    SkipPollStreak(port, *range);
  ++Reads;
  ChargeCost(CostItem::PortRead);
  const uint8_t value = range && range->reader ? range->reader(port) : 0xFF;  // an open bus reads all ones
  NoteRead(port, value, activityBefore);
  return value;
}

void WritePort(uint16_t port, uint8_t value) {
  ChargeCost(CostItem::PortWrite);
  const PortRange* range = FindRange(port);
  if (range && range->writer) range->writer(port, value);
}

uint64_t PortReadCount() { return Reads; }
uint64_t SkippedPortReadCount() { return SkippedReads; }
