// Placing the PC's picture in the window, and naming screenshots.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "hosts/sdl/sdl_picture.h"

void SdlShownSize(int sourceWidth, int sourceHeight, bool squarePixels, int& width, int& height) {
  width = sourceWidth;
  height = squarePixels ? sourceHeight : sourceWidth * 3 / 4;
}

SDL_Rect SdlPictureRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        bool squarePixels, bool integerScale) {
  int shownWidth = 0, shownHeight = 0;
  SdlShownSize(sourceWidth, sourceHeight, squarePixels, shownWidth, shownHeight);
  int width = 0, height = 0;
  int factor = integerScale ? std::min(outputWidth / shownWidth, outputHeight / shownHeight) : 0;
  if (factor >= 1) {
    width = shownWidth * factor;
    height = shownHeight * factor;
  } else if (static_cast<int64_t>(outputWidth) * shownHeight >
             static_cast<int64_t>(outputHeight) * shownWidth) {
    height = outputHeight;  // output wider than the picture: bars left and right
    width = static_cast<int>(static_cast<int64_t>(outputHeight) * shownWidth / shownHeight);
  } else {
    width = outputWidth;  // taller: bars above and below
    height = static_cast<int>(static_cast<int64_t>(outputWidth) * shownHeight / shownWidth);
  }
  return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

std::string FreeScreenshotName(const std::string& stem) {
  char name[300];
  for (int number = 1;; ++number) {
    std::snprintf(name, sizeof name, "%s-%03d.png", stem.c_str(), number);
    struct stat status;
    if (stat(name, &status) != 0) return name;
  }
}
