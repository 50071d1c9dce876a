#include "hosts/common/host_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/common/game_speed.h"
#include "hosts/common/settings_file.h"
#include "machine/settings.h"

HostSetup HostSettings;

namespace {
// A setting's value: its PC_ variable, else the settings file's line for it (ReadSettingsFile).
const char* SettingText(const char* name) {
  if (const char* v = std::getenv(name)) return v;
  int line = 0;
  return SettingsFileValue(name, line);
}

// A bad value is refused naming where it came from: the variable, or the file and its line.
[[noreturn]] void RefuseSetting(const char* name, const char* value, const char* expected) {
  if (std::getenv(name) == nullptr) RefuseFileSetting(name, value, expected);
  BadSetting(name, value, expected);
}

// A 0-or-1 setting, left as it is when unset.
void ReadFlag(const char* name, bool& flag) {
  if (const char* v = SettingText(name)) {
    if (!ParseFlag(v, flag)) RefuseSetting(name, v, "0 or 1");
  }
}

// Whole numbers separated by commas, at most a few (each frame kept is a picture file).
bool ReadFrameNumbers(const char* text, std::vector<uint64_t>& numbers) {
  constexpr size_t MostFrames = 100;
  std::string rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    uint64_t number = 0;
    if (!ParseWhole(rest.substr(0, comma).c_str(), number) || numbers.size() >= MostFrames) return false;
    numbers.push_back(number);
    if (comma == std::string::npos) return true;
    rest = rest.substr(comma + 1);
  }
}
}  // namespace

void ReadHostSettings() {
  HostSettings = HostSetup{};
  auto get = SettingText;
  if (const char* v = get("PC_HOST")) {
    if (std::strcmp(v, "sdl") && std::strcmp(v, "terminal") && std::strcmp(v, "headless") && *v)
      RefuseSetting("PC_HOST", v, "sdl, terminal or headless");
    HostSettings.host = v;
  }
  if (const char* v = get("PC_SCRIPT")) HostSettings.script = v;
  if (const char* v = get("PC_RECORD")) HostSettings.record = v;
  if (const char* v = get("PC_CAPTURE")) {
    if (!*v) RefuseSetting("PC_CAPTURE", v, "a folder");
    HostSettings.capture = v;
  }
  if (const char* v = get("PC_AUDIO")) HostSettings.audio = v;
  if (const char* v = get("PC_FILM")) HostSettings.film = v;
  if (const char* v = get("PC_FILMSNAP")) {
    if (!ReadFrameNumbers(v, HostSettings.filmSnaps)) BadSetting("PC_FILMSNAP", v, "frame numbers, as 869,870");
  }
  if (const char* v = get("PC_TIMEOUT")) {
    if (!ParseNumber(v, HostSettings.timeout) || !(HostSettings.timeout > 0 && HostSettings.timeout < 1e7))
      RefuseSetting("PC_TIMEOUT", v, "virtual seconds");
  }
  ReadFlag("PC_REALTIME", HostSettings.realtime);
  if (const char* v = get("PC_ASPECT")) {
    if (std::strcmp(v, "1:1") == 0) HostSettings.squarePixels = true;
    else if (std::strcmp(v, "4:3") == 0) HostSettings.squarePixels = false;
    else RefuseSetting("PC_ASPECT", v, "4:3 or 1:1");
  }
  if (const char* v = get("PC_SCALE")) {
    uint64_t scale = 0;
    if (!ParseWhole(v, scale) || scale > 16) RefuseSetting("PC_SCALE", v, "0 to 16");
    HostSettings.scale = static_cast<int>(scale);
  }
  ReadFlag("PC_FULLSCREEN", HostSettings.fullscreen);
  if (const char* v = get("PC_RENDER")) {
    if (std::strcmp(v, "gl") && std::strcmp(v, "surface") && *v) RefuseSetting("PC_RENDER", v, "gl or surface");
    HostSettings.render = v;
  }
  ReadFlag("PC_VERBOSE", HostSettings.verbose);
  ReadFlag("PC_VSYNC", HostSettings.vsync);
  if (const char* v = get("PC_FILTER")) {
    if (std::strcmp(v, "sharp") == 0) HostSettings.filter = ScaleFilter::Sharp;
    else if (std::strcmp(v, "nearest") == 0) HostSettings.filter = ScaleFilter::Nearest;
    else if (std::strcmp(v, "smooth") == 0) HostSettings.filter = ScaleFilter::Smooth;
    else RefuseSetting("PC_FILTER", v, "sharp, nearest or smooth");
  }
  if (const char* v = get("PC_PAUSE")) {
    if (std::strcmp(v, "focus") == 0) HostSettings.pauseOnFocusLoss = true;
    else if (std::strcmp(v, "never") == 0) HostSettings.pauseOnFocusLoss = false;
    else RefuseSetting("PC_PAUSE", v, "focus or never");
  }
  if (const char* v = get("PC_VOLUME")) {
    uint64_t volume = 0;
    if (!ParseWhole(v, volume) || volume > 100) RefuseSetting("PC_VOLUME", v, "0 to 100");
    HostSettings.volume = static_cast<int>(volume);
  }
  if (const char* v = get("PC_SPEED")) {
    const GameSpeed* speed = GameSpeedNamed(v);
    if (speed == nullptr) RefuseSetting("PC_SPEED", v, GameSpeedChoices().c_str());
    HostSettings.gameSpeed = speed->percent;
  }
}
