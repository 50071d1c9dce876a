/*
 * Advances a virtual nanosecond counter by the cost of each service and runs the events that have
 * become due. ChargeCost and PassTime move the counter, then DeliverDueEvents paces it against the
 * wall clock, runs event handlers and lets pending interrupts through. Handlers may charge time
 * themselves; the Delivering flag and the interrupt check keep that from starting a nested
 * delivery. ResetClock must run after the settings are known, since it derives the CPU scale from
 * them.
 */
#include "machine/clock.h"

#include <ctime>

#include "machine/cpu.h"
#include "machine/events.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/settings.h"

bool TakeDueEvent(VirtualTime now, VirtualTime& due, EventHandler& handler);  // events.cpp
void DeliverPendingInterrupts();                                              // pic.cpp
bool InInterruptHandler();                                                    // pic.cpp
void DeliverBreakRequest();                                                   // machine.cpp

namespace {
VirtualTime Now = 0;
bool Delivering = false;
double CpuScale = 1.0;  // cost multiplier: 1 / PC_CPU

// Wall-clock pacing of interactive hosts.
bool Paced = false;
uint64_t WallBase = 0;         // wall nanoseconds that correspond to VirtualBase
VirtualTime VirtualBase = 0;
VirtualTime NextPaceCheck = 0;
constexpr VirtualTime PaceInterval = 1 * Milliseconds;
constexpr VirtualTime AheadTolerance = 1 * Milliseconds;
constexpr VirtualTime BehindTolerance = 20 * Milliseconds;

uint64_t WallNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void SleepNanoseconds(uint64_t length) {
  timespec request{static_cast<time_t>(length / 1000000000ull),
                   static_cast<long>(length % 1000000000ull)};
  // When a signal cuts the sleep short, nanosleep stores the time left in the request, so the loop
  // sleeps only the remainder.
  while (nanosleep(&request, &request) != 0) {
  }
}

// Keeps virtual time in step with the wall clock: sleeps when ahead, forgets a large lag.
void KeepPace() {
  // At most one check per millisecond of virtual time keeps cheap services cheap. The host is
  // polled even when pacing is off.
  if (Now < NextPaceCheck) return;
  NextPaceCheck = Now + PaceInterval;
  if (Host.Poll) Host.Poll(Now);
  if (!Paced) return;
  uint64_t wall = WallNanoseconds() - WallBase;
  VirtualTime elapsed = Now - VirtualBase;
  // With 50 ms elapsed and 47 ms on the wall, this sleeps 3 ms. A lag of up to 20 ms is made up by
  // not sleeping; at a larger one the wall base moves forward, so that both clocks agree again.
  if (elapsed > wall + AheadTolerance) {
    SleepNanoseconds(elapsed - wall);
  } else if (wall > elapsed + BehindTolerance) {
    WallBase += wall - elapsed;  // the process was stopped: do not race to catch up
  }
}

void RunDueEvents() {
  VirtualTime due;
  EventHandler handler;
  while (TakeDueEvent(Now, due, handler)) {
    // The handler gets the time its event was due, which may be earlier than Now. Interrupts
    // follow each event, so one raised by it need not wait for the rest.
    handler(due);
    DeliverPendingInterrupts();
  }
  DeliverPendingInterrupts();
}
}  // namespace

VirtualTime MachineTime() { return Now; }

void ChargeCost(CostItem item, uint32_t count) {
  const CostEntry& entry = CostTable[static_cast<int>(item)];
  // Three calls at 100 ns with a scale of 0.5 add 150 ns; a fraction of a nanosecond is dropped.
  double cost = static_cast<double>(entry.nanoseconds) * count;
  if (entry.scalesWithCpu) cost *= CpuScale;
  Now += static_cast<VirtualTime>(cost);
  DeliverDueEvents();
}

void ChargeMemoryWrite(const void* destination, uint32_t count) {
  const uint8_t* at = static_cast<const uint8_t*>(destination);
  // Video memory: from the graphics segment to the end of colour text memory.
  const bool video = at >= RealPointer(GraphicsSegment, 0) && at < RealPointer(TextSegment, 0) + 0x8000;
  // The start address alone decides the rate for the whole block.
  ChargeCost(video ? CostItem::VideoMemoryWrite : CostItem::MemoryMove, count);
}

void DeliverDueEvents() {
  // Nothing is lost by returning: events still due are taken by a later call.
  if (Delivering || InInterruptHandler()) return;
  Delivering = true;
  KeepPace();
  RunDueEvents();
  Delivering = false;
  // The break comes after the flag is cleared, so that code it runs can have events delivered
  // again.
  DeliverBreakRequest();
}

void PassTime(VirtualTime length) {
  const VirtualTime target = Now + length;
  if (Delivering || InInterruptHandler()) {  // inside a handler time passes without delivery
    Now = target;
    return;
  }
  // The clock stops at each event on the way: from 1000 with length 500 and an event at 1200, it
  // goes to 1200, delivers, then goes to 1500. An overdue event does not move it back.
  for (;;) {
    VirtualTime next = NextEventTime();
    if (next > target) break;
    if (next > Now) Now = next;
    DeliverDueEvents();
  }
  Now = target;
  DeliverDueEvents();
}

void ResetClock(bool paced) {
  Now = 0;
  Delivering = false;
  CpuScale = 1.0 / Settings.cpu;
  Paced = paced;
  WallBase = WallNanoseconds();
  VirtualBase = 0;
  NextPaceCheck = 0;
}
