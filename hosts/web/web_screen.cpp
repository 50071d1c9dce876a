// The PC's picture on the page's canvas: mode 13h through the DAC as 320 x 200, text mode drawn
// with the VGA font in 9 x 16 cells as 720 x 400. The page's style shows the canvas at 4:3 with
// crisp pixels; the picture is drawn only when what it is made of changed.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "hosts/web/web_host.h"
#include "machine/memory.h"
#include "machine/vga.h"

namespace {
constexpr int GraphicsWidth = 320, GraphicsHeight = 200;
constexpr int TextCells = 80 * 25;
constexpr uint64_t CursorBlinkFrames = 16, CharacterBlinkFrames = 32;

std::vector<uint8_t> Source, NextSource;  // what the picture last drawn was made of
std::vector<uint8_t> Rgb, Rgba;

EM_JS(void, PutCanvasPicture, (const uint8_t* rgba, int width, int height), {
  const canvas = Module.canvas;
  if (canvas.width != width || canvas.height != height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (!Module.canvasContext) Module.canvasContext = canvas.getContext('2d', {alpha: false});
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.canvasContext.putImageData(new ImageData(pixels, width, height), 0, 0);
  if (Module.pictureShown) Module.pictureShown();
});

void ReadSource(std::vector<uint8_t>& source, bool cursorPhase, bool blinkPhase) {
  source.assign(1, Vga.mode);
  if (Vga.mode == 0x13) {
    const uint8_t* dac = &Vga.dac[0][0];
    source.insert(source.end(), dac, dac + sizeof Vga.dac);
    const uint8_t* pixels = RealPointer(GraphicsSegment, 0);
    source.insert(source.end(), pixels, pixels + GraphicsWidth * GraphicsHeight);
  } else {
    source.insert(source.end(), {cursorPhase, blinkPhase, Vga.cursorStart, Vga.cursorEnd,
                                 Vga.cursorColumn, Vga.cursorRow});
    const uint8_t* cells = RealPointer(TextSegment, 0);
    source.insert(source.end(), cells, cells + 2 * TextCells);
  }
}

void DrawPicture(bool cursorPhase, bool blinkPhase) {
  const bool graphics = Vga.mode == 0x13;
  const int width = graphics ? GraphicsWidth : TextPixelWidth;
  const int height = graphics ? GraphicsHeight : TextPixelHeight;
  const size_t count = static_cast<size_t>(width) * height;
  Rgb.resize(count * 3);
  if (graphics) {
    uint8_t palette[256][3];
    DacAsRgb(palette);
    const uint8_t* pixels = RealPointer(GraphicsSegment, 0);
    for (size_t i = 0; i < count; ++i) std::memcpy(&Rgb[i * 3], palette[pixels[i]], 3);
  } else {
    RenderTextScreen(Rgb.data(), cursorPhase, blinkPhase);
  }
  Rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&Rgba[i * 4], &Rgb[i * 3], 3);
    Rgba[i * 4 + 3] = 255;
  }
  PutCanvasPicture(Rgba.data(), width, height);
}
}  // namespace

void ShowWebFrame(VirtualTime now, bool snapPhases) {
  const uint64_t frame = now / FrameLength;
  const bool cursorPhase = snapPhases || (frame % CursorBlinkFrames) < CursorBlinkFrames / 2;
  const bool blinkPhase = snapPhases || (frame % CharacterBlinkFrames) < CharacterBlinkFrames / 2;
  ReadSource(NextSource, cursorPhase, blinkPhase);
  if (NextSource == Source) return;
  std::swap(NextSource, Source);
  DrawPicture(cursorPhase, blinkPhase);
}
