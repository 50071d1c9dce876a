#include "machine/memory.h"

#include "machine/clock.h"

uint8_t Memory[MemorySize];

FarPointer FarAddressOf(const void* pointer) {
  const uint32_t linear = static_cast<uint32_t>(static_cast<const uint8_t*>(pointer) - Memory);
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) {
  ChargeCost(CostItem::MemoryRead);
  return PeekWord(LinearAddress({segment, offset}));
}
