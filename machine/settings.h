// The PC's setup: one value, made by the run pipeline from what the front has (the environment,
// a page's address: hosts/common/machine_setup.h) or by a harness, and handed to PowerOn, which
// keeps its own copy; nothing outside the machine writes the PC's state. The machine reads no
// environment and no clock of the host: the time of day at power-on is given here.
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
  // The time of day at power-on in hundredths of a second (PC_CLOCK, a script's clock line).
  // clockSet: it was named; otherwise the run pipeline puts the host's local time here.
  bool clockSet = false;
  uint32_t clockHundredths = 0;
  bool operator==(const MachineSettings&) const = default;
};
