// The two character sets of the PC: the 8 x 8 BIOS font (codes 0 to 127, copied to F000:FA6E at
// power-on) and the 8 x 16 code-page-437 VGA text font that hosts draw text mode with.
// One byte per glyph row, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

extern const uint8_t RomFont8x8[128 * 8];
extern const uint8_t VgaFont8x16[256 * 16];
