// The yardstick for the window's cost: a bare SDL program that shows a 320 x 200 picture in a
// 960 x 720 window, waking at each of the VGA's 70 frames a second and presenting as many
// pictures, whole and in parts, as the game's run did (sdl_host_bench passes the rates), the
// way the SDL host does on each path:
//   gl       a streaming texture, updated whole or in the changed part, drawn scaled by the
//            accelerated renderer;
//   surface  the window surface without OpenGL: filled whole and updated whole, or a moving
//            block's old and new places filled and updated as rectangles.
// Between frames it waits in SDL_WaitEventTimeout, as the host does. With "sound", it plays a
// quiet tone as the host plays the PC's sound: one device at 48 kHz, mono, 16 bits, 512
// samples a period, fed through SDL's queue at each frame with about 20 ms waiting.
// With "fullscreen", the window covers the screen (as the host's PC_FULLSCREEN=1) and the
// picture is placed 4:3 in it, as tall as the screen.
// Usage: sdl_yardstick gl|surface seconds [whole a second] [parts a second] [% of the picture a part]
//        [sound|silent] [fullscreen]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int Width = 320, Height = 200, Scale = 3, ScaledHeight = 720;
constexpr double FrameRate = 70.086;
constexpr Uint32 Background = 0x202030u, Foreground = 0xE0C040u;
constexpr int SoundRate = 48000, Cushion = SoundRate / 50;  // 20 ms

SDL_AudioDeviceID OpenTone() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec wanted{}, obtained{};
  wanted.freq = SoundRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device;
}

// The tone's samples due by this frame, queued while fewer than three cushions wait.
void QueueTone(SDL_AudioDeviceID device, Uint64 frame) {
  static Uint64 made = 0;
  static std::vector<Sint16> samples;
  const Uint64 due = static_cast<Uint64>(static_cast<double>(frame) * SoundRate / FrameRate);
  samples.clear();
  for (; made < due; ++made) samples.push_back(static_cast<Sint16>(std::sin(made * 0.05) * 3000));
  if (SDL_GetQueuedAudioSize(device) / sizeof(Sint16) < 3 * Cushion)
    SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}
}  // namespace

int main(int argc, char** argv) {
  const bool surfacePath = argc > 1 && std::strcmp(argv[1], "surface") == 0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  const double wholeRate = argc > 3 ? std::atof(argv[3]) : 0;
  const double partRate = argc > 4 ? std::atof(argv[4]) : 35;
  const double partShare = argc > 5 ? std::atof(argv[5]) : 0.5;
  // A part of that share of the picture, as two places side by side of one block (old and new):
  // square while it fits, else as tall as the picture and at most half its width.
  const double blockArea = std::clamp(partShare, 0.0, 100.0) / 100 / 2 * Width * Height;
  const int blockHeight = std::clamp(static_cast<int>(std::sqrt(blockArea)), 1, Height);
  const int block = std::clamp(static_cast<int>(blockArea / blockHeight), 1, Width / 2);
  const int top = (Height - blockHeight) / 2;
  const bool sound = argc > 6 && std::strcmp(argv[6], "sound") == 0;
  const bool fullScreen = argc > 7 && std::strcmp(argv[7], "fullscreen") == 0;
  if (surfacePath) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("yardstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width * Scale,
                                        ScaledHeight, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (window == nullptr) return 1;
  std::vector<Uint32> picture(Width * Height, Background);
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (!surfacePath) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return 1;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
    SDL_UpdateTexture(texture, nullptr, picture.data(), Width * 4);
  }
  const SDL_AudioDeviceID tone = sound ? OpenTone() : 0;
  const Uint64 start = SDL_GetPerformanceCounter(), rate = SDL_GetPerformanceFrequency();
  double wholeDue = 0, partDue = 0;
  int x = 0;
  for (Uint64 frame = 1;; ++frame) {
    // Wait for the next retrace, taking events meanwhile.
    const Uint64 due = start + static_cast<Uint64>(static_cast<double>(frame) * rate / FrameRate);
    for (;;) {
      const Uint64 now = SDL_GetPerformanceCounter();
      if (now >= due) break;
      const int left = static_cast<int>((due - now) * 1000 / rate);
      SDL_Event event;
      if (left < 1) {  // the last millisecond slept, not spun
        const Uint64 ns = (due - now) * 1000000000ull / rate;
        const timespec rest{0, static_cast<long>(ns)};
        nanosleep(&rest, nullptr);
      } else if (SDL_WaitEventTimeout(&event, left) != 0 && event.type == SDL_QUIT) {
        SDL_Quit();
        return 0;
      }
    }
    if (static_cast<double>(SDL_GetPerformanceCounter() - start) / rate > seconds) break;
    if (tone != 0) QueueTone(tone, frame);
    wholeDue += wholeRate / FrameRate;
    partDue += partRate / FrameRate;
    const bool whole = wholeDue >= 1;
    const bool part = !whole && partDue >= 1;
    if (whole) wholeDue -= 1;
    if (part) partDue -= 1;
    if (!whole && !part) continue;
    const int oldX = x;
    x = (x + block) % (Width - block);
    const SDL_Rect oldBlock{oldX, top, block, blockHeight}, newBlock{x, top, block, blockHeight};
    if (!surfacePath) {
      auto fill = [&](int left, Uint32 colour) {
        for (int y = top; y < top + blockHeight; ++y) std::fill_n(picture.begin() + y * Width + left, block, colour);
      };
      fill(oldX, Background);
      fill(x, Foreground);
      if (whole) {
        SDL_UpdateTexture(texture, nullptr, picture.data(), Width * 4);
      } else {
        const SDL_Rect both{std::min(oldX, x), top, std::abs(x - oldX) + block, blockHeight};
        SDL_UpdateTexture(texture, &both, picture.data() + top * Width + both.x, Width * 4);
      }
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      continue;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    // The picture 4:3, as tall as the window, in its middle.
    const int placedHeight = surface->h, placedWidth = surface->h * 4 / 3, left = (surface->w - placedWidth) / 2;
    auto scaled = [&](const SDL_Rect& r) {
      return SDL_Rect{left + r.x * placedWidth / Width, r.y * placedHeight / Height, r.w * placedWidth / Width,
                      r.h * placedHeight / Height};
    };
    const Uint32 background = SDL_MapRGB(surface->format, 0x20, 0x20, 0x30);
    SDL_Rect places[2] = {scaled(oldBlock), scaled(newBlock)};
    if (whole) SDL_FillRect(surface, nullptr, background);
    else SDL_FillRect(surface, &places[0], background);
    SDL_FillRect(surface, &places[1], SDL_MapRGB(surface->format, 0xE0, 0xC0, 0x40));
    if (whole) SDL_UpdateWindowSurface(window);
    else SDL_UpdateWindowSurfaceRects(window, places, 2);
  }
  SDL_Quit();
  return 0;
}
