// Blank fonts, for a build without the font generator (it replaces this file).
#include "machine/fonts.h"

extern const uint8_t RomFont8x8[128 * 8] = {};
extern const uint8_t VgaFont8x16[256 * 16] = {};
