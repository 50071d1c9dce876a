// The VGA: text mode 3 (80 x 25 at B800:0000) and mode 13h (320 x 200 x 256 at A000:0000),
// the DAC (ports 3C7h-3C9h, 6-bit values) and input status 1 (port 3DAh) derived from the
// clock: a 70.086 Hz frame with a vertical retrace of about 64 us (bit 3) and blanking on bit 0.
#pragma once
#include <cstdint>

#include "machine/clock.h"

// The display adapter: a VGA; an EGA (no mode 13h, no display combination code); a CGA (nor
// font information: programs take it for a card that shows snow); the terminal's text-only
// adapter (answers as an EGA).
enum class VideoAdapter : uint8_t { Vga, Ega, Cga, TextOnly };

constexpr VirtualTime FrameLength = 14268000;       // ns: 1 / 70.086 Hz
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
// Sets a mode as int 10h service 00h does: clears its memory, loads the default palette.
void SetMode(uint8_t mode);

// The picture as scanned out now, for hosts and snaps.
// Mode 13h: 320 x 200, one palette index per pixel. Text mode: RGB, on a VGA 720 x 400 drawn
// with the 8 x 16 font in 9-pixel cells, on an EGA 640 x 350 with the 8 x 14 font in 8-pixel
// cells; the cursor shown when `cursorVisiblePhase` is true, blinking characters shown when
// `blinkVisiblePhase` is true.
int TextPixelWidth();
int TextPixelHeight();
void RenderTextScreen(uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase);
// The DAC as 8-bit colours ((c << 2) | (c >> 4)).
void DacAsRgb(uint8_t rgb[256][3]);
// The 16 text colours as 8-bit RGB.
extern const uint8_t TextColours[16][3];
