// The game in the window with the player's settings file in force (sdl_key_map_test.sh writes
// it), and a virtual gamepad: at fixed virtual times the pad presses buttons the file maps to
// other keys (X starts a game as Enter) and steers the marker up into a mark (a sound), while
// the test types on the host's keyboard through the display. The keys the PC received are the
// recording's (PC_RECORD); the game ends itself at 10 s.
#include <SDL.h>

#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/seam.h"
#include "runtime/program.h"
#include "runtime/system.h"

const char* const ProgramName = "Zanbrel";

namespace {
SDL_Joystick* Pad = nullptr;

void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(Pad, button, down); }
void At(uint32_t milliseconds, TimeHandler handler) { ScheduleHostEvent(milliseconds * Milliseconds, handler); }

void Schedule() {
  At(4000, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_A, true); });
  At(4100, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_A, false); });
  At(4500, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_X, true); });
  At(4600, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_X, false); });
  At(6000, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); });
  At(7000, [](VirtualTime) { Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); });
  At(10000, [](VirtualTime) { RequestBreak(0); });
}
}  // namespace

void ProgramMain() {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  Pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (Pad == nullptr) Halt(1);
  Schedule();
  InitGraphics();
  InstallKeyboard();
  InitSound();
  PlaceEffects();
  RunZanbrel();
}
