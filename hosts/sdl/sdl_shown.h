// The picture in the window (sdl_shown.cpp): the frame it was made of, and its pixels in the
// window's format.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/seam.h"

struct ShownPicture {
  Frame frame;
  bool cursorPhase = false, blinkPhase = false;  // text: the cursor and blinking characters shown
  bool valid = false;                            // false until the first frame is taken
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height
  SDL_PixelFormat* format = nullptr;
  uint32_t colours[256] = {};    // the frame's palette in `format`
  std::vector<uint8_t> marks;    // the changed tiles of the last frame taken
};
// The pixel format the picture is kept in (everything is drawn again when it changes); false
// when SDL does not know it.
bool SetShownFormat(ShownPicture& shown, uint32_t format);
// Compares a frame with the picture shown, tile by tile (16 x 16 pixels in mode 13h, a cell in
// text mode, its cursor and blink by the frame's number), before any conversion, and takes what
// changed: the changed tiles are scanned out again into `pixels`, and `changed` lists them as
// runs of tiles along each row of tiles; in mode 13h a change of colour redraws the tiles that
// show it. `whole` (and one rectangle of the whole picture) for the first frame and after a
// change of mode, format, or the text mode's palette or font. False when nothing changed (the
// picture shown stays as it was).
bool TakeFrameChanges(const Frame& frame, ShownPicture& shown, std::vector<SDL_Rect>& changed, bool& whole);
// The picture shown as RGB (screenshots), through the same scan-out as the captures.
void ShownPictureToRgb(const ShownPicture& shown, std::vector<uint8_t>& rgb);
