// The SDL host: the PC's screen in a window, its keys from the host's keyboard, its sound
// through the audio device (sdl_audio.cpp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/capture.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/render.h"
#include "hosts/hosts.h"
#include "hosts/sdl/sdl_host.h"
#include "machine/seam.h"

namespace {

// The VGA blinks the cursor every 16 frames and blinking characters every 32 (half on,
// half off).
constexpr uint64_t CursorBlinkFrames = 16, CharacterBlinkFrames = 32;
// A screen the program has shown this long (virtual time) opens the window; a program that
// only writes a message and ends opens none.
constexpr VirtualTime SettleTime = 40 * Milliseconds;
constexpr uint64_t PollInterval = 1000000;  // ns of wall time between two looks at the events
constexpr int WaitSlice = 10;               // ms of one wait for input
constexpr int DefaultRefreshRate = 60;

struct SdlHostState {
  std::string title;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool windowFailed = false;
  bool fullscreen = false;
  // The picture last taken from the machine, and what it was made of.
  std::vector<uint8_t> picture;
  int pictureWidth = 0, pictureHeight = 0;
  std::vector<uint8_t> pictureSource, nextSource;
  bool textureStale = false;
  bool redraw = false;
  bool presented = false;
  uint64_t lastPresent = 0, presentInterval = 0;
  bool showing = false;
  VirtualTime showingSince = 0;
  uint64_t lastPoll = 0;
  VirtualTime waitedFrom = 0, waitedUntil = 0;  // the last wait for input
  bool breakRequested = false;
  // The PC key each pressed host key sent, so its release matches; host keys (F11, F12,
  // Alt+Enter) whose release is not passed on either.
  uint16_t heldKeys[SDL_NUM_SCANCODES] = {};
  bool swallowed[SDL_NUM_SCANCODES] = {};
};
SdlHostState Sdl;

uint64_t WallNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Until the program puts something on the screen the window stays closed: a blank text
// screen shows nothing.
bool ScreenShowsSomething(const Frame& frame) {
  if (frame.mode == FrameMode::Graphics) return true;
  for (const TextCell& cell : frame.cells) {
    if ((cell.character != 0 && cell.character != ' ') ||
        (cell.attribute != 0 && cell.attribute != 0x07))
      return true;
  }
  return false;
}

// Everything the picture is made of at this frame, to see whether it changed.
void ReadPictureSource(std::vector<uint8_t>& source, const Frame& frame) {
  source.clear();
  source.push_back(static_cast<uint8_t>(frame.mode));
  if (frame.mode == FrameMode::Graphics) {
    const uint8_t* palette = &frame.palette[0][0];
    source.insert(source.end(), palette, palette + sizeof frame.palette);
    source.insert(source.end(), frame.pixels, frame.pixels + sizeof frame.pixels);
  } else {
    uint8_t cursorPhase = (frame.number % CursorBlinkFrames) < CursorBlinkFrames / 2;
    uint8_t blinkPhase = (frame.number % CharacterBlinkFrames) < CharacterBlinkFrames / 2;
    const TextCursor& cursor = frame.cursor;
    source.insert(source.end(), {cursorPhase, blinkPhase, cursor.enabled, cursor.top,
                                 cursor.bottom, cursor.column, cursor.row});
    const auto* cells = reinterpret_cast<const uint8_t*>(frame.cells);
    source.insert(source.end(), cells, cells + sizeof frame.cells);
  }
}

// The picture as scanned out: mode 13h through the DAC, text mode drawn with the card's font.
void RenderPicture(const Frame& frame, const std::vector<uint8_t>& source) {
  FrameSize(frame, Sdl.pictureWidth, Sdl.pictureHeight);
  Sdl.picture.resize(static_cast<size_t>(Sdl.pictureWidth) * Sdl.pictureHeight * 3);
  const bool text = frame.mode == FrameMode::Text;
  FrameToRgb(frame, Sdl.picture.data(), text && source[1] != 0, text && source[2] != 0);
  Sdl.textureStale = true;
  Sdl.redraw = true;
}

void TakePicture(const Frame& frame) {
  ReadPictureSource(Sdl.nextSource, frame);
  if (Sdl.nextSource == Sdl.pictureSource && !Sdl.picture.empty()) return;
  std::swap(Sdl.nextSource, Sdl.pictureSource);
  RenderPicture(frame, Sdl.pictureSource);
}

// The picture as it is now, for a window that opens between frames.
const Frame& CurrentFrame() {
  static Frame current;
  ScanOutFrame(current);
  return current;
}

void Present() {
  if (Sdl.renderer == nullptr || Sdl.picture.empty()) return;
  if (Sdl.texture == nullptr || Sdl.textureWidth != Sdl.pictureWidth ||
      Sdl.textureHeight != Sdl.pictureHeight) {
    if (Sdl.texture != nullptr) SDL_DestroyTexture(Sdl.texture);
    Sdl.texture = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_RGB24,
                                    SDL_TEXTUREACCESS_STREAMING, Sdl.pictureWidth,
                                    Sdl.pictureHeight);
    Sdl.textureWidth = Sdl.pictureWidth;
    Sdl.textureHeight = Sdl.pictureHeight;
    Sdl.textureStale = true;
    if (Sdl.texture == nullptr) return;
  }
  if (Sdl.textureStale) {
    SDL_UpdateTexture(Sdl.texture, nullptr, Sdl.picture.data(), Sdl.pictureWidth * 3);
    Sdl.textureStale = false;
  }
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(Sdl.renderer, &outputWidth, &outputHeight);
  SDL_Rect place = SdlPictureRect(outputWidth, outputHeight, Sdl.pictureWidth,
                                  Sdl.pictureHeight, HostSettings.squarePixels, HostSettings.scale > 0);
  SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(Sdl.renderer);
  SDL_RenderCopy(Sdl.renderer, Sdl.texture, nullptr, &place);
  SDL_RenderPresent(Sdl.renderer);
  Sdl.lastPresent = WallNanoseconds();
  Sdl.presented = true;
}

// At most one picture per refresh of the host's display (there is no vsync to wait for).
void PresentIfDue() {
  if (!Sdl.redraw || Sdl.window == nullptr) return;
  if (Sdl.presented &&
      WallNanoseconds() - Sdl.lastPresent < Sdl.presentInterval) {
    return;
  }
  Sdl.redraw = false;
  Present();
}

void ShowMouseCursor() { SDL_ShowCursor(Sdl.fullscreen ? SDL_DISABLE : SDL_ENABLE); }

void OpenWindow(const Frame& frame) {
  if (Sdl.window != nullptr || Sdl.windowFailed) return;
  Sdl.fullscreen = HostSettings.fullscreen;
  int pictureWidth = 0, pictureHeight = 0, shownWidth = 0, shownHeight = 0;
  FrameSize(frame, pictureWidth, pictureHeight);
  SdlShownSize(pictureWidth, pictureHeight, HostSettings.squarePixels, shownWidth, shownHeight);
  int factor = HostSettings.scale;
  if (factor <= 0) {
    // The largest whole size that leaves some of the desktop free.
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    factor = std::max(1, std::min(desktop.w * 9 / 10 / shownWidth, desktop.h * 9 / 10 / shownHeight));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (Sdl.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Sdl.window = SDL_CreateWindow(Sdl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                shownWidth * factor, shownHeight * factor, flags);
  if (Sdl.window != nullptr) {
    Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_ACCELERATED);
    if (Sdl.renderer == nullptr) {
      Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (Sdl.renderer == nullptr) {
    std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
    if (Sdl.window != nullptr) SDL_DestroyWindow(Sdl.window);
    Sdl.window = nullptr;
    Sdl.windowFailed = true;
    return;
  }
  SDL_SetWindowMinimumSize(Sdl.window, GraphicsWidth, GraphicsHeight);
  SDL_DisplayMode mode{};
  int refresh = DefaultRefreshRate;
  if (SDL_GetWindowDisplayMode(Sdl.window, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  Sdl.presentInterval = 1000000000ull / refresh;
  ShowMouseCursor();
  Sdl.pictureSource.clear();
  TakePicture(frame);
  Present();
  Sdl.redraw = false;
}

void ToggleFullscreen() {
  Sdl.fullscreen = !Sdl.fullscreen;
  SDL_SetWindowFullscreen(Sdl.window, Sdl.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  ShowMouseCursor();
  Sdl.redraw = true;
}

void WriteScreenshot() {
  if (Sdl.picture.empty()) return;
  std::string stem;
  for (char c : Sdl.title) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) stem += c;
  }
  if (stem.empty()) stem = "screen";
  std::string name = FreeScreenshotName(stem);
  if (!WritePngRgb(name, Sdl.picture.data(), Sdl.pictureWidth, Sdl.pictureHeight)) {
    std::fprintf(stderr, "Cannot write the screenshot %s\n", name.c_str());
  }
}

void ReleaseHeldKeys(VirtualTime when) {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (Sdl.heldKeys[scancode] != 0) QueueKeyEvent(when, Sdl.heldKeys[scancode], false);
    Sdl.heldKeys[scancode] = 0;
    Sdl.swallowed[scancode] = false;
  }
}

// The host's own keys: Alt+Enter and F11 toggle full screen, F12 writes a screenshot.
bool HandleHostKey(const SDL_KeyboardEvent& event) {
  SDL_Scancode scancode = event.keysym.scancode;
  bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (scancode == SDL_SCANCODE_F11 || (enter && (event.keysym.mod & KMOD_ALT) != 0)) {
    if (event.repeat == 0) ToggleFullscreen();
  } else if (scancode == SDL_SCANCODE_F12) {
    if (event.repeat == 0) WriteScreenshot();
  } else {
    return false;
  }
  Sdl.swallowed[scancode] = true;
  return true;
}

void HandleKey(const SDL_KeyboardEvent& event, VirtualTime when) {
  SDL_Scancode scancode = event.keysym.scancode;
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
  if (event.type == SDL_KEYDOWN) {
    if (HandleHostKey(event)) return;
    // The PC's keyboard repeats a held key itself.
    if (event.repeat != 0 || Sdl.heldKeys[scancode] != 0) return;
    uint16_t key = SdlKeyToScanCode(scancode, event.keysym.sym);
    if (key == 0) return;
    Sdl.heldKeys[scancode] = key;
    QueueKeyEvent(when, key, true);
  } else if (Sdl.swallowed[scancode]) {
    Sdl.swallowed[scancode] = false;
  } else if (Sdl.heldKeys[scancode] != 0) {
    QueueKeyEvent(when, Sdl.heldKeys[scancode], false);
    Sdl.heldKeys[scancode] = 0;
  }
}

void HandleEvent(const SDL_Event& event, VirtualTime when);

// While the window is not in front, the whole PC waits here: the machine is not called, so its
// clock stands still, and the game's times and pace go on afterwards as if nothing happened.
// The window says so in its title and keeps its picture; closing it still ends the program.
void PauseUntilFocused(VirtualTime when) {
  if (Sdl.window == nullptr) return;
  SDL_SetWindowTitle(Sdl.window, (Sdl.title + " (paused)").c_str());
  PauseSdlAudio(true);
  bool paused = true;
  SDL_Event event;
  while (paused && SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      HandleEvent(event, when);
      paused = false;
    } else if (event.type == SDL_WINDOWEVENT) {
      paused = event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED;
      if (paused) Present();  // shown again, resized: the same picture
    } else if (event.type == SDL_RENDER_DEVICE_RESET || event.type == SDL_RENDER_TARGETS_RESET) {
      HandleEvent(event, when);
      Present();
    } else {
      HandleGamepadEvent(event, when, false);  // pads plugged in or out meanwhile
    }
  }
  PauseSdlAudio(false);
  SDL_SetWindowTitle(Sdl.window, Sdl.title.c_str());
  Sdl.redraw = true;
}

void HandleEvent(const SDL_Event& event, VirtualTime when) {
  switch (event.type) {
    case SDL_QUIT:
      if (!Sdl.breakRequested) RequestBreak(0);
      Sdl.breakRequested = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(event.key, when);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ReleaseHeldKeys(when);
        ReleaseGamepadKeys(when);
        if (HostSettings.pauseOnFocusLoss) PauseUntilFocused(when);
      }
      Sdl.redraw = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      Sdl.texture = nullptr;  // gone with the device
      [[fallthrough]];
    case SDL_RENDER_TARGETS_RESET:
      Sdl.textureStale = true;
      Sdl.redraw = true;
      break;
    default:
      HandleGamepadEvent(event, when, true);
      break;
  }
}

void SdlShowFrame(const Frame& frame) {
  const VirtualTime now = frame.time;
  if (Sdl.window == nullptr) {
    if (Sdl.windowFailed) return;
    if (!ScreenShowsSomething(frame)) {
      Sdl.showing = false;
      return;
    }
    if (!Sdl.showing) {
      Sdl.showing = true;
      Sdl.showingSince = now;
    }
    if (now - Sdl.showingSince < SettleTime) return;
    OpenWindow(frame);
    return;
  }
  TakePicture(frame);
  PresentIfDue();
}

void SdlPoll(VirtualTime now) {
  uint64_t wall = WallNanoseconds();
  if (wall - Sdl.lastPoll < PollInterval) return;
  Sdl.lastPoll = wall;
  PresentIfDue();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event, now);
}

VirtualTime SdlWaitForInput(VirtualTime now) {
  if (Sdl.window == nullptr && !Sdl.windowFailed) OpenWindow(CurrentFrame());
  PresentIfDue();
  SDL_Event event;
  // The machine passes the time waited in steps, from one of its events to the next: until
  // it has passed the time already waited for, look at the events without waiting again.
  // (Asked again at the same moment, its clock stands still: then wait.)
  if (now < Sdl.waitedUntil && now != Sdl.waitedFrom) {
    while (SDL_PollEvent(&event) != 0) HandleEvent(event, now);
    return Sdl.waitedUntil;
  }
  uint64_t start = WallNanoseconds();
  bool arrived = SDL_WaitEventTimeout(&event, WaitSlice) != 0;
  VirtualTime when = now + std::max<uint64_t>(WallNanoseconds() - start, Microseconds);
  if (arrived) {
    HandleEvent(event, when);
    while (SDL_PollEvent(&event) != 0) HandleEvent(event, when);
  }
  Sdl.lastPoll = WallNanoseconds();
  Sdl.waitedFrom = now;
  Sdl.waitedUntil = when;
  return when;
}

void SdlStandardOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void SdlStop(int) {
  std::fflush(stdout);
  CloseSdlAudio();
  CloseSdlGamepads();
  if (Sdl.texture != nullptr) SDL_DestroyTexture(Sdl.texture);
  if (Sdl.renderer != nullptr) SDL_DestroyRenderer(Sdl.renderer);
  if (Sdl.window != nullptr) SDL_DestroyWindow(Sdl.window);
  Sdl.texture = nullptr;
  Sdl.renderer = nullptr;
  Sdl.window = nullptr;
  SDL_Quit();
}

}  // namespace

bool OpenSdlHost(HostInterface& host, const char* title) {
  // Without a display to talk to, SDL would try the console's graphics devices: leave those
  // to the terminal host.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  Sdl.title = title != nullptr ? title : "";
  host.name = "sdl";
  host.realtime = true;
  host.ShowFrame = SdlShowFrame;
  host.Poll = SdlPoll;
  host.WaitForInput = SdlWaitForInput;
  host.StandardOutput = SdlStandardOutput;
  host.Stop = SdlStop;
  host.audioRate = 0;
  host.AudioSamples = nullptr;
  OpenSdlAudio(host);
  OpenSdlGamepads();
  return true;
}
