// The SDL host's parts that stand on their own: key translation, picture placement, screenshot
// names, the audio device, the gamepads.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "machine/seam.h"

// The set-1 key (KeyExtended for the grey keys) that a host key sends, 0 for none. A typing
// key whose character a PC key types without Shift sends that key, so letters and most
// punctuation follow the host's layout; every other key goes by its position (US layout).
uint16_t SdlKeyToScanCode(SDL_Scancode scancode, SDL_Keycode keycode);

// The size a picture of sourceWidth x sourceHeight pixels is shown at before scaling:
// 4:3 by default, or its own pixel grid with square pixels.
void SdlShownSize(int sourceWidth, int sourceHeight, bool squarePixels, int& width, int& height);

// Where the picture goes in an output of outputWidth x outputHeight: as large as fits with
// its aspect kept, centred (the rest stays black). With integer scaling, the largest whole
// multiple of the shown size that fits (fitting freely when not even one does).
SDL_Rect SdlPictureRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        bool squarePixels, bool integerScale);

// The first name "<stem>-NNN.png" (NNN from 001) that no file in the current folder has.
std::string FreeScreenshotName(const std::string& stem);

// The audio device: sets the host's rate and sample sink; false when no sound can be played.
bool OpenSdlAudio(HostInterface& host);
void CloseSdlAudio();
// Sound stops while the window pauses the PC, and goes on after.
void PauseSdlAudio(bool paused);

// Gamepads, plugged in before the start or at any time: their presses become PC keys.
void OpenSdlGamepads();
void CloseSdlGamepads();
// The PC key (set-1, KeyExtended for the grey keys) a game-controller button stands for, 0 for none.
uint16_t GamepadButtonKey(uint8_t button);
// Takes a gamepad event (false for any other event). While presses do not count (the PC is
// paused), a press is not passed on, but releases are.
bool HandleGamepadEvent(const SDL_Event& event, VirtualTime when, bool pressesCount);
// Releases every PC key a gamepad holds down.
void ReleaseGamepadKeys(VirtualTime when);
