// The program's heap in conventional memory: first fit, in 8-byte units, with the answers DOS-era
// programs ask for. Its size at power-on is PC_HEAP.
#pragma once
#include <cstdint>

// Returns a pointer into Memory, or nullptr when no free block is large enough.
uint8_t* HeapAllocate(uint32_t size);
void HeapRelease(uint8_t* block, uint32_t size);
uint32_t HeapLargestFreeBlock();
uint32_t HeapTotalFree();
// Resets the heap to one free block of `size` bytes (power-on and tests).
void HeapReset(uint32_t size);
