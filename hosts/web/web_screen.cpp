// The PC's frames on the page's canvas: mode 13h as 320 x 200, text mode drawn with the card's
// font in its cells (720 x 400 on a VGA, 9 x 16 cells as in the window). The page's style
// sizes the canvas at 4:3 with crisp pixels. The frames of a slice are taken as they come and
// the last is drawn at the slice's end, in the page's display refresh, only when it differs
// from the one last drawn. (Here, where a frame is handed over, is where a host's view of the
// frames would be taken.)
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "hosts/common/render.h"
#include "hosts/web/web_host.h"

namespace {

Frame Shown;  // the frame last taken, with the phases it is drawn in
bool ShownCursorPhase = false, ShownBlinkPhase = false, AnyShown = false;
bool Pending = false;  // taken and not yet drawn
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

// Whether the frame looks as the one last drawn (what the picture is made of, not its number
// or time).
bool LooksAsShown(const Frame& frame, bool cursorPhase, bool blinkPhase) {
  if (!AnyShown || frame.mode != Shown.mode) return false;
  if (frame.mode == FrameMode::Graphics) {
    return std::memcmp(frame.palette, Shown.palette, sizeof frame.palette) == 0 &&
           std::memcmp(frame.pixels, Shown.pixels, sizeof frame.pixels) == 0;
  }
  return cursorPhase == ShownCursorPhase && blinkPhase == ShownBlinkPhase &&
         frame.cellWidth == Shown.cellWidth && frame.cellHeight == Shown.cellHeight &&
         frame.font == Shown.font && std::memcmp(frame.palette, Shown.palette, 16 * 3) == 0 &&
         std::memcmp(frame.cells, Shown.cells, sizeof frame.cells) == 0 &&
         std::memcmp(&frame.cursor, &Shown.cursor, sizeof frame.cursor) == 0;
}

void DrawFrame(const Frame& frame, bool cursorPhase, bool blinkPhase) {
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  const size_t count = static_cast<size_t>(width) * height;
  Rgb.resize(count * 3);
  FrameToRgb(frame, Rgb.data(), cursorPhase, blinkPhase);
  Rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&Rgba[i * 4], &Rgb[i * 3], 3);
    Rgba[i * 4 + 3] = 255;
  }
  PutCanvasPicture(Rgba.data(), width, height);
}
}  // namespace

void TakeWebFrame(const Frame& frame, bool snapPhases) {
  const bool text = frame.mode == FrameMode::Text;
  const bool cursorPhase = text && (snapPhases || CursorVisiblePhase(frame));
  const bool blinkPhase = text && (snapPhases || BlinkVisiblePhase(frame));
  if (LooksAsShown(frame, cursorPhase, blinkPhase) && !snapPhases) return;
  Shown = frame;
  ShownCursorPhase = cursorPhase;
  ShownBlinkPhase = blinkPhase;
  AnyShown = true;
  Pending = true;
}

void PresentWebFrame() {
  if (!Pending) return;
  Pending = false;
  DrawFrame(Shown, ShownCursorPhase, ShownBlinkPhase);
}

bool WebPictureStandsStill() {
  if (!AnyShown || Shown.mode != FrameMode::Graphics) return false;
  static Frame current;
  ScanOutFrame(current);
  TakeWebFrame(current, false);
  return !Pending;
}
