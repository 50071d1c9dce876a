// The window surface without OpenGL: our own nearest-neighbour scaler (whole multiples, or the
// 4:3 shape) draws the picture into the surface, and only the tiles that changed since the last
// picture are drawn and updated on the screen. Where OpenGL is a software driver this costs a
// small part of what the driver does for the same picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hosts/sdl/sdl_host.h"

namespace {
constexpr int Tile = 16;            // picture pixels on a side of one change tile
constexpr int MostRectangles = 64;  // more changed runs than this update the whole window
constexpr int WidestPicture = TextColumns * 9;  // the VGA's text screen

struct SurfaceState {
  SDL_Surface* surface = nullptr;  // the surface drawn into last (a new one after a resize)
  int width = 0, height = 0;
  std::vector<uint8_t> shown;      // the picture on the surface
  int shownWidth = 0, shownHeight = 0;
  std::vector<int> sourceColumn;   // picture column of each column of the placed picture
};
SurfaceState Surface;

// One picture row's pixels [x0, x1) in the surface's format (4 bytes a pixel), into `out`.
void ConvertRow(const SDL_PixelFormat* format, const uint8_t* rgb, int x0, int x1, uint32_t* out) {
  for (int x = x0; x < x1; ++x, rgb += 3)
    out[x - x0] = (static_cast<uint32_t>(rgb[0] >> format->Rloss) << format->Rshift) |
                  (static_cast<uint32_t>(rgb[1] >> format->Gloss) << format->Gshift) |
                  (static_cast<uint32_t>(rgb[2] >> format->Bloss) << format->Bshift) | format->Amask;
}

// Draws picture pixels [x0, x1) x [y0, y1) into the surface at `place`, scaled.
void DrawPart(SDL_Surface* surface, const SDL_Rect& place, const uint8_t* rgb, int width, int height, int x0,
              int y0, int x1, int y1, SDL_Rect& drawn) {
  // The placed columns and rows whose nearest picture pixel lies in the part.
  auto first = [](int source, int placed, int size) { return (source * placed + size - 1) / size; };
  const int dx0 = first(x0, place.w, width), dx1 = first(x1, place.w, width);
  const int dy0 = first(y0, place.h, height), dy1 = first(y1, place.h, height);
  drawn = SDL_Rect{place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
  if (drawn.w <= 0 || drawn.h <= 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  int lastSourceRow = -1;
  uint8_t* lastRow = nullptr;
  for (int dy = dy0; dy < dy1; ++dy) {
    const int sy = static_cast<int>(static_cast<int64_t>(dy) * height / place.h);
    uint8_t* row = pixels + static_cast<size_t>(place.y + dy) * surface->pitch + static_cast<size_t>(place.x + dx0) * bytes;
    if (sy == lastSourceRow) {  // a repeated row: copy the one above
      std::memcpy(row, lastRow, static_cast<size_t>(drawn.w) * bytes);
      continue;
    }
    const uint8_t* source = rgb + static_cast<size_t>(sy) * width * 3;
    if (bytes == 4 && x1 - x0 <= WidestPicture) {
      uint32_t converted[WidestPicture];
      ConvertRow(surface->format, source + static_cast<size_t>(x0) * 3, x0, x1, converted);
      auto* out = reinterpret_cast<uint32_t*>(row);
      for (int dx = dx0; dx < dx1; ++dx) out[dx - dx0] = converted[Surface.sourceColumn[dx] - x0];
    } else {
      for (int dx = dx0; dx < dx1; ++dx) {
        const uint8_t* pixel = source + Surface.sourceColumn[dx] * 3;
        const uint32_t value = SDL_MapRGB(surface->format, pixel[0], pixel[1], pixel[2]);
        std::memcpy(row + static_cast<size_t>(dx - dx0) * bytes, &value, static_cast<size_t>(bytes));
      }
    }
    lastSourceRow = sy;
    lastRow = row;
  }
}

bool TileChanged(const uint8_t* rgb, int width, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    const size_t at = (static_cast<size_t>(y) * width + x0) * 3;
    if (std::memcmp(rgb + at, Surface.shown.data() + at, static_cast<size_t>(x1 - x0) * 3) != 0) return true;
  }
  return false;
}
}  // namespace

void ForgetSurfacePicture() { Surface.shown.clear(); }

bool PresentToSurface(SDL_Window* window, const uint8_t* rgb, int width, int height, bool squarePixels,
                      bool integerScale) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  const bool whole = surface != Surface.surface || surface->w != Surface.width || surface->h != Surface.height ||
                     width != Surface.shownWidth || height != Surface.shownHeight || Surface.shown.empty();
  const SDL_Rect place = SdlPictureRect(surface->w, surface->h, width, height, squarePixels, integerScale);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  std::vector<SDL_Rect> rectangles;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    Surface.sourceColumn.resize(static_cast<size_t>(std::max(place.w, 0)));
    for (int dx = 0; dx < place.w; ++dx)
      Surface.sourceColumn[dx] = static_cast<int>(static_cast<int64_t>(dx) * width / place.w);
    SDL_Rect drawn;
    DrawPart(surface, place, rgb, width, height, 0, 0, width, height, drawn);
  } else {
    // Runs of changed tiles along each row of tiles.
    for (int y0 = 0; y0 < height; y0 += Tile) {
      const int y1 = std::min(height, y0 + Tile);
      for (int x0 = 0; x0 < width;) {
        int x1 = x0;
        while (x1 < width && TileChanged(rgb, width, x1, y0, std::min(width, x1 + Tile), y1)) x1 += Tile;
        if (x1 == x0) {
          x0 += Tile;
          continue;
        }
        SDL_Rect drawn;
        DrawPart(surface, place, rgb, width, height, x0, y0, std::min(width, x1), y1, drawn);
        if (drawn.w > 0 && drawn.h > 0) rectangles.push_back(drawn);
        for (int y = y0; y < y1; ++y) {
          const size_t at = (static_cast<size_t>(y) * width + x0) * 3;
          std::memcpy(Surface.shown.data() + at, rgb + at, static_cast<size_t>(std::min(width, x1) - x0) * 3);
        }
        x0 = x1;
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  Surface.surface = surface;
  Surface.width = surface->w;
  Surface.height = surface->h;
  if (whole) Surface.shown.assign(rgb, rgb + static_cast<size_t>(width) * height * 3);
  Surface.shownWidth = width;
  Surface.shownHeight = height;
  if (whole || rectangles.size() > MostRectangles) return SDL_UpdateWindowSurface(window) == 0;
  if (rectangles.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window, rectangles.data(), static_cast<int>(rectangles.size())) == 0;
}

bool OpenGlIsSoftware(std::string& renderer) {
  renderer.clear();
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return true;
  SDL_GLContext context = SDL_GL_CreateContext(probe);
  if (context != nullptr) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int RendererName = 0x1F01;  // GL_RENDERER
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(RendererName) : nullptr;
    if (name != nullptr) renderer = reinterpret_cast<const char*>(name);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  if (renderer.empty()) return true;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (renderer.find(software) != std::string::npos) return true;
  return false;
}
