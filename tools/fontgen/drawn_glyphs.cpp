#include "tools/fontgen/drawn_glyphs.h"

namespace {

// A triangle pointing right, its tip in the middle row: the rows from the top give how many
// pixels from the left edge are set.
void DrawSideTriangle(int height, bool pointsLeft, uint8_t* rows) {
  // Heights 16 and 8: the tip row is longer than the rows around it, as the PC draws it.
  static const int Widths16[] = {0, 1, 2, 3, 4, 5, 7, 5, 4, 3, 2, 1, 0, 0, 0, 0};
  static const int Widths8[] = {1, 3, 5, 7, 5, 3, 1, 0};
  const int* widths = height == 16 ? Widths16 : Widths8;
  for (int row = 0; row < height; ++row) {
    uint8_t bits = static_cast<uint8_t>(0xFF00 >> widths[row]);
    if (pointsLeft) {
      uint8_t mirrored = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (bits & (0x80 >> bit)) mirrored |= static_cast<uint8_t>(0x01 << bit);
      }
      bits = static_cast<uint8_t>(mirrored << 1);  // the tip one column in from the right edge
    }
    rows[row] = bits;
  }
}

// Glyphs whose rows alternate between two patterns: blanks, shades, full and side half blocks.
struct PatternGlyph {
  int code;
  uint8_t even, odd;
};
const PatternGlyph PatternGlyphs[] = {
    {0x00, 0x00, 0x00}, {0x20, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0xB0, 0x11, 0x44}, {0xB1, 0x55, 0xAA},
    {0xB2, 0xDD, 0x77}, {0xDB, 0xFF, 0xFF}, {0xDD, 0xF0, 0xF0}, {0xDE, 0x0F, 0x0F},
};

}  // namespace

bool DrawGlyph(int code, int height, uint8_t* rows) {
  for (const PatternGlyph& glyph : PatternGlyphs) {
    if (glyph.code != code) continue;
    for (int row = 0; row < height; ++row) rows[row] = (row % 2 == 0) ? glyph.even : glyph.odd;
    return true;
  }
  if (code == 0x10 || code == 0x11) {
    DrawSideTriangle(height, code == 0x11, rows);
    return true;
  }
  if (code == 0xDC || code == 0xDF) {
    // The lower half starts at the middle row; the PC's upper half of 16 rows is seven rows high.
    int split = height == 16 && code == 0xDF ? 7 : height / 2;
    for (int row = 0; row < height; ++row) rows[row] = (row < split) == (code == 0xDF) ? 0xFF : 0x00;
    return true;
  }
  return false;
}
