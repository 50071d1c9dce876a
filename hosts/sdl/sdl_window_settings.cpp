// What the player changes in the window, kept for the next start: full screen, the volume its
// keys set, and with integer scaling the scale the window was resized to, written back into the settings file
// (hosts/common/settings_file.h) when the program ends, with one line if that fails.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/host_settings.h"
#include "hosts/common/settings_file.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_window_settings.h"
#include "os/values.h"

namespace {
constexpr int LargestScale = 16;
int ResizedScale = 0;  // the scale a resize of the window gave, 0 for none
}  // namespace

void NoteWindowSize(SDL_Window* window, int pictureWidth, int pictureHeight) {
  const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (HostSettings.scale <= 0 || fullscreen || pictureWidth <= 0 || pictureHeight <= 0) return;
  int width = 0, height = 0, shownWidth = 0, shownHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SdlShownSize(pictureWidth, pictureHeight, HostSettings.squarePixels, shownWidth, shownHeight);
  const int scale = std::min(width / shownWidth, height / shownHeight);
  if (scale >= 1 && scale <= LargestScale) ResizedScale = scale;
}

void WriteBackWindowSettings(bool fullscreen) {
  std::vector<std::pair<const char*, std::string>> changed;
  if (fullscreen != HostSettings.fullscreen) changed.emplace_back("PC_FULLSCREEN", fullscreen ? "1" : "0");
  if (ResizedScale > 0 && ResizedScale != HostSettings.scale)
    changed.emplace_back("PC_SCALE", std::to_string(ResizedScale));
  if (SdlVolume() != HostSettings.volume) changed.emplace_back("PC_VOLUME", std::to_string(SdlVolume()));
  if (changed.empty()) return;
  std::string error;
  if (!WriteFileSettings(changed, error))
    std::fprintf(stderr, "%s: the window's settings were not kept: %s\n", ShownValue(SettingsFilePath(), SIZE_MAX).c_str(), error.c_str());
}
