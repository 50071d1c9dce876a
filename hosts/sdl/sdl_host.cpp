// The SDL host's window: its life cycle (opened once the program shows something, full screen
// and back, closed at the end) and its events (keys, focus, the window's own changes). The
// picture goes to the presenter (sdl_presenter.cpp), the waits between frames are the waiter's
// (sdl_waiter.cpp), the sound the audio device's (sdl_audio.cpp).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/capture.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/key_map.h"
#include "hosts/common/pace.h"
#include "hosts/common/render.h"
#include "hosts/hosts.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_fullscreen.h"
#include "hosts/sdl/sdl_gamepad.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_presenter.h"
#include "hosts/sdl/sdl_probe.h"
#include "hosts/sdl/sdl_shown.h"
#include "hosts/sdl/sdl_waiter.h"
#include "hosts/sdl/sdl_window_settings.h"
#include "machine/seam.h"

namespace {

// A text screen the program has shown this long (virtual time) opens the window; a program
// that only writes a message and ends opens none. A graphics mode opens it at once.
constexpr VirtualTime SettleTime = 40 * Milliseconds;
// A window that cannot show anything ends the program with this status (and one line).
constexpr int NoWindowStatus = 69;

struct WindowState {
  std::string title;
  SDL_Window* window = nullptr;
  bool windowFailed = false;
  bool fullscreen = false;
  SDL_Rect windowed{};  // where the window was before it went full screen
  bool showing = false;
  VirtualTime showingSince = 0;
  bool breakRequested = false;
  // The PC key each pressed host key sent, so its release matches; host keys (F11, F12,
  // Alt+Enter) whose release is not passed on either.
  uint16_t heldKeys[SDL_NUM_SCANCODES] = {};
  bool swallowed[SDL_NUM_SCANCODES] = {};
};
WindowState Sdl;

// Each event of the window, the keyboard and the gamepads, at the virtual time it came.
void HandleSdlEvent(const SDL_Event& event, VirtualTime when);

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

void ShowMouseCursor() { SDL_ShowCursor(Sdl.fullscreen ? SDL_DISABLE : SDL_ENABLE); }

// A window that cannot show anything: one line, and the program ends with NoWindowStatus.
void WindowFailed(const std::string& why) {
  std::fprintf(stderr, "sdl: the window cannot show anything: %s\n", why.c_str());
  if (Sdl.window != nullptr) SDL_DestroyWindow(Sdl.window);
  Sdl.window = nullptr;
  Sdl.windowFailed = true;
  if (!Sdl.breakRequested) RequestBreak(NoWindowStatus);
  Sdl.breakRequested = true;
}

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
  ChoosePresentPath();
  Sdl.window = SDL_CreateWindow(Sdl.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                shownWidth * factor, shownHeight * factor, flags);
  std::string why;
  if (Sdl.window == nullptr) {
    WindowFailed(SDL_GetError());
    return;
  }
  if (!OpenPresenter(Sdl.window, why)) {
    WindowFailed(why);
    return;
  }
  SDL_SetWindowMinimumSize(Sdl.window, GraphicsWidth, GraphicsHeight);
  if (Sdl.fullscreen) {
    Sdl.windowed = SDL_Rect{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shownWidth * factor, shownHeight * factor};
    FitFullscreenWindow(Sdl.window, true, Sdl.windowed);
  }
  StartWaiter(Sdl.window);
  ShowMouseCursor();
  TakePicture(frame);
  Present();
  NoteWakeUp();  // the window's first picture is no frame's present
}

void ToggleFullscreen() {
  if (!Sdl.fullscreen) {
    SDL_GetWindowPosition(Sdl.window, &Sdl.windowed.x, &Sdl.windowed.y);
    SDL_GetWindowSize(Sdl.window, &Sdl.windowed.w, &Sdl.windowed.h);
  }
  Sdl.fullscreen = !Sdl.fullscreen;
  SDL_SetWindowFullscreen(Sdl.window, Sdl.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  FitFullscreenWindow(Sdl.window, Sdl.fullscreen, Sdl.windowed);
  ShowMouseCursor();
  ForgetPresented(false);
}

void WriteScreenshot() {
  const ShownPicture& shown = PictureShown();
  if (!shown.valid) return;
  std::string stem;
  for (char c : Sdl.title) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) stem += c;
  }
  if (stem.empty()) stem = "screen";
  std::string name = FreeScreenshotName(stem);
  std::vector<uint8_t> rgb, picture;
  ShownPictureToRgb(shown, rgb);
  int width = 0, height = 0;
  ScreenshotPicture(rgb, shown.width, shown.height, HostSettings.squarePixels, picture, width, height);
  if (!WritePngRgb(name, picture.data(), width, height)) {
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

// The volume keys' change of the volume: minus turns it down, plus (or the key of =, which is
// plus with Shift) up, on the keypad too; 0 for any other key. The programs never read these.
int VolumeChangeOf(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_KP_MINUS || key.sym == SDLK_MINUS) return -VolumeStep;
  if (key.scancode == SDL_SCANCODE_KP_PLUS || key.sym == SDLK_PLUS || key.sym == SDLK_EQUALS) return VolumeStep;
  return 0;
}

// The volume, said in the window's title until the title changes again.
void ChangeVolume(int change) {
  const int volume = ChangeSdlVolume(change);
  if (Sdl.window != nullptr)
    SDL_SetWindowTitle(Sdl.window, (Sdl.title + " (volume " + std::to_string(volume) + " %)").c_str());
}

// The host's own keys: Alt+Enter and F11 toggle full screen, F12 writes a screenshot, minus and
// plus turn the volume down and up (held, step by step).
bool HandleHostKey(const SDL_KeyboardEvent& event) {
  SDL_Scancode scancode = event.keysym.scancode;
  bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (scancode == SDL_SCANCODE_F11 || (enter && (event.keysym.mod & KMOD_ALT) != 0)) {
    if (event.repeat == 0) ToggleFullscreen();
  } else if (scancode == SDL_SCANCODE_F12) {
    if (event.repeat == 0) WriteScreenshot();
  } else if (const int change = VolumeChangeOf(event.keysym); change != 0) {
    ChangeVolume(change);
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
    NoteKeyPressed(when);
  } else if (Sdl.swallowed[scancode]) {
    Sdl.swallowed[scancode] = false;
  } else if (Sdl.heldKeys[scancode] != 0) {
    LetGoPcKey(Sdl.heldKeys[scancode], when);
    Sdl.heldKeys[scancode] = 0;
  }
}

// While the window is not in front, the whole PC waits here: the machine is not called, so its
// clock stands still, and the game's times and pace go on afterwards as if nothing happened.
// The window says so in its title and with the pause sign over its picture; closing it still
// ends the program.
void PauseUntilFocused(VirtualTime when) {
  if (Sdl.window == nullptr) return;
  SDL_SetWindowTitle(Sdl.window, (Sdl.title + " (paused)").c_str());
  ShowPauseSign(true);
  PauseSdlAudio(true);
  bool paused = true;
  SDL_Event event;
  while (paused && SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      HandleSdlEvent(event, when);
      paused = false;
    } else if (event.type == SDL_WINDOWEVENT) {
      paused = event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED;
      if (paused) {  // shown again, resized: the same picture, drawn whole
        ForgetPresented(false);
        Present();
      }
    } else if (event.type == SDL_RENDER_DEVICE_RESET || event.type == SDL_RENDER_TARGETS_RESET) {
      HandleSdlEvent(event, when);
      Present();
    } else {
      HandleGamepadEvent(event, when, false);  // pads plugged in or out meanwhile
    }
  }
  PauseSdlAudio(false);
  SDL_SetWindowTitle(Sdl.window, Sdl.title.c_str());
  ShowPauseSign(HeldByPauseKey());
  ForgetPresented(false);
}

// A window shown again, exposed or resized is drawn whole.
bool WindowEventRedraws(Uint8 event) {
  return event == SDL_WINDOWEVENT_EXPOSED || event == SDL_WINDOWEVENT_SIZE_CHANGED || event == SDL_WINDOWEVENT_SHOWN ||
         event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_MAXIMIZED;
}

void HandleSdlEvent(const SDL_Event& event, VirtualTime when) {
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
      if (WindowEventRedraws(event.window.event)) ForgetPresented(false);
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && Sdl.window != nullptr)
        NoteWindowSize(Sdl.window, PictureShown().width, PictureShown().height);
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
      ForgetPresented(event.type == SDL_RENDER_DEVICE_RESET);
      break;
    default:
      HandleGamepadEvent(event, when, true);
      break;
  }
}

// Opens the window now, if it has not been opened (or failed), with the picture as it is.
void OpenWindowNow() {
  if (Sdl.window == nullptr && !Sdl.windowFailed) {
    static Frame current;
    ScanOutFrame(current);
    OpenWindow(current);
  }
}

// The program waits for input: the window it is to type into is open by then.
VirtualTime SdlHostWaitForInput(VirtualTime now) {
  OpenWindowNow();
  return SdlWaitForInput(now);
}

// Each frame the machine shows: the window opens once the program has put something on the
// screen for a moment (and the way to show it is known: until the OpenGL probe answers, the PC
// runs on and the window opens with a later frame, the PC's clock not held up); after that,
// the frame goes to the presenter.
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
    if (frame.mode != FrameMode::Graphics && now - Sdl.showingSince < SettleTime) return;
    if (!PresentPathKnown()) return;
    OpenWindow(frame);
    return;
  }
  // The PC runs: a hold of the Pause key is over (the next key ended it).
  ShowPauseSign(false);
  TakePicture(frame);
  PresentIfDue();
}

void SdlStandardOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void SdlStop(int) {
  std::fflush(stdout);
  ReportPresents();
  StopOpenGlProbe();
  if (Sdl.window != nullptr) WriteBackWindowSettings(Sdl.fullscreen);
  CloseSdlAudio();
  CloseSdlGamepads();
  ClosePresenter();
  if (Sdl.window != nullptr) SDL_DestroyWindow(Sdl.window);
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
  // The OpenGL probe runs beside the program from now on, while the program is one thread.
  if (HostSettings.render.empty()) StartOpenGlProbe();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    StopOpenGlProbe();
    return false;
  }
  Sdl.title = title != nullptr ? title : "";
  host.name = "sdl";
  host.realtime = true;
  host.ShowFrame = SdlShowFrame;
  host.Poll = SdlPoll;
  host.WaitForInput = SdlHostWaitForInput;
  host.StandardOutput = SdlStandardOutput;
  host.Stop = SdlStop;
  host.audioRate = 0;
  host.AudioSamples = nullptr;
  // The speed utility's beeps are no game's sound: only the game says that it plays silently.
  OpenSdlAudio(host, Sdl.title != "speedset");
  OpenSdlGamepads();
  SetWaiterEventTaker(HandleSdlEvent);
  SetPaceWaiter(SdlWaitForWallClock);
  return true;
}
