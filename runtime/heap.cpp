/*
 * Charges the cost of each allocation and release, passes it to the machine's heap and turns a
 * failure into a run-time error.
 */
#include "runtime/heap.h"

#include "machine/dos/heap.h"
#include "machine/hardware/clock.h"
#include "machine/memory.h"
#include "runtime/system.h"

uint8_t* GetMem(uint32_t size) {
  ChargeCost(CostItem::HeapAllocate);
  uint8_t* block = HeapAllocate(size);
  if (!block) RunError(ErrorHeapOverflow);
  return block;
}

void FreeMem(uint8_t* block, uint32_t size) {
  ChargeCost(CostItem::HeapRelease);
  // Null or a pointer outside the machine's memory never reaches HeapRelease.
  if (block < Memory || block >= Memory + MemorySize) RunError(ErrorInvalidPointer);
  HeapRelease(block, size);
}

uint32_t MaxAvail() { return HeapLargestFreeBlock(); }
uint32_t MemAvail() { return HeapTotalFree(); }
