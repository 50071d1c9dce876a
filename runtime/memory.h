// Block moves and fills in program code (REP MOVSB, REP STOSB), charged as the reference PC ran
// them. Program code between calls of the machine costs nothing, so a loop of its own that
// writes memory is charged here too.
#pragma once
#include <cstdint>

// Moves `count` bytes (the areas may overlap), charged at the CPU's speed.
void Move(const void* source, void* destination, uint32_t count);
// Fills `count` bytes with `value`, charged at the speed of the memory they land in.
void FillChar(void* destination, uint32_t count, uint8_t value);
// Charges `count` bytes that program code writes to `destination` by itself: video memory is
// written at the speed of the card's bus, other memory at the CPU's.
void ChargeMemoryWrites(const void* destination, uint32_t count);
