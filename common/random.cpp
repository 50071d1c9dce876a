/*
 * Draws bounded numbers by stepping one shared seed.
 */
#include "common/random.h"

uint32_t RandSeed = 0;

uint16_t Random(uint16_t bound) {
  RandSeed = RandSeed * 134775813u + 1u;
  // Avoids a modulo by zero; the seed has still advanced.
  if (bound == 0) return 0;
  return static_cast<uint16_t>((RandSeed >> 16) % bound);
}
