// The window's settings the player changes in it (sdl_window_settings.cpp).
#pragma once
#include <SDL.h>

// The window's settings the player changes in it (sdl_window_settings.cpp), written back into
// the settings file at the end, so that the next start opens the same way: full screen, and
// with integer scaling the largest whole scale of the picture that the window, resized, holds.
void NoteWindowSize(SDL_Window* window, int pictureWidth, int pictureHeight);
void WriteBackWindowSettings(bool fullscreen);
