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

void DrawPattern(int height, uint8_t even, uint8_t odd, uint8_t* rows) {
  for (int row = 0; row < height; ++row) rows[row] = (row % 2 == 0) ? even : odd;
}

}  // namespace

bool DrawGlyph(int code, int height, uint8_t* rows) {
  int half = height / 2;
  switch (code) {
    case 0x00:
    case 0x20:
    case 0xFF:
      DrawPattern(height, 0x00, 0x00, rows);
      return true;
    case 0x10:
    case 0x11:
      DrawSideTriangle(height, code == 0x11, rows);
      return true;
    case 0xB0:
      DrawPattern(height, 0x11, 0x44, rows);
      return true;
    case 0xB1:
      DrawPattern(height, 0x55, 0xAA, rows);
      return true;
    case 0xB2:
      DrawPattern(height, 0xDD, 0x77, rows);
      return true;
    case 0xDB:
      DrawPattern(height, 0xFF, 0xFF, rows);
      return true;
    case 0xDC:
      for (int row = 0; row < height; ++row) rows[row] = row >= half ? 0xFF : 0x00;
      return true;
    case 0xDD:
      DrawPattern(height, 0xF0, 0xF0, rows);
      return true;
    case 0xDE:
      DrawPattern(height, 0x0F, 0x0F, rows);
      return true;
    case 0xDF:
      // The PC's upper half of 16 rows is seven rows high.
      for (int row = 0; row < height; ++row) rows[row] = row < (height == 16 ? 7 : half) ? 0xFF : 0x00;
      return true;
    default:
      return false;
  }
}
