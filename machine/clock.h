// The machine's one clock: virtual nanoseconds since power-on.
// Time moves only when the program calls the machine; every call is charged its cost
// (cost_table.h) and then delivers whatever has come due (timer ticks, key bytes, the end
// of a voice, frames for the host).
#pragma once
#include <cstdint>

#include "machine/cost_table.h"

using VirtualTime = uint64_t;  // nanoseconds since power-on

constexpr VirtualTime Microseconds = 1000;
constexpr VirtualTime Milliseconds = 1000 * Microseconds;
constexpr VirtualTime Seconds = 1000 * Milliseconds;

// The current virtual time.
VirtualTime MachineTime();

// Charges one call of the given kind, scaled by PC_CPU for CPU work, then delivers due events.
// Every service of the machine begins with this; program code calls it where the reference PC
// did work that no service call stands for.
void ChargeCost(CostItem item, uint32_t count = 1);

// Charges a block write of `count` bytes by program code to `destination` (a pointer into
// Memory): video memory is written at the speed of the card's bus, other memory at the CPU's.
void ChargeMemoryWrite(const void* destination, uint32_t count);

// Lets exactly `length` of virtual time pass (not scaled by PC_CPU), delivering every event
// on the way at its own time. Delay and busy waits use it.
void PassTime(VirtualTime length);

// Delivers everything due at the current time (interrupts permitting). Called by every
// service after charging its cost.
void DeliverDueEvents();
