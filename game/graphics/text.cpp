#include "game/graphics/text.h"

#include "game/graphics/graphics.h"
#include "machine/memory.h"

namespace {

constexpr int GlyphRows = 8;
constexpr int GlyphWidth = 8;
constexpr uint8_t RomFontCodes = 128;

// Glyph row j of code c from the BIOS font. The ROM holds codes 0 to 127 only; the others are
// drawn blank.
uint8_t GlyphBits(uint8_t code, int row) {
  if (code >= RomFontCodes) return 0;
  return RealPointer(RomFontSegment, RomFontOffset)[code * GlyphRows + row];
}

// The colour ramp of one text: climbs from firstColour to lastColour, then back down to
// firstColour, and so on; never turns when lastColour is not above firstColour.
struct ColourRamp {
  uint8_t first = 0, last = 0;
  uint8_t ramp = 0;
  int step = 1;

  uint8_t Colour() const { return static_cast<uint8_t>(first + ramp); }
  void Advance() {
    ramp = static_cast<uint8_t>(ramp + step);
    if (first + ramp == last) step = -1;
    if (ramp == 0) step = 1;
  }
};

}  // namespace

uint16_t TextWidth(const std::string& text) { return static_cast<uint16_t>(GlyphWidth * text.size()); }

void DrawGlyphRow(int16_t x, int16_t y, uint8_t bits, uint8_t colour) {
  for (int k = 0; k < GlyphWidth; ++k) {
    if (bits & (0x80 >> k)) PutPixel(static_cast<int16_t>(x + k), y, colour);
  }
}

void DrawText(int16_t x, int16_t y, const std::string& text, uint8_t firstColour,
              uint8_t lastColour) {
  int left = x, top = y;
  if (left < ClipLeft) left = ClipLeft;
  if (top < ClipTop) top = ClipTop;
  int cx = left, cy = top;
  ColourRamp ramp{firstColour, lastColour};
  for (const char character : text) {
    const auto code = static_cast<uint8_t>(character);
    if (code == TextLineBreak) {
      cx = left;
      cy += TextLinePitch;
      if (cy > ClipBottom) return;
      continue;
    }
    for (int j = 0; j < GlyphRows; ++j) {
      DrawGlyphRow(static_cast<int16_t>(cx), static_cast<int16_t>(cy + j), GlyphBits(code, j),
                   ramp.Colour());
      ramp.Advance();
    }
    cx += GlyphWidth;
    if (cx > ClipRight) {
      cx = left;
      cy += TextLinePitch;
      if (cy > ClipBottom) return;
    }
  }
}
