// The game with a virtual gamepad plugged into the SDL host after it started (hot-plug), run
// in a window on a virtual display by sdl_gamepad_test.sh. At fixed virtual times the pad
// starts a game, steers the marker, switches the sound, is pulled out with a button held; then
// the window loses the focus for a while, and the Pause key holds the game until Space comes a
// second later. Each check prints "ok: ..." or "FAIL: ...".
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/seam.h"
#include "runtime/program.h"
#include "runtime/system.h"

const char* const ProgramName = "Zanbrel";

namespace {

constexpr uint32_t FocusAwayMilliseconds = 1500;
constexpr uint32_t PausedMilliseconds = 1000;

SDL_Joystick* Pad = nullptr;
PlayerRecord Before;
uint8_t SoundBefore = 0;
// The wall time and the virtual time from a moment on.
struct Stretch {
  uint64_t wallStart = 0, wall = 0;
  VirtualTime start = 0;
  double virtualMilliseconds = 0;
};
Stretch FocusAway, Paused;

uint64_t WallMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void BeginStretch(Stretch& stretch, VirtualTime now) {
  stretch.start = now;
  stretch.wallStart = WallMilliseconds();
}

void EndStretch(Stretch& stretch, VirtualTime now, const char* what) {
  stretch.wall = WallMilliseconds() - stretch.wallStart;
  stretch.virtualMilliseconds = static_cast<double>(now - stretch.start) / Milliseconds;
  std::fprintf(stderr, "%s: %llu ms of wall time, %.3f ms of virtual time\n", what,
               static_cast<unsigned long long>(stretch.wall), stretch.virtualMilliseconds);
}

void Check(bool good, const char* what) { std::fprintf(stderr, "%s: %s\n", good ? "ok" : "FAIL", what); }

void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(Pad, button, down); }

void At(uint32_t milliseconds, TimeHandler handler) { ScheduleHostEvent(milliseconds * Milliseconds, handler); }

void PushWindowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  event.window.windowID = 1;  // the host's one window
  SDL_PushEvent(&event);
}

Uint32 FocusBack(Uint32, void*) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  return 0;
}

// A key pressed and released on the host's keyboard.
void PushKey(SDL_Scancode scancode, SDL_Keycode keycode) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = 1;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
  }
}

Uint32 PressSpace(Uint32, void*) {
  PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
  return 0;
}



void Schedule() {
  // On the title screen: A is Enter, a game starts.
  At(3000, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_A, true); });
  At(3100, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_A, false); });
  // The marker runs right from the middle of the board: the d-pad turns it up.
  At(5200, [](VirtualTime) {
    Before = Player;
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  });
  At(5450, [](VirtualTime) {
    Check(Player.Direction == 1 && Player.Row < Before.Row, "the d-pad's up turns the marker up");
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  });
  // The left stick pushed left turns it left.
  At(5500, [](VirtualTime) {
    Before = Player;
    SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTX, -32767);
  });
  At(5750, [](VirtualTime) {
    Check(Player.Direction == 4 && Player.Col < Before.Col, "the left stick turns the marker left");
    SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  });
  // Y is the S key: the sound goes off.
  At(5800, [](VirtualTime) {
    SoundBefore = SoundOn;
    Button(SDL_CONTROLLER_BUTTON_Y, true);
  });
  At(5900, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_Y, false); });
  At(6000, [](VirtualTime) { Check(SoundOn != SoundBefore, "Y switches the sound"); });
  // Pulled out with the d-pad's right held: the key is let go.
  At(6100, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); });
  At(6200, [](VirtualTime) {
    Check(KeyRight != 0, "the d-pad's right holds the right arrow");
    SDL_JoystickClose(Pad);
    Pad = nullptr;
    SDL_JoystickDetachVirtual(0);
  });
  At(6400, [](VirtualTime) { Check(KeyRight == 0, "a pad pulled out lets its keys go"); });
  // The window loses the focus for a while of wall time.
  At(6500, [](VirtualTime now) {
    BeginStretch(FocusAway, now);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_AddTimer(FocusAwayMilliseconds, FocusBack, nullptr);
  });
  At(6520, [](VirtualTime now) {
    EndStretch(FocusAway, now, "focus away");
    const char* pause = std::getenv("PC_PAUSE");
    if (pause != nullptr && std::strcmp(pause, "never") == 0) {
      Check(FocusAway.wall < FocusAwayMilliseconds, "with PC_PAUSE=never the PC runs on");
    } else {
      Check(FocusAway.wall >= FocusAwayMilliseconds - 50 && FocusAway.virtualMilliseconds < 25,
            "a focus loss stops the virtual clock");
    }
  });
  // The Pause key holds the PC, its clock standing still, until Space a second later.
  At(6600, [](VirtualTime now) {
    BeginStretch(Paused, now);
    PushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
    SDL_AddTimer(PausedMilliseconds, PressSpace, nullptr);
  });
  At(6650, [](VirtualTime now) {
    EndStretch(Paused, now, "Pause");
    Check(Paused.wall >= PausedMilliseconds - 50 && Paused.virtualMilliseconds < 75,
          "the Pause key holds the game until a key, the clock standing still");
  });
  At(8000, [](VirtualTime) { RequestBreak(0); });
}

}  // namespace

void ProgramMain() {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  Pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  Check(Pad != nullptr, "a virtual gamepad is plugged in");
  if (Pad == nullptr) Halt(1);
  Schedule();
  InitGraphics();
  InstallKeyboard();
  InitSound();
  RunZanbrel();
}
