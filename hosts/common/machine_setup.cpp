#include "hosts/common/machine_setup.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "os/values.h"

namespace {
// The digits of a BLASTER field after its letter, in the base given, nothing else; at most
// four digits.
bool ParseField(const char* digits, int base, long& value) {
  const size_t length = std::strlen(digits);
  if (length == 0 || length > 4) return false;
  for (const char* p = digits; *p; ++p)
    if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(*p)) : !std::isdigit(static_cast<unsigned char>(*p)))
      return false;
  value = std::strtol(digits, nullptr, base);
  return true;
}

// "A220 I7" (further fields D1, H5, T6, P330, E620 are accepted and ignored) or "none".
bool ParseSoundBlaster(const char* text, MachineSettings& settings) {
  if (std::strcmp(text, "none") == 0) {
    settings.soundBlaster = false;
    return true;
  }
  bool port = false, irq = false;
  std::string buffer = text;
  for (char* token = std::strtok(buffer.data(), " "); token; token = std::strtok(nullptr, " ")) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    long value = 0;
    if (letter == 'A') {
      if (!ParseField(token + 1, 16, value) || value < 0x200 || value > 0x2F0) return false;
      settings.soundBlasterPort = static_cast<uint16_t>(value);
      port = true;
    } else if (letter == 'I') {
      if (!ParseField(token + 1, 10, value) || value < 2 || value > 15) return false;
      settings.soundBlasterIrq = static_cast<uint8_t>(value);
      irq = true;
    } else if (!std::strchr("DHTPE", letter) || !ParseField(token + 1, 16, value)) {
      return false;
    }
  }
  settings.soundBlaster = true;
  return port && irq;
}
}  // namespace

MachineSettings MachineSettingsFrom(SettingLookup get) {
  MachineSettings settings;
  if (const char* v = get("PC_CPU")) {
    if (!ParseNumber(v, settings.cpu) || !(settings.cpu >= 0.01 && settings.cpu <= 1000))
      BadSetting("PC_CPU", v, "a speed from 0.01 to 1000 times the reference PC");
  }
  if (const char* v = get("PC_HEAP")) {
    uint64_t bytes = 0;
    if (!ParseBytes(v, bytes) || bytes > 589824) BadSetting("PC_HEAP", v, "bytes of heap, at most 576K");
    settings.heap = static_cast<uint32_t>(bytes);
  }
  if (const char* v = get("PC_VIDEO")) {
    if (std::strcmp(v, "vga") == 0) settings.video = VideoAdapter::Vga;
    else if (std::strcmp(v, "ega") == 0) settings.video = VideoAdapter::Ega;
    else if (std::strcmp(v, "cga") == 0) settings.video = VideoAdapter::Cga;
    else BadSetting("PC_VIDEO", v, "vga, ega or cga");
  }
  if (const char* v = get("PC_SOUNDBLASTER")) {
    if (!ParseSoundBlaster(v, settings)) BadSetting("PC_SOUNDBLASTER", v, "like \"A220 I7\", or none");
  }
  if (const char* v = get("PC_SKIPWAITS")) {
    if (!ParseFlag(v, settings.skipBusyWaits)) BadSetting("PC_SKIPWAITS", v, "0 or 1");
  }
  if (const char* v = get("PC_CLOCK")) {
    if (!ParseClock(v, settings.clockHundredths)) BadSetting("PC_CLOCK", v, "HH:MM:SS.hh");
    settings.clockSet = true;
  }
  return settings;
}

MachineSettings MachineSettingsFromEnvironment() {
  return MachineSettingsFrom([](const char* name) -> const char* { return std::getenv(name); });
}

uint32_t LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}
