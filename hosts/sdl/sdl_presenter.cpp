// The presenter: what the window shows and how it gets there. It keeps the picture taken from
// the machine with the parts of it not yet presented, and presents them on one of two paths:
// the window surface, drawn by the host's own scaler (sdl_surface.cpp), or the accelerated
// renderer, a texture of the picture scaled by the GPU. Without vsync each frame is presented
// as the PC shows it, at its retrace; with vsync at most once a refresh of the display, the
// latest complete picture each time.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/host_settings.h"
#include "hosts/common/pace.h"
#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_presenter.h"
#include "hosts/sdl/sdl_probe.h"
#include "hosts/sdl/sdl_shown.h"
#include "hosts/sdl/sdl_surface.h"
#include "machine/seam.h"

namespace {

constexpr int DefaultRefreshRate = 60;
// With vsync a present is made this long before the display's next refresh is due, so that it
// waits for that refresh (briefly) and the presents keep in step with the display.
constexpr uint64_t AheadOfRefresh = 1000000;
// More changed rectangles than this waiting for one picture update the whole of it.
constexpr size_t MostPendingParts = 256;
constexpr size_t MostTimings = 1 << 16;  // presents timed for PC_VERBOSE

struct PresenterState {
  SDL_Window* window = nullptr;
  bool surfacePath = false;  // drawing to the window surface, without OpenGL
  std::string pathReason;    // why this path (PC_VERBOSE)
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;   // the picture at its own size
  SDL_Texture* multiple = nullptr;  // sharp: the picture at a whole multiple of its size
  int textureWidth = 0, textureHeight = 0, multipleWidth = 0, multipleHeight = 0;
  bool vsync = false;  // presents wait for the display's refresh
  // The picture last taken from the machine, and the parts of it not yet on the screen.
  ShownPicture shown;
  std::vector<SDL_Rect> changed, pending;
  bool pendingWhole = false;
  bool textureStale = false;
  bool redraw = false;
  bool presented = false;
  bool presentUnseen = false;  // presented since the waiter last asked
  bool pauseSign = false;  // the pause sign is drawn over the picture
  VirtualTime newestFrame = 0;  // the retrace of the last frame taken
  uint64_t lastPresent = 0, presentInterval = 0;
  // For PC_VERBOSE: frames taken, pictures presented, the picture's pixels redrawn, and when.
  uint64_t framesTaken = 0, presents = 0, wholePresents = 0;
  double partsShown = 0;  // the pictures' worth of pixels presented in parts
  int presentsThisWake = 0;
  uint64_t doubleWakes = 0;  // wake-ups with more than one present
  std::vector<double> intervals, lateness;  // ms between presents, ms from a frame's retrace to its present
  // A key pressed and the first picture after it: its time in the PC (virtual) and on the wall.
  VirtualTime keyTime = NeverTime;
  uint64_t keyWall = 0;
  bool keyPictureTaken = false;
  std::vector<double> keysInPc, keysInWindow;  // ms from a key to its picture taken, presented
};
PresenterState Presenter;

const char* FilterName(ScaleFilter filter) {
  switch (filter) {
    case ScaleFilter::Nearest: return "nearest";
    case ScaleFilter::Smooth: return "smooth";
    case ScaleFilter::Sharp: break;
  }
  return "sharp";
}

// The pending parts into the texture, the whole of it when it is new or stale.
void UpdateTexture() {
  const ShownPicture& shown = Presenter.shown;
  if (Presenter.texture == nullptr || Presenter.textureWidth != shown.width ||
      Presenter.textureHeight != shown.height) {
    if (Presenter.texture != nullptr) SDL_DestroyTexture(Presenter.texture);
    Presenter.texture = SDL_CreateTexture(Presenter.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          shown.width, shown.height);
    Presenter.textureWidth = shown.width;
    Presenter.textureHeight = shown.height;
    Presenter.textureStale = true;
    if (Presenter.texture == nullptr) return;
  }
  const int pitch = shown.width * 4;
  if (Presenter.textureStale || Presenter.pendingWhole) {
    SDL_UpdateTexture(Presenter.texture, nullptr, shown.pixels.data(), pitch);
    Presenter.textureStale = false;
    return;
  }
  if (Presenter.pending.empty()) return;
  // One update of the rectangle around the parts: each update may hold the renderer up.
  SDL_Rect around = Presenter.pending.front();
  for (const SDL_Rect& part : Presenter.pending) SDL_UnionRect(&around, &part, &around);
  SDL_UpdateTexture(Presenter.texture, &around,
                    shown.pixels.data() + static_cast<size_t>(around.y) * shown.width + around.x, pitch);
}

// Sharp on the renderer: the picture drawn nearest-neighbour into a texture `factorX` x
// `factorY` times its size, which is then scaled smoothly to its place. Null where the
// renderer draws into no texture.
SDL_Texture* MultipleTexture(int factorX, int factorY) {
  const int width = Presenter.textureWidth * factorX, height = Presenter.textureHeight * factorY;
  if (Presenter.multiple == nullptr || Presenter.multipleWidth != width || Presenter.multipleHeight != height) {
    if (Presenter.multiple != nullptr) SDL_DestroyTexture(Presenter.multiple);
    Presenter.multiple =
        SDL_CreateTexture(Presenter.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    Presenter.multipleWidth = width;
    Presenter.multipleHeight = height;
    if (Presenter.multiple == nullptr) return nullptr;
    SDL_SetTextureScaleMode(Presenter.multiple, SDL_ScaleModeLinear);
  }
  if (SDL_SetRenderTarget(Presenter.renderer, Presenter.multiple) != 0) return nullptr;
  SDL_RenderCopy(Presenter.renderer, Presenter.texture, nullptr, nullptr);
  SDL_SetRenderTarget(Presenter.renderer, nullptr);
  return Presenter.multiple;
}

void RenderPicture() {
  UpdateTexture();
  if (Presenter.texture == nullptr) return;
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(Presenter.renderer, &outputWidth, &outputHeight);
  const ShownPicture& shown = Presenter.shown;
  const SDL_Rect place = SdlPictureRect(outputWidth, outputHeight, shown.width, shown.height,
                                        HostSettings.squarePixels, HostSettings.scale > 0);
  const int factorX = std::max(1, place.w / shown.width), factorY = std::max(1, place.h / shown.height);
  const bool wholeMultiple = place.w == factorX * shown.width && place.h == factorY * shown.height;
  SDL_Texture* drawn = Presenter.texture;
  SDL_SetTextureScaleMode(drawn, HostSettings.filter == ScaleFilter::Smooth ? SDL_ScaleModeLinear
                                                                            : SDL_ScaleModeNearest);
  if (HostSettings.filter == ScaleFilter::Sharp && !wholeMultiple) {
    SDL_Texture* multiple = MultipleTexture(factorX, factorY);
    if (multiple != nullptr) drawn = multiple;
    else SDL_SetTextureScaleMode(drawn, SDL_ScaleModeLinear);
  }
  SDL_SetRenderDrawColor(Presenter.renderer, 0, 0, 0, 255);
  SDL_RenderClear(Presenter.renderer);
  SDL_RenderCopy(Presenter.renderer, drawn, nullptr, &place);
  if (Presenter.pauseSign) {
    const PauseSign sign = PauseSignFor(place);
    SDL_SetRenderDrawBlendMode(Presenter.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(Presenter.renderer, 0, 0, 0, 176);
    SDL_RenderFillRect(Presenter.renderer, &sign.box);
    SDL_SetRenderDrawColor(Presenter.renderer, 240, 240, 240, 255);
    SDL_RenderFillRects(Presenter.renderer, sign.bars, 2);
    SDL_SetRenderDrawBlendMode(Presenter.renderer, SDL_BLENDMODE_NONE);
  }
  SDL_RenderPresent(Presenter.renderer);
}

// The pause sign on the window surface, over the picture drawn there (opaque: the surface has
// no blending of its own).
void DrawPauseSignOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(Presenter.window);
  if (surface == nullptr) return;
  const ShownPicture& shown = Presenter.shown;
  const SDL_Rect place = SdlPictureRect(surface->w, surface->h, shown.width, shown.height, HostSettings.squarePixels,
                                        HostSettings.scale > 0);
  const PauseSign sign = PauseSignFor(place);
  SDL_FillRect(surface, &sign.box, SDL_MapRGB(surface->format, 24, 24, 24));
  SDL_FillRects(surface, sign.bars, 2, SDL_MapRGB(surface->format, 240, 240, 240));
  SDL_UpdateWindowSurfaceRects(Presenter.window, &sign.box, 1);
}

void CountPresent(uint64_t wall) {
  ++Presenter.presents;
  if (Presenter.keyPictureTaken && Presenter.keysInWindow.size() < MostTimings) {
    Presenter.keysInWindow.push_back(static_cast<double>(wall - Presenter.keyWall) / 1e6);
    Presenter.keyPictureTaken = false;
  }
  if (++Presenter.presentsThisWake == 2) ++Presenter.doubleWakes;
  if (HostSettings.verbose && Presenter.intervals.size() < MostTimings) {
    if (Presenter.presented) Presenter.intervals.push_back(static_cast<double>(wall - Presenter.lastPresent) / 1e6);
    const uint64_t retrace = PacedWall(Presenter.newestFrame);
    Presenter.lateness.push_back(wall > retrace ? static_cast<double>(wall - retrace) / 1e6 : 0.0);
  }
  if (Presenter.pendingWhole) {
    ++Presenter.wholePresents;
    return;
  }
  const ShownPicture& shown = Presenter.shown;
  for (const SDL_Rect& part : Presenter.pending)
    Presenter.partsShown += static_cast<double>(part.w) * part.h / (shown.width * shown.height);
}

// The PC shows frames faster than the wall clock while it catches up (after a lag): only the
// last of them is presented, once it has caught up.
bool CatchingUp() { return WallNanoseconds() >= PacedWall(Presenter.newestFrame + FramePeriod); }

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// SDL's Wayland driver has no window surface without OpenGL: nothing to choose.
bool OnWayland() { return std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0; }

}  // namespace

bool PresentPathKnown() { return !HostSettings.render.empty() || OnWayland() || !OpenGlProbeBusy(); }

void ChoosePresentPath() {
  std::string renderer;
  bool software = false;
  Presenter.pathReason = "PC_RENDER";
  if (HostSettings.render.empty() && OnWayland()) {
    StopOpenGlProbe();
    Presenter.pathReason = "no window surface on wayland";
    Presenter.surfacePath = false;
    return;
  }
  if (HostSettings.render.empty()) {
    software = OpenGlIsSoftware(renderer);
    Presenter.pathReason = renderer.empty() ? "no OpenGL" : renderer;
  }
  Presenter.surfacePath = HostSettings.render == "surface" || (HostSettings.render.empty() && software);
  if (Presenter.surfacePath) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool OpenPresenter(SDL_Window* window, std::string& why) {
  Presenter.window = window;
  if (Presenter.surfacePath) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr && SetShownFormat(Presenter.shown, surface->format->format)) {
      ForgetSurfacePicture();
    } else {
      // Some display servers give no window surface without OpenGL (SDL's Wayland driver).
      const std::string error = SDL_GetError();
      Presenter.pathReason = std::string("no window surface on ") + SDL_GetCurrentVideoDriver();
      if (!error.empty()) Presenter.pathReason += ": " + error;
      Presenter.surfacePath = false;
    }
  }
  if (!Presenter.surfacePath) {
    SetShownFormat(Presenter.shown, SDL_PIXELFORMAT_RGB888);
    const Uint32 vsync = HostSettings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    Presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (Presenter.renderer == nullptr) Presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (Presenter.renderer == nullptr) {
      why = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    Presenter.vsync = SDL_GetRendererInfo(Presenter.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  }
  SDL_DisplayMode mode{};
  int refresh = DefaultRefreshRate;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
  const uint64_t period = 1000000000ull / static_cast<uint64_t>(refresh);
  Presenter.presentInterval = Presenter.vsync ? period - AheadOfRefresh : 0;
  if (HostSettings.verbose) {
    const char* vsync = Presenter.vsync ? "vsync on" : !HostSettings.vsync ? "vsync off" : "no vsync here";
    std::fprintf(stderr, "sdl: drawing %s (%s), %s filter, %s\n",
                 Presenter.surfacePath ? "to the window surface, scaled by the host"
                                       : "through the accelerated renderer",
                 Presenter.pathReason.c_str(), FilterName(HostSettings.filter), vsync);
  }
  return true;
}

void ClosePresenter() {
  if (Presenter.multiple != nullptr) SDL_DestroyTexture(Presenter.multiple);
  if (Presenter.texture != nullptr) SDL_DestroyTexture(Presenter.texture);
  if (Presenter.renderer != nullptr) SDL_DestroyRenderer(Presenter.renderer);
  Presenter.multiple = Presenter.texture = nullptr;
  Presenter.renderer = nullptr;
  Presenter.window = nullptr;
}

void TakePicture(const Frame& frame) {
  ++Presenter.framesTaken;
  Presenter.newestFrame = frame.time;
  bool whole = false;
  if (!TakeFrameChanges(frame, Presenter.shown, Presenter.changed, whole)) return;
  if (Presenter.keyTime != NeverTime && frame.time >= Presenter.keyTime) {
    if (Presenter.keysInPc.size() < MostTimings)
      Presenter.keysInPc.push_back(static_cast<double>(frame.time - Presenter.keyTime) / Milliseconds);
    Presenter.keyTime = NeverTime;
    Presenter.keyPictureTaken = true;
  }
  if (whole || Presenter.pending.size() + Presenter.changed.size() > MostPendingParts) {
    Presenter.pendingWhole = true;
    Presenter.pending.clear();
  } else if (!Presenter.pendingWhole) {
    Presenter.pending.insert(Presenter.pending.end(), Presenter.changed.begin(), Presenter.changed.end());
  }
  Presenter.redraw = true;
}

void Present() {
  if (Presenter.window == nullptr || !Presenter.shown.valid) return;
  const uint64_t wall = WallNanoseconds();
  CountPresent(wall);
  if (Presenter.surfacePath) {
    PresentToSurface(Presenter.window, Presenter.shown, Presenter.pending, Presenter.pendingWhole,
                     HostSettings.squarePixels, HostSettings.scale > 0, HostSettings.filter);
    if (Presenter.pauseSign) DrawPauseSignOnSurface();
  } else if (Presenter.renderer != nullptr) {
    RenderPicture();
  }
  Presenter.pending.clear();
  Presenter.pendingWhole = false;
  Presenter.redraw = false;
  Presenter.presentUnseen = true;
  // With vsync the present may have waited for the refresh: the schedule goes from its end.
  Presenter.lastPresent = Presenter.vsync ? WallNanoseconds() : wall;
  Presenter.presented = true;
}

void ShowPauseSign(bool shown) {
  if (Presenter.pauseSign == shown) return;
  Presenter.pauseSign = shown;
  ForgetPresented(false);
  Present();
}

void PresentIfDue() {
  if (!Presenter.redraw || Presenter.window == nullptr || CatchingUp()) return;
  if (Presenter.presented && WallNanoseconds() - Presenter.lastPresent < Presenter.presentInterval) return;
  Present();
}

uint64_t PresentDue() {
  if (!Presenter.redraw || Presenter.window == nullptr || !Presenter.presented) return 0;
  return Presenter.lastPresent + Presenter.presentInterval;
}

void ForgetPresented(bool rendererLost) {
  ForgetSurfacePicture();
  if (rendererLost) Presenter.texture = Presenter.multiple = nullptr;  // gone with the device
  Presenter.textureStale = true;
  Presenter.redraw = true;
}

bool PictureStandsStill() {
  const ShownPicture& shown = Presenter.shown;
  if (Presenter.window == nullptr || !shown.valid || shown.frame.mode != FrameMode::Graphics) return false;
  if (!Presenter.redraw) {
    static Frame current;
    ScanOutFrame(current);
    TakePicture(current);
  }
  return !Presenter.redraw;
}

const ShownPicture& PictureShown() { return Presenter.shown; }

bool TakeNewPresent() {
  const bool unseen = Presenter.presentUnseen;
  Presenter.presentUnseen = false;
  return unseen;
}

void NoteWakeUp() { Presenter.presentsThisWake = 0; }

void NoteKeyPressed(VirtualTime when) {
  if (Presenter.keyTime != NeverTime || Presenter.keyPictureTaken) return;  // the last key's picture is not out yet
  Presenter.keyTime = when;
  Presenter.keyWall = WallNanoseconds();
}

void ReportPresents() {
  if (!HostSettings.verbose || Presenter.presents == 0) return;
  const uint64_t partial = Presenter.presents - Presenter.wholePresents;
  std::fprintf(stderr, "sdl: %llu frames, %llu presented whole and %llu in parts of %.2f %% of the picture each\n",
               static_cast<unsigned long long>(Presenter.framesTaken),
               static_cast<unsigned long long>(Presenter.wholePresents), static_cast<unsigned long long>(partial),
               partial > 0 ? 100 * Presenter.partsShown / static_cast<double>(partial) : 0.0);
  std::fprintf(stderr,
               "sdl: presents %.2f ms apart (median), %.2f ms (95th percentile); %.2f ms after their frame's "
               "retrace (median), %.2f ms (95th percentile); %llu wake-ups with two or more\n",
               Percentile(Presenter.intervals, 0.5), Percentile(Presenter.intervals, 0.95),
               Percentile(Presenter.lateness, 0.5), Percentile(Presenter.lateness, 0.95),
               static_cast<unsigned long long>(Presenter.doubleWakes));
  if (Presenter.keysInPc.empty()) return;
  std::fprintf(stderr, "sdl: %zu keys to their pictures: %.2f ms in the PC (median), %.2f ms to the present (median), "
               "%.2f ms (worst); in the PC, the first of them:",
               Presenter.keysInPc.size(), Percentile(Presenter.keysInPc, 0.5), Percentile(Presenter.keysInWindow, 0.5),
               Percentile(Presenter.keysInWindow, 1.0));
  for (size_t key = 0; key < Presenter.keysInPc.size() && key < 8; ++key)
    std::fprintf(stderr, " %.2f", Presenter.keysInPc[key]);
  std::fprintf(stderr, " ms\n");
}
