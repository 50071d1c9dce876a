/*
 * Hands out stretches of Memory from an address-sorted list of free blocks kept outside the heap
 * itself. Allocation cuts from the low end of the first block that fits; release puts the stretch
 * back and merges it with free neighbours. HeapReset must run first, since the list starts empty.
 */
#include "machine/dos/heap.h"

#include <vector>

#include "machine/memory.h"

namespace {
constexpr uint32_t HeapStart = 0x10000;  // conventional memory above the program
constexpr uint32_t HeapLimit = 0xA0000;  // where video memory begins
constexpr uint32_t Granularity = 8;

struct FreeBlock {
  uint32_t start, size;
};
std::vector<FreeBlock> FreeList;  // sorted by address, never adjacent

// 13 bytes become 16; a multiple of 8 stays as it is.
uint32_t RoundUp(uint32_t size) { return (size + Granularity - 1) / Granularity * Granularity; }
}  // namespace

uint32_t HeapCapacity() { return HeapLimit - HeapStart; }

void HeapReset(uint32_t size) {
  FreeList.clear();
  size = size / Granularity * Granularity;
  if (size > HeapCapacity()) size = HeapCapacity();
  if (size) FreeList.push_back({HeapStart, size});
}

uint8_t* HeapAllocate(uint32_t size) {
  size = RoundUp(size == 0 ? 1 : size);
  for (size_t i = 0; i < FreeList.size(); ++i) {
    FreeBlock& block = FreeList[i];
    if (block.size < size) continue;
    uint8_t* result = Memory + block.start;
    block.start += size;
    block.size -= size;
    if (block.size == 0) FreeList.erase(FreeList.begin() + static_cast<long>(i));
    return result;
  }
  return nullptr;
}

void HeapRelease(uint8_t* block, uint32_t size) {
  if (!block) return;
  // No size is stored with a block, so the caller must pass the size it allocated with; 0 becomes
  // 8 here as in HeapAllocate.
  size = RoundUp(size == 0 ? 1 : size);
  uint32_t start = static_cast<uint32_t>(block - Memory);
  size_t i = 0;
  while (i < FreeList.size() && FreeList[i].start < start) ++i;
  FreeList.insert(FreeList.begin() + static_cast<long>(i), {start, size});
  // The block after is merged first, because that erase leaves index i valid for the merge with
  // the block before.
  if (i + 1 < FreeList.size() && FreeList[i].start + FreeList[i].size == FreeList[i + 1].start) {
    FreeList[i].size += FreeList[i + 1].size;
    FreeList.erase(FreeList.begin() + static_cast<long>(i) + 1);
  }
  if (i > 0 && FreeList[i - 1].start + FreeList[i - 1].size == FreeList[i].start) {
    FreeList[i - 1].size += FreeList[i].size;
    FreeList.erase(FreeList.begin() + static_cast<long>(i));
  }
}

uint32_t HeapLargestFreeBlock() {
  uint32_t largest = 0;
  for (const FreeBlock& block : FreeList)
    if (block.size > largest) largest = block.size;
  return largest;
}

uint32_t HeapTotalFree() {
  uint32_t total = 0;
  for (const FreeBlock& block : FreeList) total += block.size;
  return total;
}
