// The yardstick for the window's cost: a bare SDL program that shows 70 pictures a second of
// 320 x 200 in a 960 x 720 window, a small block moving on a still picture (as a play loop
// changes a few tiles a frame), the way the SDL host does on each path:
//   gl       a streaming texture updated whole and drawn scaled by the accelerated renderer;
//   surface  the window surface without OpenGL, the block's old and new places redrawn and
//            updated as rectangles.
// Usage: sdl_yardstick gl|surface seconds
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool surfacePath = argc > 1 && std::strcmp(argv[1], "surface") == 0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  if (surfacePath) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("yardstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
  if (window == nullptr) return 1;
  constexpr int Width = 320, Height = 200, Block = 10;
  std::vector<uint32_t> picture(Width * Height);
  for (int i = 0; i < Width * Height; ++i) picture[i] = (i % 7 == 0) ? 0x404060u : 0x202030u;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (!surfacePath) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return 1;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
  }
  const Uint64 start = SDL_GetPerformanceCounter(), rate = SDL_GetPerformanceFrequency();
  const Uint64 frameTicks = rate * 1000 / 70086;
  bool first = true;
  int x = 0, oldX = 0;
  for (Uint64 frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
      if (event.type == SDL_QUIT) return 0;
    const Uint64 due = start + frame * frameTicks;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (static_cast<double>(now - start) / rate > seconds) break;
    if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / rate));
    oldX = x;
    x = static_cast<int>(frame % (Width - Block));
    if (!surfacePath) {
      for (int y = 90; y < 90 + Block; ++y)
        for (int i = 0; i < Block + 1; ++i) picture[y * Width + oldX + i] = 0x202030u;
      for (int y = 90; y < 90 + Block; ++y)
        for (int i = 0; i < Block; ++i) picture[y * Width + x + i] = 0xE0C040u;
      SDL_UpdateTexture(texture, nullptr, picture.data(), Width * 4);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      continue;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    if (first) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x20, 0x30));
      SDL_UpdateWindowSurface(window);
      first = false;
    }
    SDL_Rect old{oldX * 3, 90 * 18 / 5, Block * 3, Block * 18 / 5};
    SDL_Rect block{x * 3, 90 * 18 / 5, Block * 3, Block * 18 / 5};
    SDL_FillRect(surface, &old, SDL_MapRGB(surface->format, 0x20, 0x20, 0x30));
    SDL_FillRect(surface, &block, SDL_MapRGB(surface->format, 0xE0, 0xC0, 0x40));
    SDL_Rect both[2] = {old, block};
    SDL_UpdateWindowSurfaceRects(window, both, 2);
  }
  SDL_Quit();
  return 0;
}
