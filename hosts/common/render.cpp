#include "hosts/common/render.h"

#include <cstring>

namespace {
constexpr uint8_t FirstLineGlyph = 0xC0, LastLineGlyph = 0xDF;
constexpr uint8_t BlinkBit = 0x80;

void RenderText(const Frame& frame, uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase) {
  const int cellWidth = frame.cellWidth, cellHeight = frame.cellHeight;
  const int width = TextColumns * cellWidth;
  auto putPixel = [&](int x, int y, const uint8_t* colour) {
    std::memcpy(rgb + (static_cast<size_t>(y) * width + x) * 3, colour, 3);
  };
  for (int row = 0; row < TextRows; ++row)
    for (int column = 0; column < TextColumns; ++column) {
      const TextCell& cell = frame.cells[row * TextColumns + column];
      const uint8_t* foreground = frame.palette[cell.attribute & 15];
      const uint8_t* background = frame.palette[(cell.attribute >> 4) & 7];
      const bool hidden = (cell.attribute & BlinkBit) && !blinkVisiblePhase;
      const bool lineGlyph = cell.character >= FirstLineGlyph && cell.character <= LastLineGlyph;
      for (int y = 0; y < cellHeight; ++y) {
        const uint8_t bits = hidden ? 0 : frame.font[cell.character * cellHeight + y];
        for (int x = 0; x < cellWidth; ++x) {
          const bool on = x < GlyphWidth ? (bits & (0x80 >> x)) : (lineGlyph && (bits & 1));
          putPixel(column * cellWidth + x, row * cellHeight + y, on ? foreground : background);
        }
      }
    }
  const TextCursor& cursor = frame.cursor;
  if (!cursorVisiblePhase || !cursor.enabled) return;
  const uint8_t attribute = frame.cells[cursor.row * TextColumns + cursor.column].attribute;
  const uint8_t* colour = frame.palette[attribute & 15];
  for (int y = cursor.top; y <= cursor.bottom; ++y)
    for (int x = 0; x < GlyphWidth; ++x)
      putPixel(cursor.column * cellWidth + x, cursor.row * cellHeight + y, colour);
}
}  // namespace

void FrameSize(const Frame& frame, int& width, int& height) {
  const bool graphics = frame.mode == FrameMode::Graphics;
  width = graphics ? GraphicsWidth : TextColumns * frame.cellWidth;
  height = graphics ? GraphicsHeight : TextRows * frame.cellHeight;
}

void FrameToRgb(const Frame& frame, uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase) {
  if (frame.mode == FrameMode::Text) {
    RenderText(frame, rgb, cursorVisiblePhase, blinkVisiblePhase);
    return;
  }
  for (int i = 0; i < GraphicsWidth * GraphicsHeight; ++i)
    std::memcpy(rgb + static_cast<size_t>(i) * 3, frame.palette[frame.pixels[i]], 3);
}
