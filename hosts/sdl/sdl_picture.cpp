// Placing the PC's picture in the window, the pause sign over it, and naming screenshots.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_surface.h"

// Works out where the PC's picture lies in an output, lays the pause sign over that place, and
// builds and names screenshots. Window placement and screenshots both take their shape from the
// one shown size, so they agree on the aspect: a 320 x 200 picture counts as 320 x 240 unless
// pixels are square. The code keeps no state between calls; results depend on the arguments, and
// for names on the current folder.
void SdlShownSize(int sourceWidth, int sourceHeight, bool squarePixels, int& width, int& height) {
  width = sourceWidth;
  height = squarePixels ? sourceHeight : sourceWidth * 3 / 4;
}

SDL_Rect SdlPictureRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        bool squarePixels, bool integerScale) {
  int shownWidth = 0, shownHeight = 0;
  SdlShownSize(sourceWidth, sourceHeight, squarePixels, shownWidth, shownHeight);
  int width = 0, height = 0;
  // The tighter axis decides: 320 x 240 in 1000 x 700 gives min(3, 2) = 2, so 640 x 480 at (180,
  // 110). Zero, from an output too small or integer scaling off, falls through to the free fit.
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

PauseSign PauseSignFor(const SDL_Rect& place) {
  const int side = std::min(std::min(place.w, place.h), std::max(24, place.h / 6));
  PauseSign sign;
  sign.box = SDL_Rect{place.x + (place.w - side) / 2, place.y + (place.h - side) / 2, side, side};
  // The box is split into fifths: margin, bar, gap, bar, margin. A side of 180 gives bars 36 wide
  // and 108 high, starting 36 and 108 from its left edge.
  const int width = side / 5, height = side * 3 / 5;
  for (int bar = 0; bar < 2; ++bar)
    sign.bars[bar] = SDL_Rect{sign.box.x + side / 5 + bar * 2 * width, sign.box.y + side / 5, width, height};
  return sign;
}

namespace {
// `b` blended into `a` by `weight` (of 256), as the window's scaler blends.
uint32_t Mixed(uint32_t a, uint32_t b, uint32_t weight) { return (a * (256 - weight) + b * weight) >> 8; }
}  // namespace

void ScreenshotPicture(const std::vector<uint8_t>& rgb, int width, int height, bool squarePixels,
                       std::vector<uint8_t>& out, int& outWidth, int& outHeight) {
  int shownWidth = 0, shownHeight = 0;
  SdlShownSize(width, height, squarePixels, shownWidth, shownHeight);
  // Rounds up to reach the minimum width: 720 gives 1999 / 720 = 2, so 1440.
  const int factor = std::max(1, (ScreenshotWidth + shownWidth - 1) / std::max(shownWidth, 1));
  outWidth = shownWidth * factor;
  outHeight = shownHeight * factor;
  AxisScale columns, rows;
  MakeAxisScale(width, outWidth, ScaleFilter::Sharp, columns);
  MakeAxisScale(height, outHeight, ScaleFilter::Sharp, rows);
  out.resize(static_cast<size_t>(outWidth) * outHeight * 3);
  auto at = [&](int x, int y, int channel) { return uint32_t{rgb[(static_cast<size_t>(y) * width + x) * 3 + channel]}; };
  for (int dy = 0; dy < outHeight; ++dy) {
    // With weight zero the row is its own neighbour, so no row past the picture's last is read.
    const int sy = rows.source[dy], ny = rows.weight[dy] ? sy + 1 : sy;
    uint8_t* line = out.data() + static_cast<size_t>(dy) * outWidth * 3;
    for (int dx = 0; dx < outWidth; ++dx) {
      const int sx = columns.source[dx], nx = columns.weight[dx] ? sx + 1 : sx;
      for (int channel = 0; channel < 3; ++channel) {
        // Blends across in both rows first, then between them.
        const uint32_t upper = Mixed(at(sx, sy, channel), at(nx, sy, channel), columns.weight[dx]);
        const uint32_t lower = Mixed(at(sx, ny, channel), at(nx, ny, channel), columns.weight[dx]);
        line[dx * 3 + channel] = static_cast<uint8_t>(Mixed(upper, lower, rows.weight[dy]));
      }
    }
  }
}

std::string FreeScreenshotName(const std::string& stem) {
  char name[300];
  for (int number = 1;; ++number) {
    std::snprintf(name, sizeof name, "%s-%03d.png", stem.c_str(), number);
    struct stat status;
    // Any failure of stat counts as a free name.
    if (stat(name, &status) != 0) return name;
  }
}
