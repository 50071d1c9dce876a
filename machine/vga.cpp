/*
 * Keeps the display's registers in one global state and serves them through int 10h, the DAC and
 * status ports, and the renderers that hosts call. Characters and pixels are not part of that
 * state: they live in the PC's memory, so a program's direct writes and the BIOS services meet in
 * the same bytes. Retrace and blanking are computed from the clock whenever they are asked for.
 * ResetVga must run before the rest, since it installs the fonts, the interrupt vector, the ports
 * and the first frame event, which then reschedules itself.
 */
#include "machine/vga.h"

#include <cstring>

#include "machine/cpu.h"
#include "machine/events.h"
#include "machine/fonts.h"
#include "machine/host.h"
#include "machine/memory.h"
#include "machine/ports.h"

VgaState Vga;

const uint8_t TextColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

namespace {
// The text fonts in the video BIOS ROM.
constexpr uint32_t VgaFont8x16Linear = 0xC0000 + 0x1000;
// Both ROM addresses are multiples of 16, so service 11h can return them as a segment with offset
// 0: 0xC2000 >> 4 is 0xC200.
constexpr uint32_t EgaFont8x14Linear = 0xC0000 + 0x2000;

// The EGA (and the text-only adapter, which answers as one) shows text in 8 x 14 cells.
bool EgaText() { return Vga.adapter == VideoAdapter::Ega || Vga.adapter == VideoAdapter::TextOnly; }
int TextCellWidth() { return EgaText() ? 8 : 9; }
int TextCellHeight() { return EgaText() ? 14 : 16; }

// The default palette of the 256-colour mode: the 16 text colours, 16 greys, then 24 hues in
// three saturations at three intensities, then black.
void LoadDefaultPalette() {
  // The DAC holds 6 bits per component, so 170 becomes 42, 85 becomes 21 and 255 becomes 63.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) Vga.dac[i][c] = static_cast<uint8_t>(TextColours[i][c] >> 2);
  const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Vga.dac[16 + i][0] = Vga.dac[16 + i][1] = Vga.dac[16 + i][2] = greys[i];
  // Each row is one intensity and saturation, running from its weakest to its strongest component,
  // and the hue digits 0 to 4 pick from it. The first row with hue {0, 0, 4} gives entry 32 as 0,
  // 0, 63, a full blue. Nine rows of 24 hues fill entries 32 to 247, which leaves 248 to 255 for
  // black.
  const uint8_t levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  const uint8_t hues[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                               {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                               {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                               {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  int index = 32;
  for (const auto& level : levels)
    for (const auto& hue : hues) {
      for (int c = 0; c < 3; ++c) Vga.dac[index][c] = level[hue[c]];
      ++index;
    }
  for (; index < 256; ++index) Vga.dac[index][0] = Vga.dac[index][1] = Vga.dac[index][2] = 0;
}

uint8_t& BiosByte(uint16_t offset) { return Memory[LinearAddress({BiosDataSegment, offset})]; }

// Copies the cursor to where programs read it directly, so every change of the cursor must be
// followed by this call. The end line goes in the lower byte, which makes the word at 0x60 read
// like CX in service 01h.
void StoreCursorInBiosData() {
  BiosByte(0x50) = Vga.cursorColumn;
  BiosByte(0x51) = Vga.cursorRow;
  BiosByte(0x60) = Vga.cursorEnd;
  BiosByte(0x61) = Vga.cursorStart;
}

uint8_t ReadVgaPort(uint16_t port) {
  switch (port) {
    // In vertical retrace both bits are set (9), in the blank part of a line only bit 0 (1), and
    // otherwise the value is 0.
    case 0x3DA: {
      const VirtualTime now = MachineTime();
      return static_cast<uint8_t>((InVerticalRetrace(now) ? 8 : 0) | (InBlanking(now) ? 1 : 0));
    }
    case 0x3C9: {
      // Reading has a side effect: three reads deliver red, green and blue, then the index moves
      // on. It is a byte, so after entry 255 it wraps to 0.
      uint8_t value = Vga.dac[Vga.dacReadIndex][Vga.dacReadComponent];
      if (++Vga.dacReadComponent == 3) {
        Vga.dacReadComponent = 0;
        ++Vga.dacReadIndex;
      }
      return value;
    }
    case 0x3C8:
      return Vga.dacWriteIndex;
    default:
      return 0;
  }
}

void WriteVgaPort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      Vga.dacReadIndex = value;
      Vga.dacReadComponent = 0;
      break;
    case 0x3C8:
      Vga.dacWriteIndex = value;
      Vga.dacWriteComponent = 0;
      break;
    case 0x3C9:
      // Each component takes effect at once, without waiting for the other two. Reads and writes
      // keep separate indexes, so one sequence does not disturb the other.
      Vga.dac[Vga.dacWriteIndex][Vga.dacWriteComponent] = value & 63;
      if (++Vga.dacWriteComponent == 3) {
        Vga.dacWriteComponent = 0;
        ++Vga.dacWriteIndex;
      }
      break;
    default:
      break;
  }
}

uint8_t* TextCell(int column, int row) { return RealPointer(TextSegment, static_cast<uint16_t>((row * 80 + column) * 2)); }

// Scrolls a window whose edges are all inclusive, filling the rows that open up with blanks in
// `attribute`. The window is first clipped to the 80 x 25 screen, and nothing happens if it is
// then empty.
void ScrollText(int lines, bool up, uint8_t attribute, int top, int left, int bottom, int right) {
  if (right > 79) right = 79;
  if (bottom > 24) bottom = 24;
  if (left > right || top > bottom) return;
  const int height = bottom - top + 1;
  // With `lines` equal to the height, every source row falls outside the window, so the whole
  // window is blanked. A count of 0 asks for just that.
  if (lines == 0 || lines > height) lines = height;
  // Rows are taken from the edge the text moves towards, so each source row is read before it is
  // overwritten. Scrolling rows 0 to 24 up by 1 copies row 1 to row 0 first, and row 24 is blanked
  // because its source would be row 25.
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int from = up ? row + lines : row - lines;
    for (int column = left; column <= right; ++column) {
      uint8_t* cell = TextCell(column, row);
      if ((up && from <= bottom) || (!up && from >= top)) {
        std::memcpy(cell, TextCell(column, from), 2);
      } else {
        cell[0] = ' ';
        cell[1] = attribute;
      }
    }
  }
}

// Teletype output: text mode writes characters, mode 13h draws the 8 x 8 font in `colour`.
void Teletype(uint8_t character, uint8_t colour) {
  const int columns = Vga.mode == 0x13 ? 40 : 80;
  switch (character) {
    case '\r':
      Vga.cursorColumn = 0;
      break;
    case '\n':
      ++Vga.cursorRow;
      break;
    case '\b':
      if (Vga.cursorColumn > 0) --Vga.cursorColumn;
      break;
    case 7:
      break;
    default:
      if (Vga.mode == 0x13) {
        // Only the low seven bits choose the glyph, so character 0xC1 is drawn as 0x41, 'A'.
        const uint8_t* glyph = RealPointer(RomFontSegment, RomFontOffset) + (character & 0x7F) * 8;
        uint8_t* screen = RealPointer(GraphicsSegment, 0);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            uint8_t& pixel = screen[(Vga.cursorRow * 8 + y) * 320 + Vga.cursorColumn * 8 + x];
            pixel = (glyph[y] & (0x80 >> x)) ? colour : 0;
          }
      } else {
        // Only the character byte is written: the cell keeps its attribute, and `colour` has no
        // effect in text mode.
        TextCell(Vga.cursorColumn, Vga.cursorRow)[0] = character;
      }
      if (++Vga.cursorColumn >= columns) {
        Vga.cursorColumn = 0;
        ++Vga.cursorRow;
      }
      break;
  }
  // Reached by a line feed or by wrapping past the last column. Mode 13h moves the picture up by
  // one text row of 8 pixel lines; the ranges overlap, hence memmove.
  if (Vga.cursorRow > 24) {
    Vga.cursorRow = 24;
    if (Vga.mode == 0x13) {
      uint8_t* screen = RealPointer(GraphicsSegment, 0);
      std::memmove(screen, screen + 320 * 8, 320 * 192);
      std::memset(screen + 320 * 192, 0, 320 * 8);
    } else {
      // The new bottom line takes the attribute of the last cell, read before the scroll moves it.
      ScrollText(1, true, TextCell(79, 24)[1], 0, 0, 24, 79);
    }
  }
  StoreCursorInBiosData();
}

// Int 10h: AH selects the service, and results go back in the caller's registers. A service or
// subfunction not handled here leaves the registers as they were.
void VideoService(Registers& r) {
  const uint8_t function = HighByte(r.ax);
  ChargeCost(function == 0 ? CostItem::ModeSet : CostItem::VideoService);
  switch (function) {
    case 0x00:
      // Bit 7 of AL is dropped, and the screen memory is cleared whether or not it was set.
      SetMode(LowByte(r.ax) & 0x7F);
      break;
    case 0x01:
      Vga.cursorStart = HighByte(r.cx);
      Vga.cursorEnd = LowByte(r.cx);
      StoreCursorInBiosData();
      break;
    case 0x02:
      Vga.cursorRow = HighByte(r.dx);
      Vga.cursorColumn = LowByte(r.dx);
      StoreCursorInBiosData();
      break;
    case 0x03:
      r.cx = MakeWord(Vga.cursorStart, Vga.cursorEnd);
      r.dx = MakeWord(Vga.cursorRow, Vga.cursorColumn);
      break;
    case 0x06:
    case 0x07:
      if (Vga.mode != 0x13)
        ScrollText(LowByte(r.ax), function == 0x06, HighByte(r.bx), HighByte(r.cx), LowByte(r.cx),
                   HighByte(r.dx), LowByte(r.dx));
      break;
    case 0x08: {
      const uint8_t* cell = TextCell(Vga.cursorColumn, Vga.cursorRow);
      r.ax = MakeWord(cell[1], cell[0]);
      break;
    }
    case 0x09:
    case 0x0A:
      // The run continues onto the following rows but stops at the end of the screen, and the
      // cursor stays put. From row 24, column 78, a count of 5 writes positions 1998 and 1999
      // only. Service 0Ah keeps the attributes.
      for (int i = 0; i < r.cx; ++i) {
        int position = Vga.cursorRow * 80 + Vga.cursorColumn + i;
        if (position >= 80 * 25) break;
        uint8_t* cell = TextCell(position % 80, position / 80);
        cell[0] = LowByte(r.ax);
        if (function == 0x09) cell[1] = LowByte(r.bx);
      }
      break;
    case 0x0E:
      Teletype(LowByte(r.ax), LowByte(r.bx));
      break;
    case 0x0F:
      r.ax = MakeWord(Vga.mode == 0x13 ? 40 : 80, Vga.mode);
      // BH is the active page, reported as 0; BL is kept.
      r.bx = static_cast<uint16_t>(r.bx & 0x00FF);
      break;
    case 0x10: {
      const uint8_t sub = LowByte(r.ax);
      if (sub == 0x10) {
        uint8_t* entry = Vga.dac[LowByte(r.bx)];
        entry[0] = HighByte(r.dx) & 63;
        entry[1] = HighByte(r.cx) & 63;
        entry[2] = LowByte(r.cx) & 63;
      } else if (sub == 0x12 || sub == 0x17) {
        uint8_t* buffer = RealPointer(r.es, r.dx);
        // The block ends at entry 255 whatever the count: BX = 250 with CX = 10 moves six entries.
        for (int i = 0; i < r.cx && r.bx + i < 256; ++i)
          for (int c = 0; c < 3; ++c) {
            if (sub == 0x12) Vga.dac[r.bx + i][c] = buffer[i * 3 + c] & 63;
            else buffer[i * 3 + c] = Vga.dac[r.bx + i][c];
          }
      } else if (sub == 0x15) {
        const uint8_t* entry = Vga.dac[LowByte(r.bx)];
        r.dx = MakeWord(entry[0], LowByte(r.dx));
        r.cx = MakeWord(entry[1], entry[2]);
      }
      break;
    }
    case 0x11:
      if (LowByte(r.ax) == 0x30 && Vga.adapter != VideoAdapter::Cga) {
        // BH picks the table: 2 the 8 x 14 font, 3 the 8 x 8 font, any other the card's text font.
        const uint8_t which = HighByte(r.bx);
        r.bp = 0;
        if (which == 3) {
          r.es = RomFontSegment;
          r.bp = RomFontOffset;
        } else if (which == 2 || EgaText()) {
          r.es = static_cast<uint16_t>(EgaFont8x14Linear >> 4);
        } else {
          r.es = static_cast<uint16_t>(VgaFont8x16Linear >> 4);
        }
        // CX describes the character height of the current mode, not the table asked for: a VGA in
        // text mode gets 16 even when BH is 3. DL is the number of rows less one.
        r.cx = static_cast<uint16_t>(Vga.mode == 0x13 ? 8 : TextCellHeight());
        r.dx = MakeWord(HighByte(r.dx), 24);
      }
      break;
    case 0x1A:
      // AL = 1Ah tells the program that the service exists. Other adapters leave AX alone, which
      // is how a program learns that it has no VGA.
      if (LowByte(r.ax) == 0x00 && Vga.adapter == VideoAdapter::Vga) {
        r.ax = MakeWord(HighByte(r.ax), 0x1A);
        r.bx = 0x0008;  // VGA with colour display, no second display
      }
      break;
    default:
      break;
  }
}

// The next frame is worked out from the due time and not from the present clock, so late delivery
// does not make frames drift: due at 14268000 is frame 1, and frame 2 is scheduled for 28536000.
void FrameDue(VirtualTime due) {
  const uint64_t frame = due / FrameLength;
  ScheduleEvent(RetraceStart(frame + 1), FrameDue);
  if (Host.FrameReady) Host.FrameReady(due);
}
}  // namespace

VirtualTime RetraceStart(uint64_t frame) { return frame * FrameLength; }
bool InVerticalRetrace(VirtualTime t) { return t % FrameLength < RetraceLength; }
bool InBlanking(VirtualTime t) {
  // Lines are counted anew from the start of each frame. The retrace ends at 64000 ns, inside the
  // blank part of the line that began at 63556, so blanking lasts until 69912.
  return InVerticalRetrace(t) || t % FrameLength % LineLength < LineBlankLength;
}

void SetMode(uint8_t mode) {
  if (mode == 0x13 && Vga.adapter != VideoAdapter::Vga) return;  // no such mode on this card
  // Any number other than 13h gives text mode 3, and that is the mode reported afterwards.
  Vga.mode = mode == 0x13 ? 0x13 : 3;
  if (Vga.mode == 0x13) {
    // Clears the full 64 KB segment, beyond the 64000 bytes that are shown.
    std::memset(RealPointer(GraphicsSegment, 0), 0, 0x10000);
  } else {
    for (int i = 0; i < 80 * 25; ++i) {
      uint8_t* cell = RealPointer(TextSegment, static_cast<uint16_t>(i * 2));
      cell[0] = ' ';
      cell[1] = 0x07;
    }
  }
  LoadDefaultPalette();
  Vga.cursorColumn = Vga.cursorRow = 0;
  Vga.cursorStart = 6;
  Vga.cursorEnd = 7;
  BiosByte(0x49) = Vga.mode;
  BiosByte(0x4A) = Vga.mode == 0x13 ? 40 : 80;
  StoreCursorInBiosData();
}

void DacAsRgb(uint8_t rgb[256][3]) {
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = Vga.dac[i][c] & 63;
      // Repeating the top two bits at the bottom stretches 0 to 63 over the full 0 to 255: 63
      // becomes 255, and 42 becomes 170, which restores the text colours exactly.
      rgb[i][c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
}

int TextPixelWidth() { return 80 * TextCellWidth(); }
int TextPixelHeight() { return 25 * TextCellHeight(); }

// Draws into a packed buffer of TextPixelWidth() x TextPixelHeight() x 3 bytes, which the caller
// provides: 864000 bytes for 720 x 400. Colours come from TextColours, so changes to the DAC do
// not show in text mode.
void RenderTextScreen(uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase) {
  const int cellWidth = TextCellWidth(), cellHeight = TextCellHeight(), width = TextPixelWidth();
  const uint8_t* font = EgaText() ? EgaFont8x14 : VgaFont8x16;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const uint8_t* cell = RealPointer(TextSegment, static_cast<uint16_t>((row * 80 + column) * 2));
      const uint8_t character = cell[0], attribute = cell[1];
      const uint8_t* foreground = TextColours[attribute & 15];
      // Bit 7 means blinking, which leaves three bits for the background: attribute 0x1E is colour
      // 14 on colour 1.
      const uint8_t* background = TextColours[(attribute >> 4) & 7];
      const bool hidden = (attribute & 0x80) && !blinkVisiblePhase;
      for (int y = 0; y < cellHeight; ++y) {
        uint8_t bits = hidden ? 0 : font[character * cellHeight + y];
        for (int x = 0; x < cellWidth; ++x) {
          // The ninth column repeats the eighth for characters 0xC0 to 0xDF, so that horizontal
          // box lines join up; for others it is background.
          bool on = x < 8 ? (bits & (0x80 >> x)) : (character >= 0xC0 && character <= 0xDF && (bits & 1));
          const uint8_t* colour = on ? foreground : background;
          uint8_t* out = rgb + ((row * cellHeight + y) * width + column * cellWidth + x) * 3;
          out[0] = colour[0];
          out[1] = colour[1];
          out[2] = colour[2];
        }
      }
    }
  // The cursor: scan lines of the shape, scaled from the 8-line form to the cell (lines 6 and 7
  // become 13 and 14 of 16, 11 and 12 of 14).
  int start = Vga.cursorStart & 0x1F, end = Vga.cursorEnd & 0x1F;
  if (!cursorVisiblePhase || (Vga.cursorStart & 0x20) || start > end || Vga.cursorRow > 24 ||
      Vga.cursorColumn > 79)
    return;
  if (end < 8) {
    const int shift = cellHeight == 16 ? 1 : -1;
    start = start * 2 + shift;
    end = end * 2 + shift - 1;
  }
  // Scaling can give -1 (start 0 in a 14-line cell), and an end line can be as high as 31, so both
  // are held inside the cell.
  if (start < 0) start = 0;
  if (end > cellHeight - 1) end = cellHeight - 1;
  const uint8_t attribute = RealPointer(TextSegment, static_cast<uint16_t>((Vga.cursorRow * 80 + Vga.cursorColumn) * 2))[1];
  const uint8_t* colour = TextColours[attribute & 15];
  for (int y = start; y <= end; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* out = rgb + ((Vga.cursorRow * cellHeight + y) * width + Vga.cursorColumn * cellWidth + x) * 3;
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
    }
}

// Must follow the clearing of memory and ports and the filling of the interrupt vectors, any of
// which would undo its work. The adapter is set after the state is replaced, since that puts back
// the default one.
void ResetVga(VideoAdapter adapter) {
  Vga = VgaState{};
  Vga.adapter = adapter;
  std::memcpy(RealPointer(RomFontSegment, RomFontOffset), RomFont8x8, sizeof RomFont8x8);
  std::memcpy(Memory + VgaFont8x16Linear, VgaFont8x16, sizeof VgaFont8x16);
  std::memcpy(Memory + EgaFont8x14Linear, EgaFont8x14, sizeof EgaFont8x14);
  SetMode(3);
  SetInterruptVector(0x10, NativeAddress(VideoService));
  MapPorts(0x3C7, 0x3C9, ReadVgaPort, WriteVgaPort);
  MapPorts(0x3DA, 0x3DA, ReadVgaPort, nullptr);
  // Without a host callback no frame event is ever queued, so Host must be set before this reset.
  if (Host.FrameReady) ScheduleEvent(RetraceStart(1), FrameDue);
}
