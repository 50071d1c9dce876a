// Glyphs drawn by rule, for the codes a source font may lack: blanks, the three shades, the
// full and half blocks, and the two side-pointing triangles.
#pragma once
#include <cstdint>

// Draws the code's glyph, 8 pixels wide and `height` rows (8 or 16), into `rows`; false when
// the code is not one drawn by rule.
bool DrawGlyph(int code, int height, uint8_t* rows);
