// Keeping virtual time in step with the wall clock, for hosts that run in real time: wall time
// maps onto virtual time from one absolute base (no drift); when virtual time runs more than
// 1 ms ahead the host sleeps (it never spins); when it falls more than 20 ms behind (the process
// was stopped, a window dragged) the lag is forgotten instead of raced after.
#pragma once
#include "machine/seam.h"

// Takes the wall clock now as the base for virtual time `now` (at power-on).
void StartPacing(VirtualTime now);
// Called from the host's Poll: sleeps while virtual time is ahead.
void KeepPace(VirtualTime now);
