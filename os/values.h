// Values from outside (environment variables, settings files, scripts, a page's address): how
// they are parsed, and how an error line shows them. A bad value is a one-line error naming
// where it came from, exit status 125.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "NAME: bad value "V" (expected)" to standard error, then exit status 125.
[[noreturn]] void BadSetting(const char* name, const char* value, const char* expected);
// A decimal number (strtod's), nothing before or after it.
bool ParseNumber(const char* text, double& value);
// A whole decimal number, nothing before or after it; false past UINT64_MAX.
bool ParseWhole(const char* text, uint64_t& value);
// Bytes, or kilobytes with K after the number.
bool ParseBytes(const char* text, uint64_t& bytes);
// "0" or "1".
bool ParseFlag(const char* text, bool& value);
// A time of day HH:MM:SS or HH:MM:SS.hh, as hundredths of a second since midnight.
bool ParseClock(const std::string& text, uint32_t& hundredths);
// A value from outside as an error line shows it: its first ShownValueLength characters, each
// byte outside printable ASCII (and the backslash and the quote) written as an escape, and
// "..." after a value that was cut (a path is shown whole, with `most` at SIZE_MAX).
constexpr size_t ShownValueLength = 60;
std::string ShownValue(const std::string& value, size_t most = ShownValueLength);
