// Heap procedures of the runtime over the machine's heap.
#pragma once
#include <cstdint>

// Allocates `size` bytes; run-time error 203 (heap overflow) when no block is large enough.
uint8_t* GetMem(uint32_t size);
void FreeMem(uint8_t* block, uint32_t size);
uint32_t MaxAvail();  // largest free block
uint32_t MemAvail();  // total free
