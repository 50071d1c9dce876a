// The machine's timeline: devices schedule the moments at which something happens to them,
// and the wiring runs each in time order once the clock has passed it.
#pragma once
#include <cstdint>

#include "machine/virtual_time.h"

using EventHandler = void (*)(VirtualTime due);
// Whether an event, were it due now, would be quiet: it runs none of the program's code and
// changes nothing a program waiting for a key could see (a frame, mixing silence, the BIOS's
// own clock tick).
using QuietTest = bool (*)();
// Calls `handler` once the clock reaches `due`. Handlers may schedule again. `quiet` tells
// whether the event is quiet (none: never).
void ScheduleEvent(VirtualTime due, EventHandler handler, QuietTest quiet = nullptr);
// Keeps `count` places in the order of scheduling (events due at one time run in the order of
// their places) and returns the first; an event scheduled later in a kept place runs as if it
// had been scheduled when the place was kept.
uint64_t ReserveEventPlaces(uint64_t count);
void ScheduleEventInPlace(uint64_t place, VirtualTime due, EventHandler handler, QuietTest quiet = nullptr);
// The earliest pending event time, or NeverTime.
VirtualTime NextEventTime();
// The earliest pending event that is not quiet now, or NeverTime.
VirtualTime NextWakingEventTime();
// Takes the earliest event if it is due by `now`.
bool TakeDueEvent(VirtualTime now, VirtualTime& due, EventHandler& handler);
// Power-on: no events.
void ClearEvents();
