// The machine's one clock: virtual nanoseconds since power-on, and what each call costs.
// Time moves only when the program calls the machine: every call is charged its cost
// (cost_table.h) and then what has come due is delivered (timer ticks, key bytes, the end of a
// voice, frames for the host). The clock itself keeps only time and costs (clock.cpp); the
// wiring (wiring.cpp) delivers the due events and interrupts.
#pragma once
#include <cstdint>

#include "machine/hardware/cost_table.h"
#include "machine/virtual_time.h"

// The current virtual time (the clock's own variable, read inline by the check below).
extern VirtualTime ClockTime;
VirtualTime MachineTime();

// Adds the cost of `count` calls of a kind to the clock, scaled by PC_CPU for CPU work; the
// virtual time it took.
VirtualTime AddCost(CostItem item, uint32_t count);
// The virtual time one call of a kind takes (what AddCost(item, 1) adds).
VirtualTime CostLength(CostItem item);
// Sets the clock to `t` (time passing: the wiring moves it to each due event in turn).
void SetClock(VirtualTime t);
// Power-on: time 0, costs scaled for a CPU `cpu` times the reference PC's speed.
void ResetClock(double cpu);

// ---- Charging and delivery (wiring.cpp) ----
// Charges one call of the given kind, then delivers due events. Every service of the machine
// begins with this.
void ChargeCost(CostItem item, uint32_t count = 1);

// Charges a block write of `count` bytes to `destination` (a pointer into Memory): video
// memory is written at the speed of the card's bus, other memory at the CPU's.
void ChargeMemoryWrite(const void* destination, uint32_t count);

// Lets exactly `length` of virtual time pass (not scaled by PC_CPU), delivering every event
// on the way at its own time. Delay and busy waits use it.
void PassTime(VirtualTime length);

// Before this time a charged call has nothing to deliver: no event is due, the host's poll is
// not, no interrupt line is raised, and no pause or break waits. The wiring works it out after
// each delivery; what may bring something sooner lowers it: an event scheduled, a line raised,
// a handler run (it may have paused the PC), a break asked for.
extern VirtualTime DeliveryDeadline;
inline void DeliverAtNextCall() { DeliveryDeadline = 0; }
void LowerDeliveryDeadline(VirtualTime due);

// Delivers everything due at the current time (interrupts permitting). The check of the
// deadline is inline: most calls have nothing to deliver.
void DeliverWhatIsDue();
inline void DeliverDueEvents() {
  if (ClockTime < DeliveryDeadline) return;
  DeliverWhatIsDue();
}
