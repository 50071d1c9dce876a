/*
 * Adds the cost of charged calls to a virtual clock, using single-call costs that ResetClock works
 * out beforehand; until it runs they are zero.
 */
#include "machine/hardware/clock.h"

VirtualTime ClockTime = 0;

namespace {
double CpuScale = 1.0;  // cost multiplier: 1 / PC_CPU
constexpr int CostItems = static_cast<int>(CostItem::Count);
VirtualTime CostOfOne[CostItems] = {};  // what one call of each kind takes at this CPU's speed

VirtualTime ScaledCost(const CostEntry& entry, uint32_t count) {
  double cost = static_cast<double>(entry.nanoseconds) * count;
  if (entry.scalesWithCpu) cost *= CpuScale;
  // The fraction is dropped after multiplying by the count: at cpu 3 one MemoryMove of 10 ns costs
  // 3, but a hundred cost 333, not 300.
  return static_cast<VirtualTime>(cost);
}
}  // namespace

VirtualTime MachineTime() { return ClockTime; }

VirtualTime AddCost(CostItem item, uint32_t count) {
  const int index = static_cast<int>(item);
  const VirtualTime length = count == 1 ? CostOfOne[index] : ScaledCost(CostTable[index], count);
  ClockTime += length;
  return length;
}

VirtualTime CostLength(CostItem item) { return CostOfOne[static_cast<int>(item)]; }

void SetClock(VirtualTime t) { ClockTime = t; }

void ResetClock(double cpu) {
  ClockTime = 0;
  CpuScale = 1.0 / cpu;
  for (int i = 0; i < CostItems; ++i) CostOfOne[i] = ScaledCost(CostTable[i], 1);
}
