#include "hosts/common/host_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/settings.h"

HostSetup HostSettings;

namespace {
// A 0-or-1 setting, left as it is when unset.
void ReadFlag(const char* name, bool& flag) {
  if (const char* v = std::getenv(name)) {
    if (!ParseFlag(v, flag)) BadSetting(name, v, "0 or 1");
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
  auto get = [](const char* name) -> const char* { return std::getenv(name); };
  if (const char* v = get("PC_HOST")) {
    if (std::strcmp(v, "sdl") && std::strcmp(v, "terminal") && std::strcmp(v, "headless") && *v)
      BadSetting("PC_HOST", v, "sdl, terminal or headless");
    HostSettings.host = v;
  }
  if (const char* v = get("PC_SCRIPT")) HostSettings.script = v;
  if (const char* v = get("PC_RECORD")) HostSettings.record = v;
  if (const char* v = get("PC_CAPTURE")) {
    if (!*v) BadSetting("PC_CAPTURE", v, "a folder");
    HostSettings.capture = v;
  }
  if (const char* v = get("PC_AUDIO")) HostSettings.audio = v;
  if (const char* v = get("PC_FILM")) HostSettings.film = v;
  if (const char* v = get("PC_FILMSNAP")) {
    if (!ReadFrameNumbers(v, HostSettings.filmSnaps)) BadSetting("PC_FILMSNAP", v, "frame numbers, as 869,870");
  }
  if (const char* v = get("PC_TIMEOUT")) {
    if (!ParseNumber(v, HostSettings.timeout) || !(HostSettings.timeout > 0 && HostSettings.timeout < 1e7))
      BadSetting("PC_TIMEOUT", v, "virtual seconds");
  }
  ReadFlag("PC_REALTIME", HostSettings.realtime);
  if (const char* v = get("PC_ASPECT")) {
    if (std::strcmp(v, "1:1") == 0) HostSettings.squarePixels = true;
    else if (std::strcmp(v, "4:3") == 0) HostSettings.squarePixels = false;
    else BadSetting("PC_ASPECT", v, "4:3 or 1:1");
  }
  if (const char* v = get("PC_SCALE")) {
    uint64_t scale = 0;
    if (!ParseWhole(v, scale) || scale > 16) BadSetting("PC_SCALE", v, "0 to 16");
    HostSettings.scale = static_cast<int>(scale);
  }
  ReadFlag("PC_FULLSCREEN", HostSettings.fullscreen);
  if (const char* v = get("PC_RENDER")) {
    if (std::strcmp(v, "gl") && std::strcmp(v, "surface") && *v) BadSetting("PC_RENDER", v, "gl or surface");
    HostSettings.render = v;
  }
  ReadFlag("PC_VERBOSE", HostSettings.verbose);
  if (const char* v = get("PC_PAUSE")) {
    if (std::strcmp(v, "focus") == 0) HostSettings.pauseOnFocusLoss = true;
    else if (std::strcmp(v, "never") == 0) HostSettings.pauseOnFocusLoss = false;
    else BadSetting("PC_PAUSE", v, "focus or never");
  }
}
