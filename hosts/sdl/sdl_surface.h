// The window surface (sdl_surface.cpp): the picture shown, scaled by the host's own scaler.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "hosts/common/host_settings.h"
#include "hosts/sdl/sdl_shown.h"

// The window surface (sdl_surface.cpp): draws the parts `changed` of the picture shown into
// `surface`, scaled with `filter` and placed as SdlPictureRect places it (with `whole`, the
// whole surface, black around the picture), and lists the surface's rectangles that changed.
void DrawToSurface(SDL_Surface* surface, const ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                   bool squarePixels, bool integerScale, ScaleFilter filter, std::vector<SDL_Rect>& drawn);
// Shows the parts `changed` of the picture shown on the window surface: the whole surface when
// `whole` or when the surface is new (a resize, ForgetSurfacePicture), else only the rectangles
// drawn; false when the surface failed.
bool PresentToSurface(SDL_Window* window, ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                      bool squarePixels, bool integerScale, ScaleFilter filter);
void ForgetSurfacePicture();

// How one axis of the picture is scaled (sdl_surface.cpp): for each of the `placed` pixels the
// window shows of a picture `size` pixels long, the picture pixel it shows and the weight
// (0 to 255, of 256) of the next one blended in. Sharp scales by the largest whole multiple
// that fits, nearest-neighbour, and the rest smoothly, so that every picture pixel covers the
// same width; at a whole multiple that is nearest-neighbour exactly.
struct AxisScale {
  std::vector<int> source;
  std::vector<uint8_t> weight;
};
void MakeAxisScale(int size, int placed, ScaleFilter filter, AxisScale& scale);
