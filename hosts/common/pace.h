// Keeping virtual time in step with the wall clock, for hosts that run in real time. Wall time
// maps onto virtual time from one absolute base (no drift). The PC runs a frame at a time: once
// virtual time has caught up with the wall clock, the host waits until the wall clock reaches
// the next vertical retrace, taking input as it comes (each key at the virtual time it came),
// and the PC then runs up to that retrace at once and shows its frame. So a paced host wakes
// about 70 times a second (less where its waiter sleeps through frames that cannot change),
// never spins, shows each frame as soon as the PC has drawn it, and input lands when it came.
// When virtual time falls more than 20 ms behind that schedule (the process was stopped, a
// window dragged) the lag is forgotten instead of raced after.
#pragma once
#include <cstdint>

#include "machine/seam.h"

// Takes the wall clock now as the base for virtual time `now` (at power-on).
void StartPacing(VirtualTime now);
// Called from the host's Poll: waits while virtual time is ahead, as above.
void KeepPace(VirtualTime now);

// The wall clock (CLOCK_MONOTONIC) in nanoseconds, and the virtual time an instant of it maps
// to (never before the machine's time `now`).
uint64_t WallNanoseconds();
VirtualTime PacedTime(uint64_t wall, VirtualTime now);
// The wall clock's time for virtual time `t` on the schedule.
uint64_t PacedWall(VirtualTime t);
// Sleeps until the wall clock reaches `wall`.
void SleepUntilWall(uint64_t wall);
// The first vertical retrace after `now`: where a frame-paced PC stops to wait.
VirtualTime NextRetrace(VirtualTime now);

// How the host waits for the wall clock to reach `wall` while the PC stands at `now`, taking
// its input meanwhile (queued at PacedTime of its arrival). Without one, the host just sleeps.
// A waiter that waited on past `wall` on purpose (a picture standing still through a key wait)
// returns the virtual time it waited for: until the PC has caught up with that, its lag behind
// the wall clock is not forgotten. Otherwise it returns `now`.
using PaceWaiter = VirtualTime (*)(uint64_t wall, VirtualTime now);
void SetPaceWaiter(PaceWaiter waiter);
