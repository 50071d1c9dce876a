/*
 * Keeps pending events in a binary heap ordered by due time and then by place number. Scheduling
 * takes a number, appends the event and sifts it up; TakeDueEvent removes the earliest one if it
 * is due and leaves running the handler to its caller. Places can be reserved ahead, so an event
 * added later can still come before others of the same time.
 */
#include "machine/hardware/events.h"

#include "machine/hardware/clock.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {
struct PendingEvent {
  VirtualTime due;
  uint64_t order;  // events due at the same time run in the order they were scheduled
  EventHandler handler;
  QuietTest quiet;
};
std::vector<PendingEvent> Pending;  // a small binary heap, earliest first
uint64_t NextOrder = 0;

bool Later(const PendingEvent& a, const PendingEvent& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}
void SiftUp(size_t i) {
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (!Later(Pending[parent], Pending[i])) break;
    std::swap(Pending[parent], Pending[i]);
    i = parent;
  }
}
void SiftDown(size_t i) {
  for (;;) {
    size_t smallest = i, left = 2 * i + 1, right = left + 1;
    if (left < Pending.size() && Later(Pending[smallest], Pending[left])) smallest = left;
    if (right < Pending.size() && Later(Pending[smallest], Pending[right])) smallest = right;
    if (smallest == i) return;
    std::swap(Pending[smallest], Pending[i]);
    i = smallest;
  }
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
  // A new event may be due before the current deadline, and until that is lowered charged calls
  // would skip delivery.
  LowerDeliveryDeadline(due);
  Pending.push_back({due, place, handler, quiet});
  SiftUp(Pending.size() - 1);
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
  // The last entry fills the gap at the root and then sinks to its place.
  Pending.front() = Pending.back();
  Pending.pop_back();
  if (!Pending.empty()) SiftDown(0);
  return true;
}

void ClearEvents() {
  Pending.clear();
  NextOrder = 0;
}
