// The window's row blend (the sharp filter's rows between two picture rows): the vector form
// beside the scalar one, on rows as wide as the picture placed 4:3 in a window 960 x 720 and
// full screen at 1920 x 1080. The two are timed in turns, round after round, and each one's
// fastest round is printed: nanoseconds a row, and the rows a frame that blends every row
// (a fade of the whole picture: 720 or 1080 rows, most of them blended) would cost in each.
// Then the window's whole scaler at the same two sizes, sharp: a mode 13h picture drawn into a
// surface as a frame that changed everywhere (as in a fade) is, fastest of the rounds, in
// microseconds a picture.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "hosts/sdl/sdl_blend.h"
#include "hosts/sdl/sdl_shown.h"
#include "hosts/sdl/sdl_surface.h"

namespace {
using BlendRowFunction = void (*)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, size_t);

// Nanoseconds a row, `rows` rows blended one after another with every weight in turn.
double RowNanoseconds(BlendRowFunction blend, std::vector<uint32_t>& a, std::vector<uint32_t>& b,
                      std::vector<uint32_t>& out, int rows) {
  const auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < rows; ++row) blend(a.data(), b.data(), static_cast<uint32_t>(row % 255 + 1), out.data(), a.size());
  const double nanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  a[static_cast<size_t>(rows) % a.size()] ^= out[0];  // the rows are used
  return nanoseconds / rows;
}

// Microseconds a picture: the whole 320 x 200 picture drawn `pictures` times as the changed
// part of a frame into a surface `width` x `height`, sharp.
double PictureMicroseconds(SDL_Surface* surface, const ShownPicture& shown, int pictures) {
  std::vector<SDL_Rect> drawn;
  const std::vector<SDL_Rect> everything = {{0, 0, shown.width, shown.height}};
  const auto start = std::chrono::steady_clock::now();
  for (int picture = 0; picture < pictures; ++picture)
    DrawToSurface(surface, shown, everything, false, false, false, ScaleFilter::Sharp, drawn);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / pictures;
}

// A mode 13h picture of small squares in many colours, and every colour a different grey-blue.
std::unique_ptr<Frame> PictureFrame() {
  auto frame = std::make_unique<Frame>();
  frame->mode = FrameMode::Graphics;
  for (int i = 0; i < 256; ++i) {
    frame->palette[i][0] = static_cast<uint8_t>(i);
    frame->palette[i][1] = static_cast<uint8_t>(255 - i);
    frame->palette[i][2] = static_cast<uint8_t>(i * 7);
  }
  for (int y = 0; y < GraphicsHeight; ++y)
    for (int x = 0; x < GraphicsWidth; ++x) frame->pixels[y * GraphicsWidth + x] = static_cast<uint8_t>((x / 3) * 31 + (y / 5) * 17);
  return frame;
}
}  // namespace

int main() {
  std::printf("%-28s %14s %14s %8s %18s %18s\n", "row", "vector ns/row", "scalar ns/row", "scalar/", "vector us/frame",
              "scalar us/frame");
  const struct {
    const char* what;
    size_t width;
    int height;
  } sizes[] = {{"960 x 720 (960 wide)", 960, 720}, {"1920 x 1080 (1440 wide)", 1440, 1080}};
  for (const auto& size : sizes) {
    std::vector<uint32_t> a(size.width), b(size.width), out(size.width);
    for (size_t i = 0; i < size.width; ++i) {
      a[i] = static_cast<uint32_t>(i * 2654435761u);
      b[i] = static_cast<uint32_t>(i * 40503u + 12345u);
    }
    double vector = 1e300, scalar = 1e300;
    constexpr int Rounds = 15, Rows = 20000;
    for (int round = 0; round < Rounds; ++round) {
      vector = std::min(vector, RowNanoseconds(BlendRow, a, b, out, Rows));
      scalar = std::min(scalar, RowNanoseconds(BlendRowScalar, a, b, out, Rows));
    }
    std::printf("%-28s %14.0f %14.0f %8.2f %18.0f %18.0f\n", size.what, vector, scalar, scalar / vector,
                vector * size.height / 1000, scalar * size.height / 1000);
  }
  std::printf("%-28s %14s\n", "whole picture, sharp", "us/picture");
  const auto frame = PictureFrame();
  for (const auto& size : {std::pair{"960 x 720", std::pair{960, 720}}, std::pair{"1920 x 1080", std::pair{1920, 1080}}}) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, size.second.first, size.second.second, 32, SDL_PIXELFORMAT_RGB888);
    ShownPicture shown;
    std::vector<SDL_Rect> changed, drawn;
    bool whole = false;
    if (surface == nullptr || !SetShownFormat(shown, surface->format->format) ||
        !TakeFrameChanges(*frame, shown, changed, whole))
      return 1;
    DrawToSurface(surface, shown, changed, true, false, false, ScaleFilter::Sharp, drawn);
    double fastest = 1e300;
    for (int round = 0; round < 15; ++round) fastest = std::min(fastest, PictureMicroseconds(surface, shown, 40));
    std::printf("%-28s %14.0f\n", size.first, fastest);
    SDL_FreeFormat(shown.format);
    SDL_FreeSurface(surface);
  }
  return 0;
}
