// Where the picture goes in the window, and the screenshots' names (sdl_picture.cpp).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The size a picture of sourceWidth x sourceHeight pixels is shown at before scaling:
// 4:3 by default, or its own pixel grid with square pixels.
void SdlShownSize(int sourceWidth, int sourceHeight, bool squarePixels, int& width, int& height);

// Where the picture goes in an output of outputWidth x outputHeight: as large as fits with
// its aspect kept, centred (the rest stays black). With integer scaling, the largest whole
// multiple of the shown size that fits (fitting freely when not even one does).
SDL_Rect SdlPictureRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        bool squarePixels, bool integerScale);

// The sign that the PC is held (paused), drawn by the host over the picture placed at `place`:
// a dark square in its middle, a sixth of its height (at least 24 pixels, at most the
// picture), with two light bars in it.
struct PauseSign {
  SDL_Rect box, bars[2];
};
PauseSign PauseSignFor(const SDL_Rect& place);

// A screenshot's picture (F12): the RGB picture of width x height pixels at the shape the
// window shows it (4:3, or its own grid with square pixels), at the smallest whole multiple of
// its width that is at least ScreenshotWidth wide (1280 x 960 for mode 13h, 1440 x 1080 for
// the VGA's text screen), scaled with the sharp filter as the window scales it.
constexpr int ScreenshotWidth = 1280;
void ScreenshotPicture(const std::vector<uint8_t>& rgb, int width, int height, bool squarePixels,
                       std::vector<uint8_t>& out, int& outWidth, int& outHeight);

// The first name "<stem>-NNN.png" (NNN from 001) that no file in the current folder has.
std::string FreeScreenshotName(const std::string& stem);
