// The PC's frames on the page's canvas: mode 13h as 320 x 200, text mode drawn with the card's
// font in its cells (720 x 400 on a VGA, 9 x 16 cells as in the window). The page's style
// shows the canvas at 4:3 with crisp pixels; a frame is drawn only when it differs from the one
// last drawn, at most once a refresh of the page's display.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "hosts/common/render.h"
#include "hosts/web/web_host.h"

namespace {

Frame Shown;  // the frame last drawn, with the phases it was drawn in
bool ShownCursorPhase = false, ShownBlinkPhase = false, AnyShown = false;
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

void DrawFrame(const Frame& frame, bool cursorPhase, bool blinkPhase, bool atOnce) {
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  const size_t count = static_cast<size_t>(width) * height;
  Rgb.resize(count * 3);
  FrameToRgb(frame, Rgb.data(), cursorPhase, blinkPhase);
  // Room for the largest picture from the start: the page may read the buffer after this call.
  Rgba.reserve(static_cast<size_t>(TextColumns * 9) * (TextRows * 16) * 4);
  Rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&Rgba[i * 4], &Rgb[i * 3], 3);
    Rgba[i * 4 + 3] = 255;
  }
  PutCanvasPicture(Rgba.data(), width, height, atOnce ? 1 : 0);
}
}  // namespace

void ShowWebFrame(const Frame& frame, bool snapPhases) {
  const bool text = frame.mode == FrameMode::Text;
  const bool cursorPhase = text && (snapPhases || CursorVisiblePhase(frame));
  const bool blinkPhase = text && (snapPhases || BlinkVisiblePhase(frame));
  if (LooksAsShown(frame, cursorPhase, blinkPhase) && !snapPhases) return;
  Shown = frame;
  ShownCursorPhase = cursorPhase;
  ShownBlinkPhase = blinkPhase;
  AnyShown = true;
  DrawFrame(frame, cursorPhase, blinkPhase, snapPhases);
}
