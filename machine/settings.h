// The PC's setup, read from PC_ environment variables at power-on. A bad value is a one-line
// error naming the variable, exit status 125.
#pragma once
#include <cstdint>
#include <string>

#include "machine/vga.h"

struct MachineSettings {
  std::string host;               // PC_HOST: sdl, terminal, headless, or empty for the default
  std::string script;             // PC_SCRIPT: input script (headless)
  std::string record;             // PC_RECORD: write every key event as a script
  std::string capture = ".";      // PC_CAPTURE: folder for snaps and text captures
  std::string audio;              // PC_AUDIO: write all sound as a WAV file
  double cpu = 1.0;               // PC_CPU: speed relative to the reference PC
  uint32_t heap = 400 * 1024;     // PC_HEAP: bytes of heap at start
  VideoAdapter video = VideoAdapter::Vga;  // PC_VIDEO: vga, ega or cga
  bool soundBlaster = true;       // PC_SOUNDBLASTER: "A220 I7" (default), "none"
  uint16_t soundBlasterPort = 0x220;
  uint8_t soundBlasterIrq = 7;
  bool clockSet = false;          // PC_CLOCK: HH:MM:SS.hh at power-on
  uint32_t clockHundredths = 0;   // time of day at power-on, in hundredths of a second
  double timeout = 3600;          // PC_TIMEOUT: virtual seconds (headless)
  bool realtime = false;          // PC_REALTIME=1
  bool squarePixels = false;      // PC_ASPECT=1:1 (else 4:3)
  int scale = 0;                  // PC_SCALE: integer window scale, 0 = fit freely
  bool fullscreen = false;        // PC_FULLSCREEN=1
};
extern MachineSettings Settings;

// Reads every PC_ variable; on a bad value writes "NAME: reason" to stderr and exits with 125.
void ReadSettings();
// Parses one value (for the script's clock line too); false on a bad value.
bool ParseClock(const std::string& text, uint32_t& hundredths);
// A value from outside as an error line shows it: its first ShownValueLength characters, each
// byte outside printable ASCII (and the backslash and the quote) written as an escape, and
// "..." after a value that was cut.
constexpr size_t ShownValueLength = 60;
std::string ShownValue(const std::string& value);
