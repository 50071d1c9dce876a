/*
 * Turns the PC_ environment variables into one MachineSettings value. ReadMachineSettings starts
 * from the defaults and passes each variable that is set to a parser; the parsers report failure
 * by returning false, and BadSetting then prints the error and ends the process. Variables are
 * read in a fixed order, so only the first bad one is reported.
 */
#include "machine/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void BadSetting(const char* name, const char* value, const char* expected) {
  // The value goes through ShownValue, so control bytes in it reach standard error as escapes.
  std::fprintf(stderr, "%s: bad value \"%s\" (%s)\n", name, ShownValue(value).c_str(), expected);
  std::exit(125);
}

// A whole decimal number, nothing before or after it; false past UINT64_MAX.
bool ParseWhole(const char* text, uint64_t& value) {
  if (!*text) return false;
  value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tested before multiplying, since the product could wrap. With 1844674407370955161 read so
    // far, a final 5 just fits and a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Bytes, or kilobytes with K after the number.
static bool ParseBytes(const char* text, uint64_t& bytes) {
  std::string number = text;
  uint64_t scale = 1;
  if (!number.empty() && (number.back() == 'K' || number.back() == 'k')) {
    number.pop_back();
    scale = 1024;
  }
  // "400K" gives 409600; "K" alone leaves no digits and fails. The division keeps the scaling
  // below from overflowing.
  if (!ParseWhole(number.c_str(), bytes) || bytes > UINT64_MAX / scale) return false;
  bytes *= scale;
  return true;
}

bool ParseNumber(const char* text, double& value) {
  // strtod would skip leading blanks, so they are refused here; trailing text is caught by the end
  // pointer.
  if (!*text || std::isspace(static_cast<unsigned char>(*text))) return false;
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
// The digits of a BLASTER field after its letter, in the base given, nothing else; at most
// four digits.
bool ParseField(const char* digits, int base, long& value) {
  const size_t length = std::strlen(digits);
  // Four digits at most, so strtol cannot overflow.
  if (length == 0 || length > 4) return false;
  for (const char* p = digits; *p; ++p)
    if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(*p)) : !std::isdigit(static_cast<unsigned char>(*p)))
      return false;
  value = std::strtol(digits, nullptr, base);
  return true;
}

// "A220 I7" (further fields D1, H5, T6, P330, E620 are accepted and ignored) or "none".
bool ParseSoundBlaster(const char* text, MachineSettings& settings) {
  // Fields are stored as they are read, so a false return may leave settings partly changed; the
  // caller ends the program in that case.
  if (std::strcmp(text, "none") == 0) {
    settings.soundBlaster = false;
    return true;
  }
  bool port = false, irq = false;
  // strtok writes terminators into its input, so it works on a copy.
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
  // Both the port and the interrupt must be given: "A220" alone is refused.
  return port && irq;
}
}  // namespace

bool ParseClock(const std::string& text, uint32_t& hundredths) {
  unsigned h, m, s, hs = 0;
  char tail = 0;
  int n = std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail);
  // Three fields mean no hundredths were read, but the text may still go on, as in "12:30:15x" or
  // "12:30:15."; the second scan finds such a tail as a fourth item.
  if (n == 3) {
    n = std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail);
    if (n != 3) return false;
    hs = 0;
  } else if (n != 4) {
    return false;
  }
  if (h > 23 || m > 59 || s > 59 || hs > 99) return false;
  // 12:30:15.50 gives 4501550.
  hundredths = ((h * 60 + m) * 60 + s) * 100 + hs;
  return true;
}

std::string ShownValue(const std::string& value, size_t most) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  // The limit counts bytes of the value, not characters written: an escaped byte such as 1Bh takes
  // four, as \x1b.
  for (size_t i = 0; i < value.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\\' || c == '"') shown += std::string("\\") + static_cast<char>(c);
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else if (c >= 32 && c < 127) shown += static_cast<char>(c);
    else shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
  }
  if (value.size() > most) shown += "...";
  return shown;
}

// An unset variable keeps its default, but one set to nothing counts as a bad value.
MachineSettings ReadMachineSettings() {
  MachineSettings settings;
  auto get = [](const char* name) -> const char* { return std::getenv(name); };
  if (const char* v = get("PC_CPU")) {
    // Written as a negated range so that NaN, which strtod accepts, fails too.
    if (!ParseNumber(v, settings.cpu) || !(settings.cpu >= 0.01 && settings.cpu <= 1000))
      BadSetting("PC_CPU", v, "a speed from 0.01 to 1000 times the reference PC");
  }
  if (const char* v = get("PC_HEAP")) {
    uint64_t bytes = 0;
    // The limit is checked on the 64-bit number, before it is narrowed to 32 bits.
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
    // Tells a clock set to midnight, which is 0 hundredths, from one that was not set.
    settings.clockSet = true;
  }
  return settings;
}
