// Full screen where no window manager makes it (sdl_fullscreen.cpp).
#pragma once
#include <SDL.h>

// Makes the window cover its display (or go back to `windowed`, centred where it has no place) where no
// window manager does so on SDL's asking (sdl_fullscreen.cpp).
void FitFullscreenWindow(SDL_Window* window, bool fullscreen, const SDL_Rect& windowed);
