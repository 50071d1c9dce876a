#include "machine/hardware/clock.h"

namespace {
VirtualTime Now = 0;
double CpuScale = 1.0;  // cost multiplier: 1 / PC_CPU
}  // namespace

VirtualTime MachineTime() { return Now; }

VirtualTime AddCost(CostItem item, uint32_t count) {
  const CostEntry& entry = CostTable[static_cast<int>(item)];
  double cost = static_cast<double>(entry.nanoseconds) * count;
  if (entry.scalesWithCpu) cost *= CpuScale;
  const VirtualTime length = static_cast<VirtualTime>(cost);
  Now += length;
  return length;
}

void SetClock(VirtualTime t) { Now = t; }

void ResetClock(double cpu) {
  Now = 0;
  CpuScale = 1.0 / cpu;
}
