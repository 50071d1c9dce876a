// Waiting on the window's connection to its display (sdl_display_wait.cpp).
#pragma once
#include <SDL.h>

#include <cstdint>

// The file descriptor of the window's connection to its display (X11), or -1 where there is
// none to wait on (sdl_display_wait.cpp).
int SdlDisplayDescriptor(SDL_Window* window);
// Waits until the display has input for the descriptor or a signal came (true: look at the
// events) or the wall clock (CLOCK_MONOTONIC) reaches `until` (false).
bool WaitForDisplayInput(int descriptor, uint64_t until);
