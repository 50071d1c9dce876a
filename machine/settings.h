// The PC's setup: one value, read from PC_ environment variables (or made by a harness) and
// handed to PowerOn, which keeps its own copy; nothing outside the machine writes the PC's state.
// A bad value is a one-line error naming the variable, exit status 125. The hosts read their
// own (PC_HOST and the rest) with the same helpers.
#pragma once
#include <cstdint>
#include <string>

// The display adapter: a VGA; an EGA (no mode 13h, no display combination code); a CGA (nor
// font information: programs take it for a card that shows snow); the terminal's text-only
// adapter (answers as an EGA).
enum class VideoAdapter : uint8_t { Vga, Ega, Cga, TextOnly };

struct MachineSettings {
  double cpu = 1.0;               // PC_CPU: speed relative to the reference PC
  uint32_t heap = 400 * 1024;     // PC_HEAP: bytes of heap at start
  VideoAdapter video = VideoAdapter::Vga;  // PC_VIDEO: vga, ega or cga
  bool soundBlaster = true;       // PC_SOUNDBLASTER: "A220 I7" (default), "none"
  uint16_t soundBlasterPort = 0x220;
  uint8_t soundBlasterIrq = 7;
  bool skipBusyWaits = true;      // PC_SKIPWAITS: charge a poll streak's reads in one step
  bool clockSet = false;          // PC_CLOCK: HH:MM:SS.hh at power-on
  uint32_t clockHundredths = 0;   // time of day at power-on, in hundredths of a second
};

// Reads the machine's PC_ variables over the defaults; on a bad value writes "NAME: bad value
// ..." to stderr and exits with 125.
MachineSettings ReadMachineSettings();
// Parses one value (for the script's clock line too); false on a bad value.
bool ParseClock(const std::string& text, uint32_t& hundredths);

// Helpers for reading a PC_ variable.
[[noreturn]] void BadSetting(const char* name, const char* value, const char* expected);
bool ParseNumber(const char* text, double& value);
// A whole decimal number, nothing before or after it; false past UINT64_MAX.
bool ParseWhole(const char* text, uint64_t& value);
bool ParseFlag(const char* text, bool& value);
// A value from outside as an error line shows it: its first ShownValueLength characters, each
// byte outside printable ASCII (and the backslash and the quote) written as an escape, and
// "..." after a value that was cut (a path is shown whole, with `most` at SIZE_MAX).
constexpr size_t ShownValueLength = 60;
std::string ShownValue(const std::string& value, size_t most = ShownValueLength);
