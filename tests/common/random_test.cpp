/*
 * Pins the numbers and the seed: a call sets RandSeed to RandSeed * 134775813 + 1 modulo 2^32,
 * then returns its upper 16 bits modulo the bound.
 */
#include "common/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SequenceFromSeedZero) {
  RandSeed = 0;
  const uint16_t expected[] = {0, 2056, 26429, 13276, 17886, 14017, 20885, 10603, 24395, 27896};
  for (uint16_t number : expected) EXPECT_EQ(Random(30000), number);
}

TEST(Random, SeedAdvancesAndBoundHolds) {
  RandSeed = 0xFFFFFFFFu;
  EXPECT_EQ(Random(100), static_cast<uint16_t>(((0xFFFFFFFFu * 134775813u + 1u) >> 16) % 100));
  EXPECT_EQ(RandSeed, 0xFFFFFFFFu * 134775813u + 1u);
  RandSeed = 12345;
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 300; ++i) {
    uint16_t number = Random(3);
    ASSERT_LT(number, 3);
    seen[number] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_EQ(Random(1), 0);
  uint32_t before = RandSeed;
  // A bound of 0 gives 0 without dividing, yet still advances the seed.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(RandSeed, before * 134775813u + 1u);
}

}  // namespace
