// The machine's timeline: devices schedule the moments at which something happens to them,
// and the wiring runs each in time order once the clock has passed it.
#pragma once
#include <cstdint>

#include "machine/virtual_time.h"

using EventHandler = void (*)(VirtualTime due);
// Calls `handler` once the clock reaches `due`. Handlers may schedule again.
void ScheduleEvent(VirtualTime due, EventHandler handler);
// The earliest pending event time, or NeverTime.
VirtualTime NextEventTime();
// Takes the earliest event if it is due by `now`.
bool TakeDueEvent(VirtualTime now, VirtualTime& due, EventHandler& handler);
// Power-on: no events.
void ClearEvents();
