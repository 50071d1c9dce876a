#include "machine/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

MachineSettings Settings;

void BadSetting(const char* name, const char* value, const char* expected) {
  std::fprintf(stderr, "%s: bad value \"%s\" (%s)\n", name, value, expected);
  std::exit(125);
}

bool ParseNumber(const char* text, double& value) {
  if (!*text) return false;
  char* end = nullptr;
  value = std::strtod(text, &end);
  return *end == 0;
}

bool ParseFlag(const char* text, bool& value) {
  if (std::strcmp(text, "1") == 0) value = true;
  else if (std::strcmp(text, "0") == 0) value = false;
  else return false;
  return true;
}

namespace {

// "A220 I7" (further tokens D1, H5, T6 and the like are accepted and ignored) or "none".
bool ParseSoundBlaster(const char* text) {
  if (std::strcmp(text, "none") == 0) {
    Settings.soundBlaster = false;
    return true;
  }
  bool port = false, irq = false;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  for (char* token = std::strtok(buffer, " "); token; token = std::strtok(nullptr, " ")) {
    char* end = nullptr;
    if (token[0] == 'A' || token[0] == 'a') {
      long value = std::strtol(token + 1, &end, 16);
      if (*end || end == token + 1 || value < 0x200 || value > 0x2F0) return false;
      Settings.soundBlasterPort = static_cast<uint16_t>(value);
      port = true;
    } else if (token[0] == 'I' || token[0] == 'i') {
      long value = std::strtol(token + 1, &end, 10);
      if (*end || end == token + 1 || value < 2 || value > 15) return false;
      Settings.soundBlasterIrq = static_cast<uint8_t>(value);
      irq = true;
    } else if (!std::strchr("DdHhTtPpEe", token[0]) || token[1] == 0) {
      return false;
    }
  }
  Settings.soundBlaster = true;
  return port && irq;
}
}  // namespace

bool ParseClock(const std::string& text, uint32_t& hundredths) {
  unsigned h, m, s, hs = 0;
  char tail = 0;
  int n = std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail);
  if (n == 3) {
    n = std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail);
    if (n != 3) return false;
    hs = 0;
  } else if (n != 4) {
    return false;
  }
  if (h > 23 || m > 59 || s > 59 || hs > 99) return false;
  hundredths = ((h * 60 + m) * 60 + s) * 100 + hs;
  return true;
}

void ReadMachineSettings() {
  Settings = MachineSettings{};
  auto get = [](const char* name) -> const char* { return std::getenv(name); };
  if (const char* v = get("PC_CPU")) {
    if (!ParseNumber(v, Settings.cpu) || !(Settings.cpu >= 0.01 && Settings.cpu <= 1000))
      BadSetting("PC_CPU", v, "a speed from 0.01 to 1000 times the reference PC");
  }
  if (const char* v = get("PC_HEAP")) {
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(v, &end, 10);
    if (end != v && (*end == 'K' || *end == 'k') && end[1] == 0) bytes *= 1024;
    else if (*end != 0 || end == v) bytes = ~0ull;
    if (bytes > 589824) BadSetting("PC_HEAP", v, "bytes of heap, at most 576K");
    Settings.heap = static_cast<uint32_t>(bytes);
  }
  if (const char* v = get("PC_VIDEO")) {
    if (std::strcmp(v, "vga") == 0) Settings.video = VideoAdapter::Vga;
    else if (std::strcmp(v, "ega") == 0) Settings.video = VideoAdapter::Ega;
    else if (std::strcmp(v, "cga") == 0) Settings.video = VideoAdapter::Cga;
    else BadSetting("PC_VIDEO", v, "vga, ega or cga");
  }
  if (const char* v = get("PC_SOUNDBLASTER")) {
    if (!ParseSoundBlaster(v)) BadSetting("PC_SOUNDBLASTER", v, "like \"A220 I7\", or none");
  }
  if (const char* v = get("PC_CLOCK")) {
    if (!ParseClock(v, Settings.clockHundredths)) BadSetting("PC_CLOCK", v, "HH:MM:SS.hh");
    Settings.clockSet = true;
  }
}
