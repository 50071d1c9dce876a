/*
 * Copies and fills memory and charges the virtual clock for it: a move by its byte count alone, a
 * fill also by its destination.
 */
#include "runtime/memory.h"

#include <cstring>

#include "machine/hardware/clock.h"

void Move(const void* source, void* destination, uint32_t count) {
  std::memmove(destination, source, count);
  ChargeCost(CostItem::MemoryMove, count);
}

void FillChar(void* destination, uint32_t count, uint8_t value) {
  ChargeMemoryWrite(destination, count);
  std::memset(destination, value, count);
}

void ChargeMemoryWrites(const void* destination, uint32_t count) { ChargeMemoryWrite(destination, count); }
