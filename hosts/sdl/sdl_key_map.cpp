// The PC keys the window's keyboard and the gamepads send, through the player's key maps
// (hosts/common/key_map.h): a PC key goes down when the first host key or button that sends it
// is pressed, and up when the last one lets go, so two of them may send the same key.
#include "hosts/common/key_map.h"
#include "hosts/sdl/sdl_host.h"
#include "machine/seam.h"

// The settings file names the game controller's buttons in SDL's order.
static_assert(int{GamepadA} == SDL_CONTROLLER_BUTTON_A && int{GamepadStart} == SDL_CONTROLLER_BUTTON_START &&
              int{GamepadRightShoulder} == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER &&
              int{GamepadDpadRight} == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

namespace {
// How many host keys and buttons hold each PC key down.
uint8_t KeyHolders[2 * KeyExtended] = {};
}  // namespace

uint16_t SdlMappedKey(SDL_Scancode scancode, SDL_Keycode keycode) {
  const uint16_t key = SdlKeyToScanCode(scancode, keycode);
  return key != 0 ? MappedKey(key) : 0;
}

uint16_t SdlButtonKey(int button) {
  return button >= 0 && button < GamepadStickUp ? GamepadButtonKey(button) : 0;
}

void HoldPcKey(uint16_t key, VirtualTime when) {
  if (key == 0) return;
  if (key >= sizeof KeyHolders) {  // the Pause key: passed on as it comes, nothing to count
    QueueKeyEvent(when, key, true);
    return;
  }
  if (KeyHolders[key]++ == 0) QueueKeyEvent(when, key, true);
}

void LetGoPcKey(uint16_t key, VirtualTime when) {
  if (key >= sizeof KeyHolders) {
    QueueKeyEvent(when, key, false);
    return;
  }
  if (key == 0 || KeyHolders[key] == 0) return;
  if (--KeyHolders[key] == 0) QueueKeyEvent(when, key, false);
}
