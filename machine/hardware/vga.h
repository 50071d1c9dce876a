// The VGA: text mode 3 (80 x 25 at B800:0000) and mode 13h (320 x 200 x 256 at A000:0000),
// the DAC (ports 3C7h-3C9h, 6-bit values) and input status 1 (port 3DAh) derived from the
// clock: a 70.086 Hz frame with a vertical retrace of about 64 us (bit 3) and blanking on bit 0.
// At the start of every retrace the frame just scanned out goes to the host (seam.h).
#pragma once
#include <cstdint>

#include "machine/seam.h"
#include "machine/settings.h"

constexpr VirtualTime FrameLength = FramePeriod;      // ns: 1 / 70.086 Hz
constexpr VirtualTime RetraceLength = 64000;         // ns of vertical retrace
constexpr VirtualTime LineLength = 31778;            // ns per scan line (31.469 kHz)
constexpr VirtualTime LineBlankLength = 6356;        // ns of horizontal blanking in a line

struct VgaState {
  uint8_t mode = 3;            // 3 or 0x13
  uint8_t dac[256][3] = {};    // 6-bit red, green, blue
  uint8_t dacWriteIndex = 0, dacWriteComponent = 0;
  uint8_t dacReadIndex = 0, dacReadComponent = 0;
  uint8_t cursorStart = 6, cursorEnd = 7;  // cursor shape (scan lines); start bit 5 hides it
  uint8_t cursorColumn = 0, cursorRow = 0;
  VideoAdapter adapter = VideoAdapter::Vga;
};
extern VgaState Vga;

// Start of the vertical retrace of frame n (frame 0 starts at power-on).
VirtualTime RetraceStart(uint64_t frame);
bool InVerticalRetrace(VirtualTime t);
bool InBlanking(VirtualTime t);

// Text mode's character cell: 9 x 16 on a VGA, 8 x 14 on an EGA (and on the text-only adapter,
// which answers as one).
bool EgaText();
int TextCellWidth();
int TextCellHeight();

// The 16 text colours as 8-bit RGB (the attribute colours of text mode).
extern const uint8_t TextColours[16][3];
