// The window surface without OpenGL: our own nearest-neighbour scaler (whole multiples, or the
// 4:3 shape) draws the changed parts of the picture into the surface, and only those parts are
// updated on the screen. Where OpenGL is a software driver this costs a small part of what the
// driver does for the same picture.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hosts/sdl/sdl_host.h"

namespace {
constexpr int MostRectangles = 64;  // more changed rectangles than this update the whole window

struct SurfaceState {
  SDL_Surface* surface = nullptr;  // the surface drawn into last (a new one after a resize)
  int width = 0, height = 0;
  std::vector<int> sourceColumn;   // picture column of each column of the placed picture
  int placedWidth = 0, pictureWidth = 0;
  std::vector<SDL_Rect> drawn;
  std::vector<uint8_t> row;         // one scaled row
};
SurfaceState Surface;

// The first placed column (or row) whose nearest picture pixel is at `source` or after.
int FirstPlaced(int source, int placed, int size) {
  return static_cast<int>((static_cast<int64_t>(source) * placed + size - 1) / size);
}

// Copies a made row to the surface. The whole cache lines of a row go by streaming stores: the
// surface is written, never read, by this thread, and the display server reads it after each
// present from another core, so an ordinary store would first have to fetch each line back.
void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes) {
#if defined(__SSE2__)
  constexpr size_t Line = 64, Vector = 16;
  const size_t head = (Line - reinterpret_cast<uintptr_t>(to) % Line) % Line;
  if (bytes >= head + Line) {
    std::memcpy(to, from, head);
    size_t at = head;
    for (; at + Line <= bytes; at += Line)
      for (size_t part = at; part < at + Line; part += Vector)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + part),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + part)));
    std::memcpy(to + at, from + at, bytes - at);
    return;
  }
#endif
  std::memcpy(to, from, bytes);
}

// Draws the picture's part `part` into the surface at `place`, scaled; `drawn` is where.
void DrawPart(SDL_Surface* surface, const SDL_Rect& place, const ShownPicture& shown, const SDL_Rect& part,
              SDL_Rect& drawn) {
  const int width = shown.width, height = shown.height;
  const int dx0 = FirstPlaced(part.x, place.w, width), dx1 = FirstPlaced(part.x + part.w, place.w, width);
  const int dy0 = FirstPlaced(part.y, place.h, height), dy1 = FirstPlaced(part.y + part.h, place.h, height);
  drawn = SDL_Rect{place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
  if (drawn.w <= 0 || drawn.h <= 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  const size_t rowBytes = static_cast<size_t>(drawn.w) * bytes;
  // Each scaled row is made once in a buffer that stays in the cache, and copied from there to
  // every row of the surface it stands for.
  Surface.row.resize(rowBytes);
  uint8_t* scaled = Surface.row.data();
  int madeRow = -1;
  for (int dy = dy0; dy < dy1; ++dy) {
    const int sy = static_cast<int>(static_cast<int64_t>(dy) * height / place.h);
    if (sy != madeRow) {
      const uint32_t* source = shown.pixels.data() + static_cast<size_t>(sy) * width;
      if (bytes == 4) {
        auto* out = reinterpret_cast<uint32_t*>(scaled);
        for (int dx = dx0; dx < dx1; ++dx) out[dx - dx0] = source[Surface.sourceColumn[dx]];
      } else {
        for (int dx = dx0; dx < dx1; ++dx)
          std::memcpy(scaled + static_cast<size_t>(dx - dx0) * bytes, &source[Surface.sourceColumn[dx]],
                      static_cast<size_t>(bytes));
      }
      madeRow = sy;
    }
    CopyRow(pixels + static_cast<size_t>(place.y + dy) * surface->pitch + static_cast<size_t>(drawn.x) * bytes, scaled,
            rowBytes);
  }
}

// Black around the placed picture (the bars of a window of another shape).
void FillAround(SDL_Surface* surface, const SDL_Rect& place) {
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const SDL_Rect bars[] = {{0, 0, surface->w, place.y},
                           {0, place.y + place.h, surface->w, surface->h - place.y - place.h},
                           {0, place.y, place.x, place.h},
                           {place.x + place.w, place.y, surface->w - place.x - place.w, place.h}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
}
}  // namespace

void DrawToSurface(SDL_Surface* surface, const ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                   bool squarePixels, bool integerScale, std::vector<SDL_Rect>& drawn) {
  drawn.clear();
  const SDL_Rect place = SdlPictureRect(surface->w, surface->h, shown.width, shown.height, squarePixels, integerScale);
  if (place.w <= 0 || place.h <= 0) return;
  if (place.w != Surface.placedWidth || shown.width != Surface.pictureWidth) {
    Surface.sourceColumn.resize(static_cast<size_t>(place.w));
    for (int dx = 0; dx < place.w; ++dx)
      Surface.sourceColumn[dx] = static_cast<int>(static_cast<int64_t>(dx) * shown.width / place.w);
    Surface.placedWidth = place.w;
    Surface.pictureWidth = shown.width;
  }
  if (whole) {
    FillAround(surface, place);
    SDL_Rect at;
    DrawPart(surface, place, shown, SDL_Rect{0, 0, shown.width, shown.height}, at);
    drawn.push_back(SDL_Rect{0, 0, surface->w, surface->h});
    return;
  }
  for (const SDL_Rect& part : changed) {
    SDL_Rect at;
    DrawPart(surface, place, shown, part, at);
    if (at.w > 0 && at.h > 0) drawn.push_back(at);
  }
}

void ForgetSurfacePicture() { Surface.surface = nullptr; }

bool PresentToSurface(SDL_Window* window, ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                      bool squarePixels, bool integerScale) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || !shown.valid) return false;
  if (!SetShownFormat(shown, surface->format->format)) return false;
  std::vector<SDL_Rect> all;
  if (!shown.valid) {  // kept in another format until now: all of it again in this one
    TakeFrameChanges(Frame(shown.frame), shown, all, whole);
  }
  whole = whole || surface != Surface.surface || surface->w != Surface.width || surface->h != Surface.height;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  DrawToSurface(surface, shown, changed, whole, squarePixels, integerScale, Surface.drawn);
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before the display reads them
#endif
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  Surface.surface = surface;
  Surface.width = surface->w;
  Surface.height = surface->h;
  if (whole || Surface.drawn.size() > MostRectangles) return SDL_UpdateWindowSurface(window) == 0;
  if (Surface.drawn.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window, Surface.drawn.data(), static_cast<int>(Surface.drawn.size())) == 0;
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
