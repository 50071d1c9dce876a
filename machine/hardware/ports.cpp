#include "machine/hardware/ports.h"

#include <vector>

#include "machine/cpu.h"
#include "machine/hardware/clock.h"

namespace {
struct PortRange {
  uint16_t first, last;
  PortReader reader;
  PortWriter writer;
};
std::vector<PortRange> Ranges;

const PortRange* FindRange(uint16_t port) {
  for (const PortRange& range : Ranges)
    if (port >= range.first && port <= range.last) return &range;
  return nullptr;
}
}  // namespace

void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  Ranges.push_back({first, last, reader, writer});
}

void ResetPorts() { Ranges.clear(); }

uint8_t ReadPort(uint16_t port) {
  ChargeCost(CostItem::PortRead);
  const PortRange* range = FindRange(port);
  return range && range->reader ? range->reader(port) : 0xFF;  // an open bus reads all ones
}

void WritePort(uint16_t port, uint8_t value) {
  ChargeCost(CostItem::PortWrite);
  const PortRange* range = FindRange(port);
  if (range && range->writer) range->writer(port, value);
}
