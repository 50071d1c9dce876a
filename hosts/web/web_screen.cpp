// The PC's picture on the page's canvas: mode 13h through the DAC as 320 x 200, text mode drawn
// with the VGA font in 9 x 16 cells as 720 x 400. The page's style shows the canvas at 4:3 with
// crisp pixels; the picture is drawn only when what it is made of changed, at most once a
// refresh of the page's display.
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

std::vector<uint8_t> Source;  // what the picture last drawn was made of
std::vector<uint8_t> Rgb, Rgba;

// Puts the picture on the canvas at the page's next display refresh (at most one a refresh, the
// latest), or at once.
EM_JS(void, PutCanvasPicture, (const uint8_t* rgba, int width, int height, int atOnce), {
  const put = () => {
    Module.pictureDue = null;
    const canvas = Module.canvas;
    if (canvas.width != width || canvas.height != height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!Module.canvasContext) Module.canvasContext = canvas.getContext('2d', {alpha: false});
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.canvasContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (Module.pictureShown) Module.pictureShown();
  };
  if (atOnce) {
    if (Module.pictureDue) cancelAnimationFrame(Module.pictureDue);
    put();
  } else if (!Module.pictureDue) {
    Module.pictureDue = requestAnimationFrame(put);
  }
});

// True when the picture would differ from the one last drawn; then keeps what it is made of.
bool PictureChanged(bool cursorPhase, bool blinkPhase) {
  const bool graphics = Vga.mode == 0x13;
  const uint8_t header[] = {Vga.mode, cursorPhase, blinkPhase, Vga.cursorStart, Vga.cursorEnd,
                            Vga.cursorColumn, Vga.cursorRow};
  const size_t headerSize = graphics ? 1 : sizeof header;
  const uint8_t* first = graphics ? &Vga.dac[0][0] : RealPointer(TextSegment, 0);
  const size_t firstSize = graphics ? sizeof Vga.dac : 2 * TextCells;
  const uint8_t* second = RealPointer(GraphicsSegment, 0);
  const size_t secondSize = graphics ? GraphicsWidth * GraphicsHeight : 0;
  const size_t size = headerSize + firstSize + secondSize;
  if (Source.size() == size && std::memcmp(Source.data(), header, headerSize) == 0 &&
      std::memcmp(Source.data() + headerSize, first, firstSize) == 0 &&
      std::memcmp(Source.data() + headerSize + firstSize, second, secondSize) == 0) {
    return false;
  }
  Source.assign(header, header + headerSize);
  Source.insert(Source.end(), first, first + firstSize);
  Source.insert(Source.end(), second, second + secondSize);
  return true;
}

void DrawPicture(bool cursorPhase, bool blinkPhase, bool atOnce) {
  const bool graphics = Vga.mode == 0x13;
  const int width = graphics ? GraphicsWidth : TextPixelWidth();
  const int height = graphics ? GraphicsHeight : TextPixelHeight();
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
  // Room for the largest picture from the start: the page may read the buffer after this call.
  Rgba.reserve(static_cast<size_t>(TextPixelWidth()) * TextPixelHeight() * 4);
  Rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&Rgba[i * 4], &Rgb[i * 3], 3);
    Rgba[i * 4 + 3] = 255;
  }
  PutCanvasPicture(Rgba.data(), width, height, atOnce ? 1 : 0);
}
}  // namespace

void ShowWebFrame(VirtualTime now, bool snapPhases) {
  const uint64_t frame = now / FrameLength;
  const bool cursorPhase = snapPhases || (frame % CursorBlinkFrames) < CursorBlinkFrames / 2;
  const bool blinkPhase = snapPhases || (frame % CharacterBlinkFrames) < CharacterBlinkFrames / 2;
  if (PictureChanged(cursorPhase, blinkPhase)) DrawPicture(cursorPhase, blinkPhase, snapPhases);
}
