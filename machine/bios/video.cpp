// The BIOS video services (int 10h) over the VGA: mode sets with the default palette, the
// cursor, scrolling, character output and teletype, the DAC, font information and the display
// combination code. The cursor is kept in the BIOS data area and in the CRT controller alike.
#include <cstring>

#include "machine/bios/bios.h"
#include "machine/bios/data_area.h"
#include "machine/bios/fonts.h"
#include "machine/cpu.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/vga.h"
#include "machine/internal.h"

namespace {
// Both tables start on a 16-byte boundary, so the font service can name each by a segment with
// offset 0: C1000 becomes C100:0000. The 8 x 16 font takes 256 x 16 = 1000h bytes and ends exactly
// where the 8 x 14 font begins.
constexpr uint32_t VgaFont8x16Linear = 0xC0000 + 0x1000;  // the text fonts in the video BIOS ROM
constexpr uint32_t EgaFont8x14Linear = 0xC0000 + 0x2000;
constexpr uint8_t TextAttribute = 0x07;                   // light grey on black
constexpr int GraphicsTextColumns = 40;                   // mode 13h: 8 x 8 characters
constexpr int CharacterCellPixels = 8;
constexpr uint8_t FontEga8x14 = 0x02;                     // BH of font information

// The default palette of the 256-colour mode: the 16 text colours, 16 greys, then 24 hues in
// three saturations at three intensities, then black.
void LoadDefaultPalette() {
  // The DAC holds six bits per component, so an eight-bit value loses its two lowest bits: 255
  // becomes 63.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) Vga.dac[i][c] = static_cast<uint8_t>(TextColours[i][c] >> 2);
  const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Vga.dac[16 + i][0] = Vga.dac[16 + i][1] = Vga.dac[16 + i][2] = greys[i];
  // Each row serves one run of 24 hues, and a hue's numbers 0 to 4 pick the column. The first
  // entry of a row is the floor of its colours: the higher it is, the paler they are.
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
      // In the first row, hue {2, 0, 4} gives 31, 0, 63 and lands in entry 34.
      for (int c = 0; c < 3; ++c) Vga.dac[index][c] = level[hue[c]];
      ++index;
    }
  // The hues fill 9 x 24 = 216 entries from 32 on, which leaves 248 to 255 to be blacked out.
  for (; index < 256; ++index) Vga.dac[index][0] = Vga.dac[index][1] = Vga.dac[index][2] = 0;
}

// The Vga fields are the master copy and the services read the cursor from them. Code that changes
// them must call this afterwards, or programs that look in the BIOS data area see the old cursor.
void StoreCursorInBiosData() {
  BiosByte(BiosCursorColumn) = Vga.cursorColumn;
  BiosByte(BiosCursorRow) = Vga.cursorRow;
  BiosByte(BiosCursorEnd) = Vga.cursorEnd;
  BiosByte(BiosCursorStart) = Vga.cursorStart;
}

// A cell is two bytes, the character and then its attribute, in rows of 80: column 79 of row 24 is
// at offset 3998.
uint8_t* TextCell(int column, int row) { return RealPointer(TextSegment, static_cast<uint16_t>((row * 80 + column) * 2)); }

// Moves the text inside a window, both corners included, and fills the vacated rows with blanks in
// the given attribute. The window is first cut to the 80 x 25 screen; one that is then empty
// changes nothing.
void ScrollText(int lines, bool up, uint8_t attribute, int top, int left, int bottom, int right) {
  if (right > 79) right = 79;
  if (bottom > 24) bottom = 24;
  if (left > right || top > bottom) return;
  const int height = bottom - top + 1;
  // A count of 0 or more than the window's height clears the window: every source row then falls
  // outside it.
  if (lines == 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    // Rows are filled in the direction that reads each source row before it is overwritten.
    // Scrolling rows 0 to 24 up by one copies row 1 to row 0 first and blanks row 24 last;
    // scrolling down starts at the bottom.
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
  const int columns = Vga.mode == GraphicsMode ? GraphicsTextColumns : TextColumns;
  switch (character) {
    case '\r':
      Vga.cursorColumn = 0;
      break;
    case '\n':
      // A line feed keeps the column, so a new line needs a carriage return as well.
      ++Vga.cursorRow;
      break;
    case '\b':
      // Backspace only moves the cursor: it erases nothing and stops at the left edge.
      if (Vga.cursorColumn > 0) --Vga.cursorColumn;
      break;
    case 7:
      break;
    default:
      if (Vga.mode == GraphicsMode) {
        // The ROM font has 128 glyphs, so higher codes fold onto the lower half: C1h draws the
        // glyph of 41h.
        const uint8_t* glyph = RealPointer(RomFontSegment, RomFontOffset) + (character & 0x7F) * 8;
        uint8_t* screen = RealPointer(GraphicsSegment, 0);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            // The character at row 2, column 5 has its top left pixel at 16 x 320 + 40 = 5160.
            // Clear glyph bits are written as 0, so the cell's former contents disappear.
            uint8_t& pixel = screen[(Vga.cursorRow * 8 + y) * 320 + Vga.cursorColumn * 8 + x];
            pixel = (glyph[y] & (0x80 >> x)) ? colour : 0;
          }
      } else {
        // The attribute byte stays, so the text takes the colours already on the screen.
        TextCell(Vga.cursorColumn, Vga.cursorRow)[0] = character;
      }
      if (++Vga.cursorColumn >= columns) {
        Vga.cursorColumn = 0;
        ++Vga.cursorRow;
      }
      break;
  }
  // Line feeds and wrapped lines both end here. A character in the last column of the last row
  // therefore scrolls at once, before the next one is written.
  if (Vga.cursorRow > 24) {
    Vga.cursorRow = 24;
    if (Vga.mode == GraphicsMode) {
      uint8_t* screen = RealPointer(GraphicsSegment, 0);
      // Source and destination overlap, hence memmove. 24 rows of 8 lines move up and the lowest 8
      // lines are cleared.
      std::memmove(screen, screen + 320 * 8, 320 * 192);
      std::memset(screen + 320 * 192, 0, 320 * 8);
    } else {
      // The new bottom line takes the attribute of the screen's last cell, read before the scroll
      // moves it.
      ScrollText(1, true, TextCell(79, 24)[1], 0, 0, 24, 79);
    }
  }
  StoreCursorInBiosData();
}

// Any number other than the graphics mode selects the text mode. A refused graphics mode returns
// before the screen, palette or cursor is touched.
void SetMode(uint8_t mode) {
  if (mode == GraphicsMode && Vga.adapter != VideoAdapter::Vga) return;  // no such mode on this card
  Vga.mode = mode == GraphicsMode ? GraphicsMode : TextMode;
  if (Vga.mode == GraphicsMode) {
    std::memset(RealPointer(GraphicsSegment, 0), 0, 0x10000);
  } else {
    for (int i = 0; i < 80 * 25; ++i) {
      uint8_t* cell = RealPointer(TextSegment, static_cast<uint16_t>(i * 2));
      cell[0] = ' ';
      cell[1] = TextAttribute;
    }
  }
  LoadDefaultPalette();
  Vga.cursorColumn = Vga.cursorRow = 0;
  Vga.cursorStart = 6;
  Vga.cursorEnd = 7;
  BiosByte(BiosVideoMode) = Vga.mode;
  BiosByte(BiosScreenColumns) = Vga.mode == GraphicsMode ? GraphicsTextColumns : TextColumns;
  StoreCursorInBiosData();
}

// The cost is charged first, so events that are due may be delivered before the service acts. A
// function not listed is still charged and leaves the registers alone.
void VideoService(Registers& r) {
  const uint8_t function = HighByte(r.ax);
  ChargeCost(function == VideoSetMode ? CostItem::ModeSet : CostItem::VideoService);
  switch (function) {
    case VideoSetMode:
      SetMode(LowByte(r.ax) & static_cast<uint8_t>(~ModeKeepMemory));
      break;
    case VideoSetCursorShape:
      Vga.cursorStart = HighByte(r.cx);
      Vga.cursorEnd = LowByte(r.cx);
      StoreCursorInBiosData();
      break;
    case VideoSetCursorPosition:
      Vga.cursorRow = HighByte(r.dx);
      Vga.cursorColumn = LowByte(r.dx);
      StoreCursorInBiosData();
      break;
    case VideoReadCursor:
      r.cx = MakeWord(Vga.cursorStart, Vga.cursorEnd);
      r.dx = MakeWord(Vga.cursorRow, Vga.cursorColumn);
      break;
    case VideoScrollUp:
    case VideoScrollDown:
      // AL is the line count, BH the fill attribute, CX the top left corner and DX the bottom
      // right one, rows in the high bytes.
      if (Vga.mode != GraphicsMode)
        ScrollText(LowByte(r.ax), function == VideoScrollUp, HighByte(r.bx), HighByte(r.cx), LowByte(r.cx),
                   HighByte(r.dx), LowByte(r.dx));
      break;
    case VideoReadCell: {
      const uint8_t* cell = TextCell(Vga.cursorColumn, Vga.cursorRow);
      r.ax = MakeWord(cell[1], cell[0]);
      break;
    }
    case VideoWriteCell:
    case VideoWriteCharacter:
      // CX repeats the character from the cursor on, without moving the cursor. A run continues on
      // the next row, position 80 being column 0 of row 1, and stops after the last cell of the
      // screen.
      for (int i = 0; i < r.cx; ++i) {
        int position = Vga.cursorRow * 80 + Vga.cursorColumn + i;
        if (position >= 80 * 25) break;
        uint8_t* cell = TextCell(position % 80, position / 80);
        cell[0] = LowByte(r.ax);
        // The other function leaves the attributes as they are.
        if (function == VideoWriteCell) cell[1] = LowByte(r.bx);
      }
      break;
    case VideoTeletype:
      Teletype(LowByte(r.ax), LowByte(r.bx));
      break;
    case VideoGetState:
      r.ax = MakeWord(Vga.mode == GraphicsMode ? GraphicsTextColumns : TextColumns, Vga.mode);
      // BH is the active display page, reported as 0.
      r.bx = static_cast<uint16_t>(r.bx & 0x00FF);
      break;
    case VideoDac: {
      const uint8_t sub = LowByte(r.ax);
      if (sub == DacSetRegister) {
        uint8_t* entry = Vga.dac[LowByte(r.bx)];
        entry[0] = HighByte(r.dx) & 63;
        entry[1] = HighByte(r.cx) & 63;
        entry[2] = LowByte(r.cx) & 63;
      } else if (sub == DacSetBlock || sub == DacReadBlock) {
        uint8_t* buffer = RealPointer(r.es, r.dx);
        // ES:DX points to three bytes per entry, BX is the first entry and CX the count. The range
        // is cut at the end of the palette: BX = 250 with CX = 10 transfers six entries.
        for (int i = 0; i < r.cx && r.bx + i < 256; ++i)
          for (int c = 0; c < 3; ++c) {
            if (sub == DacSetBlock) Vga.dac[r.bx + i][c] = buffer[i * 3 + c] & 63;
            else buffer[i * 3 + c] = Vga.dac[r.bx + i][c];
          }
      } else if (sub == DacReadRegister) {
        const uint8_t* entry = Vga.dac[LowByte(r.bx)];
        r.dx = MakeWord(entry[0], LowByte(r.dx));
        r.cx = MakeWord(entry[1], entry[2]);
      }
      break;
    }
    case VideoFont:
      // On a CGA the registers come back unchanged.
      if (LowByte(r.ax) == FontInformation && Vga.adapter != VideoAdapter::Cga) {
        // BH picks the table: 2 the 8 x 14 font, 3 the 8 x 8 font, any other the card's text font.
        const uint8_t which = HighByte(r.bx);
        r.bp = 0;
        if (which == FontRom8x8) {
          r.es = RomFontSegment;
          r.bp = RomFontOffset;
        } else if (which == FontEga8x14 || EgaText()) {
          r.es = static_cast<uint16_t>(EgaFont8x14Linear >> 4);
        } else {
          r.es = static_cast<uint16_t>(VgaFont8x16Linear >> 4);
        }
        // CX describes the characters of the current mode, whichever table BH asked for.
        r.cx = static_cast<uint16_t>(Vga.mode == GraphicsMode ? CharacterCellPixels : TextCellHeight());
        r.dx = MakeWord(HighByte(r.dx), TextRows - 1);
      }
      break;
    case VideoDisplayCombination:
      if (LowByte(r.ax) == DisplayCombinationRead && Vga.adapter == VideoAdapter::Vga) {
        // The function number in AL tells the caller that the service exists; other adapters leave
        // AX and BX alone.
        r.ax = MakeWord(HighByte(r.ax), VideoDisplayCombination);
        r.bx = 0x0008;  // VGA with colour display, no second display
      }
      break;
    default:
      break;
  }
}

}  // namespace

// The fonts must be in memory before use: graphics teletype reads its glyphs there, and the font
// service hands out those addresses. The mode set then gives a blank text screen and fills in the
// BIOS data.
void ResetBiosVideo() {
  std::memcpy(RealPointer(RomFontSegment, RomFontOffset), RomFont8x8, sizeof RomFont8x8);
  std::memcpy(Memory + VgaFont8x16Linear, VgaFont8x16, sizeof VgaFont8x16);
  std::memcpy(Memory + EgaFont8x14Linear, EgaFont8x14, sizeof EgaFont8x14);
  SetMode(TextMode);
  SetInterruptVector(VideoInterrupt, NativeAddress(VideoService));
}
