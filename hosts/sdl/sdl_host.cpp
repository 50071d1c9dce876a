// The SDL host: the PC's screen in a window, its keys from the host's keyboard, its sound
// through the audio device (sdl_audio.cpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/capture.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/pace.h"
#include "hosts/common/render.h"
#include "hosts/hosts.h"
#include "hosts/sdl/sdl_host.h"
#include "machine/seam.h"

namespace {

// A screen the program has shown this long (virtual time) opens the window; a program that
// only writes a message and ends opens none.
constexpr VirtualTime SettleTime = 40 * Milliseconds;
// Wall time between two looks at the events from Poll. The pace waiter takes input between
// frames; Poll looks only while the PC runs behind the wall clock and so never waits.
constexpr uint64_t PollInterval = 1000000;
constexpr uint64_t WallMillisecond = 1000000;
// The pace waiter looks at SDL's event sources other than the display at least this often.
constexpr uint64_t LookInterval = 100 * WallMillisecond;
// The longest sleep through the frames of a picture that stands still while the program waits
// for a key (the BIOS's clock ticks more often than this).
constexpr VirtualTime LongestQuietWait = 100 * Milliseconds;
constexpr int WaitSlice = 10;  // ms of one wait for input while the PC's clock stands still
constexpr int DefaultRefreshRate = 60;
// More changed rectangles than this waiting for one picture update the whole of it.
constexpr size_t MostPendingParts = 256;

struct SdlHostState {
  std::string title;
  SDL_Window* window = nullptr;
  int displayDescriptor = -1;  // the window's connection to the display, -1 for none
  bool lookDue = true;         // events may wait in SDL or the display's queue
  uint64_t lastLook = 0;       // wall time the pace waiter last looked at the events
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool surfacePath = false;  // drawing to the window surface, without OpenGL
  int textureWidth = 0, textureHeight = 0;
  bool windowFailed = false;
  bool fullscreen = false;
  // The picture last taken from the machine, and the parts of it not yet on the screen.
  ShownPicture shown;
  std::vector<SDL_Rect> changed, pending;
  bool pendingWhole = false;
  bool textureStale = false;
  bool redraw = false;
  bool presented = false;
  uint64_t lastPresent = 0, presentInterval = 0;
  // For PC_VERBOSE: frames taken, pictures presented, and the picture's pixels redrawn.
  uint64_t framesTaken = 0, presents = 0, wholePresents = 0;
  double partsShown = 0;  // the pictures' worth of pixels presented in parts
  bool showing = false;
  VirtualTime showingSince = 0;
  uint64_t lastPoll = 0;
  VirtualTime waitedFrom = NeverTime;  // when the PC last asked for input
  bool breakRequested = false;
  // The PC key each pressed host key sent, so its release matches; host keys (F11, F12,
  // Alt+Enter) whose release is not passed on either.
  uint16_t heldKeys[SDL_NUM_SCANCODES] = {};
  bool swallowed[SDL_NUM_SCANCODES] = {};
};
SdlHostState Sdl;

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

// Compares the frame with the picture shown and keeps the parts that changed for the next present.
void TakePicture(const Frame& frame) {
  ++Sdl.framesTaken;
  bool whole = false;
  if (!TakeFrameChanges(frame, Sdl.shown, Sdl.changed, whole)) return;
  if (whole || Sdl.pending.size() + Sdl.changed.size() > MostPendingParts) {
    Sdl.pendingWhole = true;
    Sdl.pending.clear();
  } else if (!Sdl.pendingWhole) {
    Sdl.pending.insert(Sdl.pending.end(), Sdl.changed.begin(), Sdl.changed.end());
  }
  Sdl.redraw = true;
}

// The picture as it is now, for a window that opens between frames.
const Frame& CurrentFrame() {
  static Frame current;
  ScanOutFrame(current);
  return current;
}

// The pending parts into the texture, the whole of it when it is new or stale.
void UpdateTexture() {
  const ShownPicture& shown = Sdl.shown;
  if (Sdl.texture == nullptr || Sdl.textureWidth != shown.width || Sdl.textureHeight != shown.height) {
    if (Sdl.texture != nullptr) SDL_DestroyTexture(Sdl.texture);
    Sdl.texture = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, shown.width,
                                    shown.height);
    Sdl.textureWidth = shown.width;
    Sdl.textureHeight = shown.height;
    Sdl.textureStale = true;
    if (Sdl.texture == nullptr) return;
  }
  const int pitch = shown.width * 4;
  if (Sdl.textureStale || Sdl.pendingWhole) {
    SDL_UpdateTexture(Sdl.texture, nullptr, shown.pixels.data(), pitch);
    Sdl.textureStale = false;
    return;
  }
  if (Sdl.pending.empty()) return;
  // One update of the rectangle around the parts: each update may hold the renderer up.
  SDL_Rect around = Sdl.pending.front();
  for (const SDL_Rect& part : Sdl.pending) SDL_UnionRect(&around, &part, &around);
  SDL_UpdateTexture(Sdl.texture, &around,
                    shown.pixels.data() + static_cast<size_t>(around.y) * shown.width + around.x, pitch);
}

void CountPresent() {
  ++Sdl.presents;
  if (Sdl.pendingWhole) {
    ++Sdl.wholePresents;
    return;
  }
  const ShownPicture& shown = Sdl.shown;
  for (const SDL_Rect& part : Sdl.pending)
    Sdl.partsShown += static_cast<double>(part.w) * part.h / (shown.width * shown.height);
}

void Present() {
  if (Sdl.window == nullptr || !Sdl.shown.valid) return;
  CountPresent();
  if (Sdl.surfacePath) {
    PresentToSurface(Sdl.window, Sdl.shown, Sdl.pending, Sdl.pendingWhole, HostSettings.squarePixels,
                     HostSettings.scale > 0);
  } else if (Sdl.renderer != nullptr) {
    UpdateTexture();
    if (Sdl.texture == nullptr) return;
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(Sdl.renderer, &outputWidth, &outputHeight);
    SDL_Rect place = SdlPictureRect(outputWidth, outputHeight, Sdl.shown.width, Sdl.shown.height,
                                    HostSettings.squarePixels, HostSettings.scale > 0);
    SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(Sdl.renderer);
    SDL_RenderCopy(Sdl.renderer, Sdl.texture, nullptr, &place);
    SDL_RenderPresent(Sdl.renderer);
  }
  Sdl.pending.clear();
  Sdl.pendingWhole = false;
  Sdl.lookDue = true;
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

// The cheapest way to the screen: the accelerated renderer where OpenGL is hardware, the window
// surface where it is a software driver; PC_RENDER chooses one outright.
bool ChooseSurfacePath() {
  std::string renderer;
  bool software = false;
  const char* why = "PC_RENDER";
  if (HostSettings.render.empty()) {
    software = OpenGlIsSoftware(renderer);
    why = renderer.empty() ? "no OpenGL" : renderer.c_str();
  }
  const bool surface = HostSettings.render == "surface" || (HostSettings.render.empty() && software);
  if (HostSettings.verbose)
    std::fprintf(stderr, "sdl: drawing %s (%s)\n",
                 surface ? "to the window surface, scaled by the host" : "through the accelerated renderer", why);
  return surface;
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
  Sdl.surfacePath = ChooseSurfacePath();
  if (Sdl.surfacePath) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Sdl.window = SDL_CreateWindow(Sdl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                shownWidth * factor, shownHeight * factor, flags);
  if (Sdl.window != nullptr && Sdl.surfacePath) {
    ForgetSurfacePicture();
    SDL_Surface* surface = SDL_GetWindowSurface(Sdl.window);
    SetShownFormat(Sdl.shown, surface != nullptr ? surface->format->format : Uint32{SDL_PIXELFORMAT_RGB888});
  } else if (Sdl.window != nullptr) {
    SetShownFormat(Sdl.shown, SDL_PIXELFORMAT_RGB888);
    Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_ACCELERATED);
    if (Sdl.renderer == nullptr) {
      Sdl.renderer = SDL_CreateRenderer(Sdl.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (Sdl.renderer == nullptr && !(Sdl.surfacePath && Sdl.window != nullptr)) {
    std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
    if (Sdl.window != nullptr) SDL_DestroyWindow(Sdl.window);
    Sdl.window = nullptr;
    Sdl.windowFailed = true;
    return;
  }
  SDL_SetWindowMinimumSize(Sdl.window, GraphicsWidth, GraphicsHeight);
  Sdl.displayDescriptor = SdlDisplayDescriptor(Sdl.window);
  SDL_DisplayMode mode{};
  int refresh = DefaultRefreshRate;
  if (SDL_GetWindowDisplayMode(Sdl.window, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  // The surface path shows each changed frame at once (a few small rectangles), within one
  // frame of the PC's; the renderer at most once a refresh of the display.
  Sdl.presentInterval = Sdl.surfacePath ? 0 : 1000000000ull / refresh;
  ShowMouseCursor();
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
  if (!Sdl.shown.valid) return;
  std::string stem;
  for (char c : Sdl.title) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) stem += c;
  }
  if (stem.empty()) stem = "screen";
  std::string name = FreeScreenshotName(stem);
  std::vector<uint8_t> rgb;
  ShownPictureToRgb(Sdl.shown, rgb);
  if (!WritePngRgb(name, rgb.data(), Sdl.shown.width, Sdl.shown.height)) {
    std::fprintf(stderr, "Cannot write the screenshot %s\n", name.c_str());
  }
}

void ReleaseHeldKeys(VirtualTime when) {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    LetGoPcKey(Sdl.heldKeys[scancode], when);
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
    uint16_t key = SdlMappedKey(scancode, event.keysym.sym);
    if (key == 0) return;
    Sdl.heldKeys[scancode] = key;
    HoldPcKey(key, when);
  } else if (Sdl.swallowed[scancode]) {
    Sdl.swallowed[scancode] = false;
  } else if (Sdl.heldKeys[scancode] != 0) {
    LetGoPcKey(Sdl.heldKeys[scancode], when);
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
      if (paused) {  // shown again, resized: the same picture, drawn whole
        ForgetSurfacePicture();
        Sdl.textureStale = true;
        Present();
      }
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
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        ForgetSurfacePicture();  // a surface exposed or resized is drawn whole
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && Sdl.window != nullptr)
        NoteWindowSize(Sdl.window, Sdl.shown.width, Sdl.shown.height);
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
  const uint64_t wall = WallNanoseconds();
  if (wall - Sdl.lastPoll < PollInterval) return;
  Sdl.lastPoll = wall;
  PresentIfDue();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event, PacedTime(wall, now));
}

// When a picture held back by the present pacing is due, or 0.
uint64_t PresentDue() {
  if (!Sdl.redraw || Sdl.window == nullptr || !Sdl.presented) return 0;
  return Sdl.lastPresent + Sdl.presentInterval;
}

VirtualTime SdlWaitForInput(VirtualTime now) {
  if (Sdl.window == nullptr && !Sdl.windowFailed) OpenWindow(CurrentFrame());
  PresentIfDue();
  // Input may come by the next retrace: the machine passes the time to it, and the pace waiter
  // waits for the wall clock meanwhile, taking input as it comes. Asked again at the same
  // moment, the PC's clock stands still (the Pause key holds it): then wait here.
  if (now != Sdl.waitedFrom) {
    Sdl.waitedFrom = now;
    return NextRetrace(now);
  }
  FlushSdlAudio();
  SDL_Event event;
  const uint64_t start = WallNanoseconds();
  const bool arrived = SDL_WaitEventTimeout(&event, WaitSlice) != 0;
  const VirtualTime when = now + std::max<uint64_t>(WallNanoseconds() - start, Microseconds);
  if (arrived) {
    HandleEvent(event, when);
    while (SDL_PollEvent(&event) != 0) HandleEvent(event, when);
  }
  Sdl.lastPoll = WallNanoseconds();
  return when;
}

// Whether the picture on the screen is the PC's picture now and stays so through frames that
// run nothing (a mode 13h picture: text mode blinks by itself). A picture drawn since the
// last frame is taken now, and shown at once.
bool PictureStandsStill() {
  if (Sdl.window == nullptr || !Sdl.shown.valid || Sdl.shown.frame.mode != FrameMode::Graphics) return false;
  if (!Sdl.redraw) TakePicture(CurrentFrame());
  return !Sdl.redraw;
}

// Waits until the wall clock reaches `deadline`, taking input meanwhile (each event at the
// virtual time it came); with `endAtInput`, only until the first event. True when one came.
bool WaitForWall(uint64_t deadline, VirtualTime now, bool endAtInput) {
  FlushSdlAudio();
  SDL_Event event;
  bool came = false;
  // With no gamepad to read, the display is all there is to wait on.
  const bool onDisplay = Sdl.displayDescriptor >= 0 && !SdlGamepadsOpen();
  for (;;) {
    PresentIfDue();
    uint64_t wall = WallNanoseconds();
    // The events that came, each at the virtual time it came. Waiting on the display, they are
    // looked at when it sent something, after a present (whose reply may bring events along),
    // when events were pushed into SDL's queue (timers, other threads, signals), and now and
    // then for SDL's other sources (gamepads plugged in, audio devices).
    if (!onDisplay || Sdl.lookDue || wall - Sdl.lastLook >= LookInterval ||
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
      Sdl.lookDue = false;
      Sdl.lastLook = wall;
      while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event, PacedTime(WallNanoseconds(), now));
        came = true;
      }
      wall = WallNanoseconds();
    }
    if (wall >= deadline || (came && endAtInput)) break;
    const uint64_t due = PresentDue();
    const uint64_t until = due > wall ? std::min(deadline, due) : deadline;
    if (onDisplay) {
      Sdl.lookDue = WaitForDisplayInput(Sdl.displayDescriptor, until);
    } else if (until - wall < WallMillisecond) {
      SleepUntilWall(until);
    } else if (SDL_WaitEventTimeout(&event, static_cast<int>((until - wall) / WallMillisecond)) != 0) {
      HandleEvent(event, PacedTime(WallNanoseconds(), now));
      came = true;
    }
  }
  Sdl.lastPoll = WallNanoseconds();
  return came;
}
}  // namespace

// While the program waits for a key and nothing but frames can happen in the PC, a picture
// that stands still needs no frame: the wait goes on until the PC's next event (the BIOS's
// clock tick, at most LongestQuietWait) or the first input, not just to the next retrace.
VirtualTime SdlWaitForWallClock(uint64_t deadline, VirtualTime now) {
  const VirtualTime quiet = std::min(QuietUntil(), now + LongestQuietWait);
  if (quiet > NextRetrace(now) && PictureStandsStill()) {
    WaitForWall(PacedWall(quiet), now, true);
    return quiet;
  }
  WaitForWall(deadline, now, false);
  return now;
}

namespace {

void SdlStandardOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void SdlStop(int) {
  std::fflush(stdout);
  if (HostSettings.verbose && Sdl.presents > 0) {
    const uint64_t partial = Sdl.presents - Sdl.wholePresents;
    std::fprintf(stderr, "sdl: %llu frames, %llu presented whole and %llu in parts of %.2f %% of the picture each\n",
                 static_cast<unsigned long long>(Sdl.framesTaken), static_cast<unsigned long long>(Sdl.wholePresents),
                 static_cast<unsigned long long>(partial),
                 partial > 0 ? 100 * Sdl.partsShown / static_cast<double>(partial) : 0.0);
  }
  if (Sdl.window != nullptr) WriteBackWindowSettings(Sdl.fullscreen);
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
  // The speed utility's beeps are no game's sound: only the game says that it plays silently.
  OpenSdlAudio(host, Sdl.title != "speedset");
  OpenSdlGamepads();
  SetPaceWaiter(SdlWaitForWallClock);
  return true;
}
