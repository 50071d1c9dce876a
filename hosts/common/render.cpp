/*
 * Turns a frame into pixels through one templated scan-out. ScanOut walks the rectangle asked for
 * and hands each pixel's colour number to a callback. FrameToRgb asks for the whole picture and
 * copies palette bytes; FrameRectToPixels asks for a part and looks the number up in the caller's
 * table. The blink phases are passed in, and two functions here work them out from the frame
 * number.
 */
#include "hosts/common/render.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t FirstLineGlyph = 0xC0, LastLineGlyph = 0xDF;
constexpr uint8_t BlinkBit = 0x80;
constexpr uint64_t CursorBlinkFrames = 16, CharacterBlinkFrames = 32;

// Scans out the part [x0, x1) x [y0, y1) of the picture: put(x, y, colour) for each of its
// pixels, with the palette index (graphics) or colour 0-15 (text) it shows.
template <typename Put>
void ScanOut(const Frame& frame, bool cursorVisiblePhase, bool blinkVisiblePhase, int x0, int y0, int x1, int y1,
             Put put) {
  if (frame.mode == FrameMode::Graphics) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) put(x, y, frame.pixels[y * GraphicsWidth + x]);
    return;
  }
  const int cellWidth = frame.cellWidth, cellHeight = frame.cellHeight;
  const TextCursor& cursor = frame.cursor;
  const bool cursorShown = cursorVisiblePhase && cursor.enabled;
  for (int row = y0 / cellHeight; row * cellHeight < y1; ++row)
    for (int column = x0 / cellWidth; column * cellWidth < x1; ++column) {
      const TextCell& cell = frame.cells[row * TextColumns + column];
      const uint8_t foreground = cell.attribute & 15, background = (cell.attribute >> 4) & 7;
      const bool hidden = (cell.attribute & BlinkBit) && !blinkVisiblePhase;
      const bool lineGlyph = cell.character >= FirstLineGlyph && cell.character <= LastLineGlyph;
      const bool cursorCell = cursorShown && cursor.row == row && cursor.column == column;
      const int left = column * cellWidth, top = row * cellHeight;
      for (int y = std::max(y0, top); y < std::min(y1, top + cellHeight); ++y) {
        const int line = y - top;
        // The font holds cellHeight bytes for each character: at 16 lines, character 65 starts at
        // byte 1040. A hidden character has no bits, but the cursor is still drawn over it.
        const uint8_t bits = hidden ? 0 : frame.font[cell.character * cellHeight + line];
        const bool cursorLine = cursorCell && line >= cursor.top && line <= cursor.bottom;
        for (int x = std::max(x0, left); x < std::min(x1, left + cellWidth); ++x) {
          const int dot = x - left;
          // Dots past GlyphWidth have no bit of their own: line glyphs repeat their last bit there
          // so that they join the next cell, and the others show background, even under the
          // cursor.
          const bool on = dot < GlyphWidth ? (bits & (0x80 >> dot)) || cursorLine : (lineGlyph && (bits & 1));
          put(x, y, on ? foreground : background);
        }
      }
    }
}
}  // namespace

void FrameSize(const Frame& frame, int& width, int& height) {
  const bool graphics = frame.mode == FrameMode::Graphics;
  width = graphics ? GraphicsWidth : TextColumns * frame.cellWidth;
  height = graphics ? GraphicsHeight : TextRows * frame.cellHeight;
}

// Frame 7 shows the cursor, frame 8 hides it.
bool CursorVisiblePhase(const Frame& frame) { return frame.number % CursorBlinkFrames < CursorBlinkFrames / 2; }
bool BlinkVisiblePhase(const Frame& frame) { return frame.number % CharacterBlinkFrames < CharacterBlinkFrames / 2; }

void FrameToRgb(const Frame& frame, uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase) {
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  ScanOut(frame, cursorVisiblePhase, blinkVisiblePhase, 0, 0, width, height, [&](int x, int y, uint8_t colour) {
    std::memcpy(rgb + (static_cast<size_t>(y) * width + x) * 3, frame.palette[colour], 3);
  });
}

void FrameRectToPixels(const Frame& frame, const uint32_t colours[256], bool cursorVisiblePhase,
                       bool blinkVisiblePhase, int x0, int y0, int x1, int y1, uint32_t* out, size_t pitch) {
  ScanOut(frame, cursorVisiblePhase, blinkVisiblePhase, x0, y0, x1, y1, [&](int x, int y, uint8_t colour) {
    // `pitch` counts pixels, not bytes.
    out[static_cast<size_t>(y - y0) * pitch + static_cast<size_t>(x - x0)] = colours[colour];
  });
}
