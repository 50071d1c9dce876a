// The BIOS data area at 0040:0000, as the BIOS services keep it. Programs read it too (the tick
// count, the video mode and cursor), through the places named in memory.h and bios.h.
#pragma once
#include <cstdint>

#include "machine/memory.h"

constexpr uint16_t BiosShiftFlags = 0x0017;      // bit 0 right shift, 1 left, 2 ctrl, 3 alt
constexpr uint16_t BiosKeyboardFlags2 = 0x0018;  // bit 3: paused by the Pause key
// The keyboard buffer's head and tail: BiosBufferHead and BiosBufferTail (memory.h).
constexpr uint16_t BiosBufferStart = 0x001E;     // 16 words up to BiosBufferEnd
constexpr uint16_t BiosBufferEnd = 0x003E;
constexpr uint16_t BiosKeyboardFlags3 = 0x0096;  // bit 0: inside an E1 sequence; bit 1: the last code was E0

// A byte of the BIOS data area, read or written without charge (the BIOS's own accesses).
inline uint8_t& BiosByte(uint16_t offset) { return Memory[LinearAddress({BiosDataSegment, offset})]; }
inline uint32_t BiosLinear(uint16_t offset) { return LinearAddress({BiosDataSegment, offset}); }
