/*
 * Keeps the PC's memory as one array and turns pointers into it back into far addresses, stopping
 * the machine when a pointer lies outside.
 */
#include "machine/memory.h"

#include "machine/hardware/clock.h"
#include "machine/internal.h"

uint8_t Memory[MemorySize];

FarPointer FarAddressOf(const void* pointer) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  const auto first = reinterpret_cast<uintptr_t>(Memory);
  if (address < first || address >= first + MemorySize)
    MachineFault("a far address of memory outside the PC");
  const uint32_t linear = static_cast<uint32_t>(address - first);
  // Linear B8012h becomes B801:0002.
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) {
  ChargeCost(CostItem::MemoryRead);
  return PeekWord(LinearAddress({segment, offset}));
}
