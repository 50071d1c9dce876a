// The PC's address space: far addresses exist only for its own memory.
#include <gtest/gtest.h>

#include "machine/memory.h"
#include "tests/support/test_support.h"

namespace {

TEST(FarAddresses, AreNormalisedInsideThePcsMemory) {
  const FarPointer first = FarAddressOf(Memory);
  EXPECT_EQ(first, (FarPointer{0, 0}));
  const FarPointer display = FarAddressOf(RealPointer(GraphicsSegment, 0x1234));
  EXPECT_EQ(display, (FarPointer{0xA123, 4}));
  const FarPointer last = FarAddressOf(Memory + MemorySize - 1);
  EXPECT_EQ(last, (FarPointer{0xFFFF, 15}));
}

// A variable of the program outside the PC's memory has no far address: a service that was
// handed one would read or write some other place, so the machine stops with a fault.
TEST(FarAddresses, OfMemoryOutsideThePcAreAMachineFault) {
  static uint8_t outside[16];
  StartTestMachine();
  EXPECT_EXIT(FarAddressOf(outside), ::testing::ExitedWithCode(126),
              "machine fault: a far address of memory outside the PC");
  EXPECT_EXIT(FarAddressOf(Memory + MemorySize), ::testing::ExitedWithCode(126), "machine fault");
}

}  // namespace
