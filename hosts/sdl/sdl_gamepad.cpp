// The SDL host's gamepads, through SDL's game-controller interface with hot-plug: every pad
// plugged in is opened, and its presses reach the PC as the keys they stand for, through the
// keyboard controller like any key. The d-pad and the left stick are the arrow keys, A or Start
// is Enter, B or Back is Escape, Y is S (the game's sound switch), unless the player's map says
// otherwise. A PC key stays down while any button or stick of any pad, or a key, holds it.
#include <SDL.h>

#include <vector>

#include "hosts/common/key_map.h"
#include "hosts/sdl/sdl_gamepad.h"
#include "hosts/sdl/sdl_keys.h"
#include "machine/seam.h"

namespace {

struct Gamepad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;
  bool buttonHeld[SDL_CONTROLLER_BUTTON_MAX] = {};
  bool stickHeld[StickDirections] = {};
};

std::vector<Gamepad> Gamepads;

// Sends the PC the key a pad's move holds or lets go of.
void SendPadKey(const PadKeyChange& change, VirtualTime when) {
  if (change.down) HoldPcKey(change.key, when);
  else LetGoPcKey(change.key, when);
}

Gamepad* FindGamepad(SDL_JoystickID id) {
  for (Gamepad& pad : Gamepads)
    if (pad.id == id) return &pad;
  return nullptr;
}

void LetGoAll(Gamepad& pad, VirtualTime when) {
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    if (pad.buttonHeld[button]) LetGoPcKey(SdlButtonKey(button), when);
    pad.buttonHeld[button] = false;
  }
  for (int direction = 0; direction < StickDirections; ++direction) {
    if (pad.stickHeld[direction]) LetGoPcKey(StickKey(direction), when);
    pad.stickHeld[direction] = false;
  }
}

void AddGamepad(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (FindGamepad(id) != nullptr) {
    SDL_GameControllerClose(controller);  // opened already (SDL counts the opens)
    return;
  }
  Gamepad pad;
  pad.id = id;
  pad.controller = controller;
  Gamepads.push_back(pad);
}

void RemoveGamepad(SDL_JoystickID id, VirtualTime when) {
  for (size_t i = 0; i < Gamepads.size(); ++i) {
    if (Gamepads[i].id != id) continue;
    LetGoAll(Gamepads[i], when);
    SDL_GameControllerClose(Gamepads[i].controller);
    Gamepads.erase(Gamepads.begin() + static_cast<long>(i));
    return;
  }
}

void MoveStick(Gamepad& pad, int negative, int positive, int value, VirtualTime when) {
  PadKeyChange changes[2];
  const int count = MoveGamepadStick(pad.stickHeld, negative, positive, value, changes);
  for (int i = 0; i < count; ++i) SendPadKey(changes[i], when);
}

}  // namespace

void OpenSdlGamepads() {
  // Pads speak even while another window is in front: the window's pause decides.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The pads plugged in already arrive as device-added events, like those plugged in later.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepadsOpen() { return !Gamepads.empty(); }

bool HandleGamepadEvent(const SDL_Event& event, VirtualTime when, bool pressesCount) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      AddGamepad(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      RemoveGamepad(event.cdevice.which, when);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Gamepad* pad = FindGamepad(event.cbutton.which);
      const uint8_t button = event.cbutton.button;
      if (pad == nullptr || button >= SDL_CONTROLLER_BUTTON_MAX) return true;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN && pressesCount;
      PadKeyChange change;
      if (PressGamepadButton(button, down, pad->buttonHeld[button], change)) SendPadKey(change, when);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Gamepad* pad = FindGamepad(event.caxis.which);
      if (pad == nullptr) return true;
      const int value = pressesCount ? event.caxis.value : 0;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        MoveStick(*pad, StickLeft, StickRight, value, when);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        MoveStick(*pad, StickUp, StickDown, value, when);
      }
      return true;
    }
    default:
      return false;
  }
}

void ReleaseGamepadKeys(VirtualTime when) {
  for (Gamepad& pad : Gamepads) LetGoAll(pad, when);
}

void CloseSdlGamepads() {
  for (Gamepad& pad : Gamepads) SDL_GameControllerClose(pad.controller);
  Gamepads.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
