#include "machine/hardware/events.h"

#include "machine/hardware/clock.h"

#include <algorithm>
#include <vector>

namespace {
struct PendingEvent {
  VirtualTime due;
  uint64_t order;  // events due at the same time run in the order they were scheduled
  EventHandler handler;
  QuietTest quiet;
};
// A heap, earliest first: no two events have the same place in the order, so the order in
// which they run is the same whatever the heap's own arrangement.
std::vector<PendingEvent> Pending;
uint64_t NextOrder = 0;

// The heap's order: the later event is the lesser, so the heap's top is the earliest.
bool Later(const PendingEvent& a, const PendingEvent& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}
}  // namespace

void ScheduleEvent(VirtualTime due, EventHandler handler, QuietTest quiet) {
  ScheduleEventInPlace(ReserveEventPlaces(1), due, handler, quiet);
}

uint64_t ReserveEventPlaces(uint64_t count) {
  const uint64_t first = NextOrder;
  NextOrder += count;
  return first;
}

void ScheduleEventInPlace(uint64_t place, VirtualTime due, EventHandler handler, QuietTest quiet) {
  LowerDeliveryDeadline(due);
  Pending.push_back({due, place, handler, quiet});
  std::push_heap(Pending.begin(), Pending.end(), Later);
}

VirtualTime NextEventTime() { return Pending.empty() ? NeverTime : Pending.front().due; }

VirtualTime NextWakingEventTime() {
  VirtualTime earliest = NeverTime;
  // The heap is not ordered by quietness, so its front is not enough and the whole list is
  // scanned; the time test comes first to spare calls of quiet.
  for (const PendingEvent& event : Pending)
    if (event.due < earliest && (event.quiet == nullptr || !event.quiet())) earliest = event.due;
  return earliest;
}

bool TakeDueEvent(VirtualTime now, VirtualTime& due, EventHandler& handler) {
  if (Pending.empty() || Pending.front().due > now) return false;
  due = Pending.front().due;
  handler = Pending.front().handler;
  std::pop_heap(Pending.begin(), Pending.end(), Later);
  Pending.pop_back();
  return true;
}

void ClearEvents() {
  Pending.clear();
  NextOrder = 0;
}
