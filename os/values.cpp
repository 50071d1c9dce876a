/*
 * Turns outside text into numbers, flags and times, and prints such text in error lines. The
 * parsers return false on bad text and leave the reporting to the caller; ParseBytes builds on
 * ParseWhole. BadSetting ends the process, passing the value through ShownValue first so that
 * control bytes cannot disturb the line.
 */
#include "os/values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void BadSetting(const char* name, const char* value, const char* expected) {
  std::fprintf(stderr, "%s: bad value \"%s\" (%s)\n", name, ShownValue(value).c_str(), expected);
  std::exit(125);
}

bool ParseWhole(const char* text, uint64_t& value) {
  if (!*text) return false;
  value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed: after
    // 1844674407370955161 a digit 5 still fits, a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool ParseBytes(const char* text, uint64_t& bytes) {
  std::string number = text;
  uint64_t scale = 1;
  if (!number.empty() && (number.back() == 'K' || number.back() == 'k')) {
    number.pop_back();
    scale = 1024;
  }
  // A lone "K" leaves an empty number, which ParseWhole refuses; "64K" gives 65536.
  if (!ParseWhole(number.c_str(), bytes) || bytes > UINT64_MAX / scale) return false;
  bytes *= scale;
  return true;
}

bool ParseNumber(const char* text, double& value) {
  // strtod would skip leading spaces and accept them.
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

bool ParseClock(const std::string& text, uint32_t& hundredths) {
  unsigned h, m, s, hs = 0;
  char tail = 0;
  int n = std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail);
  // Three fields also come from "12:30:45x", so a second scan must find nothing after the seconds.
  if (n == 3) {
    n = std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail);
    if (n != 3) return false;
    hs = 0;
  } else if (n != 4) {
    return false;
  }
  if (h > 23 || m > 59 || s > 59 || hs > 99) return false;
  // 01:02:03.04 gives 3723 * 100 + 4 = 372304.
  hundredths = ((h * 60 + m) * 60 + s) * 100 + hs;
  return true;
}

std::string ShownValue(const std::string& value, size_t most) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < value.size() && i < most; ++i) {
    // Unsigned, so that bytes from 128 up index the hex table correctly.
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
