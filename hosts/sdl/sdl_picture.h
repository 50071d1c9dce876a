// Where the picture goes in the window, and the screenshots' names (sdl_picture.cpp).
#pragma once
#include <SDL.h>

#include <string>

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
