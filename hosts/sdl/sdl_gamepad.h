// The window host's gamepads (sdl_gamepad.cpp).
#pragma once
#include <SDL.h>

#include "machine/seam.h"

// Gamepads, plugged in before the start or at any time: their presses become PC keys.
void OpenSdlGamepads();
void CloseSdlGamepads();
// Whether a gamepad is open (SDL then reads it at its own pace, not through the display).
bool SdlGamepadsOpen();
// Takes a gamepad event (false for any other event). While presses do not count (the PC is
// paused), a press is not passed on, but releases are.
bool HandleGamepadEvent(const SDL_Event& event, VirtualTime when, bool pressesCount);
// Releases every PC key a gamepad holds down.
void ReleaseGamepadKeys(VirtualTime when);
