// The window's keys (sdl_keys.cpp): its table of key positions, through the hosts' key logic
// (hosts/common/key_map.h).
#pragma once
#include <SDL.h>

#include <cstdint>

// The set-1 key (KeyExtended for the grey keys) that a host key sends, 0 for none. A typing
// key whose character a PC key types without Shift sends that key, so letters and most
// punctuation follow the host's layout; every other key goes by its position (US layout).
uint16_t SdlKeyToScanCode(SDL_Scancode scancode, SDL_Keycode keycode);

// Through the player's key maps (sdl_keys.cpp): the PC key a host key sends, 0 for none; the PC
// key a game-controller button sends (SDL's button number), 0 for none. What holds them down is
// counted by HoldPcKey and LetGoPcKey (hosts/common/key_map.h).
uint16_t SdlMappedKey(SDL_Scancode scancode, SDL_Keycode keycode);
uint16_t SdlButtonKey(int button);
