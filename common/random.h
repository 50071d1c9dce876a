// The pseudo-random generator both programs draw from: a 32-bit linear congruential seed.
#pragma once
#include <cstdint>

// The state; 0 at program start. The game seeds it once from the time of day.
extern uint32_t RandSeed;

// Advances the seed (seed := seed * 134775813 + 1, modulo 2^32) and draws a number from 0 to
// bound - 1: the seed's high 16 bits modulo bound. A bound of 0 draws 0.
uint16_t Random(uint16_t bound);
