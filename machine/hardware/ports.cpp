#include "machine/hardware/ports.h"

#include <algorithm>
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

// Where in the program a read comes from: natively the address the read returns to; in the
// browser's build, which cannot tell that, the read's place in the source (file and line).
struct ReadPlace {
  const void* address = nullptr;  // null: not known
  int line = 0;
  bool operator==(const ReadPlace&) const = default;
};

// The poll streak: reads of one port from one place in the program, with nothing the program could see happening in the machine from the start of
// one to the start of the next (events and host polls are no part of the program: they only
// stop a skip).
struct PollStreak {
  uint16_t port = 0;
  ReadPlace site;
  uint8_t value = 0;           // the answer of the last read
  uint32_t same = 0;           // reads in a row with that answer (0: no streak)
  uint64_t activityAfter = 0;  // MachineActivity after the last read
  // The answers after which the loop went round again, and how often: a loop that went on
  // after an answer twice goes on after it again, so the skip runs on through the spans of
  // time with that answer. At most a few answers: a status port has four.
  static constexpr int Kinds = 4;
  uint8_t wentOnAfter[Kinds] = {};
  uint32_t wentOnCount[Kinds] = {};
  int kinds = 0;
};
PollStreak Streak;
uint64_t Reads = 0, SkippedReads = 0;

const PortRange* FindRange(uint16_t port) {
  const uint8_t index = RangeOfPort[port];
  return index ? &Ranges[index - 1] : nullptr;
}

// The loop of the streak went on after answer `value` once more.
void NoteWentOn(uint8_t value) {
  for (int i = 0; i < Streak.kinds; ++i)
    if (Streak.wentOnAfter[i] == value) {
      ++Streak.wentOnCount[i];
      return;
    }
  if (Streak.kinds == PollStreak::Kinds) return;
  Streak.wentOnAfter[Streak.kinds] = value;
  Streak.wentOnCount[Streak.kinds++] = 1;
}

// The answers the loop has gone on after twice.
AnswerSet AnswersGoneOnAfter() {
  AnswerSet answers;
  for (int i = 0; i < Streak.kinds; ++i)
    if (Streak.wentOnCount[i] >= StreakBeforeSkip) answers.set(Streak.wentOnAfter[i]);
  return answers;
}

// The end of the skip: the first time the answer changes to one the loop has not gone on after
// twice (or, where the read's place is not known, the first change at all), or the limit.
VirtualTime SkipEnd(uint16_t port, const PolledPort& polled, VirtualTime last, VirtualTime limit) {
  VirtualTime end = polled.changeTime(port, last);
  if (Streak.site.address != nullptr) {
    const AnswerSet answers = AnswersGoneOnAfter();
    while (end < limit && answers.test(polled.answerAt(port, end)))
      end = polled.leaveTime ? polled.leaveTime(port, end, answers) : polled.changeTime(port, end);
  }
  return std::min(end, limit);
}

// Charges, in one step, the reads of the streak that would get an answer the loop goes on
// after before an event falls due or the host is polled: the wait goes on through each of them.
void SkipPollStreak(uint16_t port, const PolledPort& polled) {
  const VirtualTime readLength = CostLength(CostItem::PortRead);
  if (readLength == 0) return;
  const VirtualTime last = MachineTime();  // the time of the last read
  VirtualTime limit = NextEventTime();
  if (NextHostPollTime() < limit) limit = NextHostPollTime();
  if (limit <= last + readLength) return;
  const VirtualTime end = SkipEnd(port, polled, last, limit);
  if (end <= last + readLength) return;
  const uint64_t skipped = (end - last - 1) / readLength;  // each lands before `end`
  SetClock(last + skipped * readLength);
  Reads += skipped;
  SkippedReads += skipped;
}

bool StreakGoesOn(uint16_t port, const ReadPlace& site, uint64_t activityBefore) {
  return Streak.same > 0 && Streak.port == port && Streak.site == site && Streak.activityAfter == activityBefore;
}

void NoteRead(uint16_t port, const ReadPlace& site, uint8_t value, bool goesOn, uint64_t activityBefore) {
  const bool quiet = MachineActivity == activityBefore + 1;  // only this read's own charge
  if (!quiet || !goesOn) {
    Streak = PollStreak{};
    Streak.port = port;
    Streak.site = site;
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

// Where the program reads the port from. A loop reads from one place; two loops one after the
// other read from two.
[[gnu::always_inline]] inline ReadPlace ReadSite(const char* file, int line) {
#if defined(__EMSCRIPTEN__)
  return {file, line};
#else
  (void)file;
  (void)line;
  return {__builtin_extract_return_addr(__builtin_return_address(0)), 0};
#endif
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

[[gnu::noinline]] uint8_t ReadPort(uint16_t port, const char* file, int line) {
  const ReadPlace site = ReadSite(file, line);
  const PortRange* range = FindRange(port);
  const uint64_t activityBefore = MachineActivity;
  const bool goesOn = StreakGoesOn(port, site, activityBefore);
  if (goesOn) NoteWentOn(Streak.value);
  if (goesOn && Settings.skipBusyWaits && range && range->polled && Streak.same >= StreakBeforeSkip)
    SkipPollStreak(port, *range->polled);
  ++Reads;
  ChargeCost(CostItem::PortRead);
  const uint8_t value = range && range->reader ? range->reader(port) : 0xFF;  // an open bus reads all ones
  NoteRead(port, site, value, goesOn, activityBefore);
  return value;
}

void WritePort(uint16_t port, uint8_t value) {
  ChargeCost(CostItem::PortWrite);
  const PortRange* range = FindRange(port);
  if (range && range->writer) range->writer(port, value);
}

uint64_t PortReadCount() { return Reads; }
uint64_t SkippedPortReadCount() { return SkippedReads; }
