/*
 * Checks the DOS heap's bookkeeping: sizes round up to 8-byte steps, the first hole that fits is
 * taken, and released neighbours become one block again.
 */
#include <gtest/gtest.h>

#include "machine/dos/heap.h"
#include "machine/memory.h"

TEST(Heap, AnswersAndFirstFitReuse) {
  HeapReset(1000);
  EXPECT_EQ(HeapTotalFree(), 1000u);
  EXPECT_EQ(HeapLargestFreeBlock(), 1000u);
  uint8_t* a = HeapAllocate(100);
  uint8_t* b = HeapAllocate(3);  // rounded up to 8
  uint8_t* c = HeapAllocate(200);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b - a, 104);
  EXPECT_EQ(c - b, 8);
  EXPECT_EQ(HeapTotalFree(), 1000u - 104 - 8 - 200);
  HeapRelease(a, 100);
  // The 104-byte hole at a does not touch the 688 bytes behind c, so the tail stays the largest
  // block.
  EXPECT_EQ(HeapLargestFreeBlock(), 1000u - 312);
  EXPECT_EQ(HeapAllocate(50), a) << "first fit takes the freed hole at the front";
  EXPECT_EQ(HeapAllocate(1000), nullptr);
  HeapRelease(a, 50);
  HeapRelease(b, 3);
  HeapRelease(c, 200);
  EXPECT_EQ(HeapLargestFreeBlock(), 1000u) << "freed neighbours merge";
}

TEST(Heap, ExactlyTheLargestBlockFits) {
  HeapReset(64000);
  EXPECT_NE(HeapAllocate(64000), nullptr);
  EXPECT_EQ(HeapAllocate(1), nullptr);
}
