// The window surface without OpenGL: our own scaler (nearest-neighbour, sharp or smooth, to
// whole multiples or the 4:3 shape) draws the changed parts of the picture into the surface,
// and only those parts are updated on the screen. Where OpenGL is a software driver this costs
// a small part of what the driver does for the same picture.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hosts/sdl/sdl_blend.h"
#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_shown.h"
#include "hosts/sdl/sdl_surface.h"

namespace {
constexpr int MostRectangles = 64;  // more changed rectangles than this update the whole window

struct SurfaceState {
  SDL_Surface* surface = nullptr;  // the surface drawn into last (a new one after a resize)
  int width = 0, height = 0;
  AxisScale columns, rows;         // how the placed picture's columns and rows are made
  bool columnsBlend = false;       // some column blends two picture pixels
  int placedWidth = 0, placedHeight = 0, pictureWidth = 0, pictureHeight = 0;
  ScaleFilter filter = ScaleFilter::Nearest;
  std::vector<SDL_Rect> drawn;
  // Scaled rows: the picture row a placed row shows, the next one (blended in between rows),
  // and the blend of the two.
  std::vector<uint8_t> upper, lower, blended;
  int upperRow = -1, lowerRow = -1;
};
SurfaceState Surface;

// The first placed pixel of an axis that shows picture pixel `source` or one after it.
int FirstPlaced(const AxisScale& scale, int source) {
  return static_cast<int>(std::lower_bound(scale.source.begin(), scale.source.end(), source) - scale.source.begin());
}

// Makes placed columns [dx0, dx1) of picture row `sy` into `row`, `bytes` a pixel.
void MakeRow(const ShownPicture& shown, int sy, int dx0, int dx1, int bytes, std::vector<uint8_t>& row) {
  row.resize(static_cast<size_t>(dx1 - dx0) * bytes);
  const uint32_t* source = shown.pixels.data() + static_cast<size_t>(sy) * shown.width;
  const int* columns = Surface.columns.source.data();
  const uint8_t* weights = Surface.columns.weight.data();
  if (bytes == 4) {
    auto* out = reinterpret_cast<uint32_t*>(row.data());
    if (!Surface.columnsBlend) {  // a whole multiple along the row: each column one picture pixel
      for (int dx = dx0; dx < dx1; ++dx) out[dx - dx0] = source[columns[dx]];
      return;
    }
    for (int dx = dx0; dx < dx1; ++dx) {
      const int sx = columns[dx];
      out[dx - dx0] = weights[dx] == 0 ? source[sx] : BlendPixel(source[sx], source[sx + 1], weights[dx]);
    }
    return;
  }
  for (int dx = dx0; dx < dx1; ++dx)  // formats of other sizes go nearest-neighbour
    std::memcpy(row.data() + static_cast<size_t>(dx - dx0) * bytes, &source[columns[dx]], static_cast<size_t>(bytes));
}

// The scaled row for placed row `dy`: the picture row it shows, blended with the next one by
// the row's weight. The rows made last are kept: each is made once for all placed rows it
// stands for.
const uint8_t* PlacedRow(const ShownPicture& shown, int dy, int dx0, int dx1, int bytes) {
  const int sy = Surface.rows.source[dy];
  const uint8_t weight = bytes == 4 ? Surface.rows.weight[dy] : 0;
  if (Surface.upperRow != sy) {
    if (Surface.lowerRow == sy) {
      std::swap(Surface.upper, Surface.lower);
      Surface.lowerRow = -1;
    } else {
      MakeRow(shown, sy, dx0, dx1, bytes, Surface.upper);
    }
    Surface.upperRow = sy;
  }
  if (weight == 0) return Surface.upper.data();
  if (Surface.lowerRow != sy + 1) {
    MakeRow(shown, sy + 1, dx0, dx1, bytes, Surface.lower);
    Surface.lowerRow = sy + 1;
  }
  Surface.blended.resize(Surface.upper.size());
  const auto* a = reinterpret_cast<const uint32_t*>(Surface.upper.data());
  const auto* b = reinterpret_cast<const uint32_t*>(Surface.lower.data());
  auto* out = reinterpret_cast<uint32_t*>(Surface.blended.data());
  BlendRow(a, b, weight, out, static_cast<size_t>(dx1 - dx0));
  return Surface.blended.data();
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

// Draws the picture's part `part` into the surface at `place`, scaled; `drawn` is where. A
// placed pixel blended from two picture pixels changes with either, so the part reaches one
// picture pixel further left and up where the filter blends.
void DrawPart(SDL_Surface* surface, const SDL_Rect& place, const ShownPicture& shown, const SDL_Rect& part,
              SDL_Rect& drawn) {
  const int reach = Surface.filter == ScaleFilter::Nearest ? 0 : 1;
  const int dx0 = FirstPlaced(Surface.columns, part.x - reach), dx1 = FirstPlaced(Surface.columns, part.x + part.w);
  const int dy0 = FirstPlaced(Surface.rows, part.y - reach), dy1 = FirstPlaced(Surface.rows, part.y + part.h);
  drawn = SDL_Rect{place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
  if (drawn.w <= 0 || drawn.h <= 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  const size_t rowBytes = static_cast<size_t>(drawn.w) * bytes;
  Surface.upperRow = Surface.lowerRow = -1;
  for (int dy = dy0; dy < dy1; ++dy)
    CopyRow(pixels + static_cast<size_t>(place.y + dy) * surface->pitch + static_cast<size_t>(drawn.x) * bytes,
            PlacedRow(shown, dy, dx0, dx1, bytes), rowBytes);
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

void MakeAxisScale(int size, int placed, ScaleFilter filter, AxisScale& scale) {
  scale.source.resize(static_cast<size_t>(std::max(placed, 0)));
  scale.weight.assign(scale.source.size(), 0);
  // Sharp: the picture scaled k times nearest-neighbour first, then smoothly to the fit.
  const int64_t k = filter == ScaleFilter::Sharp ? std::max(1, placed / std::max(size, 1)) : 1;
  for (int64_t d = 0; d < placed; ++d) {
    if (filter == ScaleFilter::Nearest) {
      scale.source[d] = static_cast<int>(d * size / placed);
      continue;
    }
    // Where the centre of placed pixel d falls in the picture scaled k times, less half a pixel
    // (the centres of that picture's pixels): numerator / denominator of its pixels.
    const int64_t numerator = (2 * d + 1) * size * k - placed, denominator = 2 * static_cast<int64_t>(placed);
    const int64_t j = numerator > 0 ? numerator / denominator : 0;
    const int64_t fraction = numerator > 0 ? numerator % denominator : 0;
    const int first = static_cast<int>(std::min<int64_t>(j / k, size - 1));
    const int next = static_cast<int>(std::min<int64_t>((j + 1) / k, size - 1));
    scale.source[d] = first;
    if (next != first)
      scale.weight[d] = static_cast<uint8_t>(std::min<int64_t>(255, (fraction * 256 + denominator / 2) / denominator));
  }
}

void DrawToSurface(SDL_Surface* surface, const ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                   bool squarePixels, bool integerScale, ScaleFilter filter, std::vector<SDL_Rect>& drawn) {
  drawn.clear();
  const SDL_Rect place = SdlPictureRect(surface->w, surface->h, shown.width, shown.height, squarePixels, integerScale);
  if (place.w <= 0 || place.h <= 0) return;
  if (place.w != Surface.placedWidth || place.h != Surface.placedHeight || shown.width != Surface.pictureWidth ||
      shown.height != Surface.pictureHeight || filter != Surface.filter) {
    MakeAxisScale(shown.width, place.w, filter, Surface.columns);
    MakeAxisScale(shown.height, place.h, filter, Surface.rows);
    const std::vector<uint8_t>& weights = Surface.columns.weight;
    Surface.columnsBlend = std::any_of(weights.begin(), weights.end(), [](uint8_t weight) { return weight != 0; });
    Surface.placedWidth = place.w;
    Surface.placedHeight = place.h;
    Surface.pictureWidth = shown.width;
    Surface.pictureHeight = shown.height;
    Surface.filter = filter;
    whole = true;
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
                      bool squarePixels, bool integerScale, ScaleFilter filter) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || !shown.valid) return false;
  if (!SetShownFormat(shown, surface->format->format)) return false;
  std::vector<SDL_Rect> all;
  if (!shown.valid) {  // kept in another format until now: all of it again in this one
    TakeFrameChanges(Frame(shown.frame), shown, all, whole);
  }
  whole = whole || surface != Surface.surface || surface->w != Surface.width || surface->h != Surface.height;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  DrawToSurface(surface, shown, changed, whole, squarePixels, integerScale, filter, Surface.drawn);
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
