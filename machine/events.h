// The machine's timeline: devices schedule the moments at which something happens to them,
// and DeliverDueEvents runs each in time order once the clock has passed it.
#pragma once
#include <cstdint>

#include "machine/clock.h"

using EventHandler = void (*)(VirtualTime due);
// Calls `handler` once the clock reaches `due`. Handlers may schedule again.
void ScheduleEvent(VirtualTime due, EventHandler handler);
// The earliest pending event time, or UINT64_MAX.
VirtualTime NextEventTime();
