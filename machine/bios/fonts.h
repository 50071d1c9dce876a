// The character sets of the PC, from a video BIOS: the 8 x 8 font (codes 0 to 127, copied to
// F000:FA6E at power-on), and the 8 x 14 (EGA) and 8 x 16 (VGA) code-page-437 text fonts that
// hosts draw text mode with. One byte per glyph row, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

extern const uint8_t RomFont8x8[128 * 8];
extern const uint8_t EgaFont8x14[256 * 14];
extern const uint8_t VgaFont8x16[256 * 16];
