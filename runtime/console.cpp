/*
 * Writes text into a movable window, reads keys and drives the speaker through the emulated
 * machine's BIOS services, memory and ports. The cursor is not kept here: it is read from the BIOS
 * data area and moved with the video interrupt, so it stays shared with other BIOS users. Console
 * text goes through WriteCharacter, which wraps and scrolls inside the window bounds. Those
 * bounds, TextAttr and the pending scan code are the shared state, and ResetConsole must follow a
 * mode change because the column count depends on the mode.
 */
#include "runtime/console.h"

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/dos/dos.h"
#include "machine/hardware/clock.h"
#include "machine/memory.h"

uint8_t TextAttr = 0x07;

namespace {
int WindowLeft = 0, WindowTop = 0, WindowRight = 79, WindowBottom = 24;  // 0-based, inclusive
uint8_t PendingScanCode = 0;  // second half of an extended key for ReadKey

// The video mode and cursor as the BIOS keeps them in its data area.
uint8_t BiosDataByte(uint16_t offset) { return *RealPointer(BiosDataSegment, offset); }
bool InGraphicsMode() { return BiosDataByte(BiosVideoMode) == GraphicsMode; }
int CursorColumn() { return BiosDataByte(BiosCursorColumn); }
int CursorRow() { return BiosDataByte(BiosCursorRow); }

int ScreenColumns() { return InGraphicsMode() ? 40 : 80; }

void SetCursor(int column, int row) {
  Registers r;
  r.ax = MakeWord(VideoSetCursorPosition, 0);
  r.dx = MakeWord(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
  Intr(VideoInterrupt, r);
}

void ScrollWindowUp() {
  ChargeCost(CostItem::ConsoleScroll);
  Registers r;
  r.ax = MakeWord(VideoScrollUp, 1);
  r.bx = MakeWord(TextAttr, 0);
  r.cx = MakeWord(static_cast<uint8_t>(WindowTop), static_cast<uint8_t>(WindowLeft));
  r.dx = MakeWord(static_cast<uint8_t>(WindowBottom), static_cast<uint8_t>(WindowRight));
  Intr(VideoInterrupt, r);
}

// Text mode stores straight into the cell, so column 5, row 2 lands at offset (2 * 80 + 5) * 2 =
// 330, and the cursor stays put. In mode 13h the BIOS draws at its own cursor and ignores both
// coordinates, so the caller sets the cursor first.
void PutCell(int column, int row, char character) {
  if (InGraphicsMode()) {
    Registers r;
    r.ax = MakeWord(VideoTeletype, static_cast<uint8_t>(character));
    r.bx = TextAttr & 15;
    Intr(VideoInterrupt, r);
    return;
  }
  uint8_t* cell = RealPointer(TextSegment, static_cast<uint16_t>((row * 80 + column) * 2));
  cell[0] = static_cast<uint8_t>(character);
  cell[1] = TextAttr;
}

// One character at the cursor, with the window's wrap and scroll.
void WriteCharacter(char character) {
  ChargeCost(CostItem::ConsoleCharacter);
  int column = CursorColumn(), row = CursorRow();
  switch (character) {
    case '\r':
      column = WindowLeft;
      break;
    case '\n':
      ++row;
      break;
    case '\b':
      if (column > WindowLeft) --column;
      break;
    // The bell character is swallowed: no cell is written and the cursor stays.
    case 7:
      return;
    default:
      if (InGraphicsMode()) SetCursor(column, row);
      PutCell(column, row, character);
      // The wrap comes at once after the last column, so filling the bottom right cell already
      // scrolls the window.
      if (++column > WindowRight) {
        column = WindowLeft;
        ++row;
      }
      break;
  }
  if (row > WindowBottom) {
    row = WindowBottom;
    ScrollWindowUp();
  }
  SetCursor(column, row);
}
}  // namespace

// A colour above 15 blinks: the blink bit with the low four bits.
void TextColor(uint8_t colour) {
  const uint8_t blink = colour > 15 ? 0x80 : 0x00;
  // Keeps the background bits 4 to 6. With TextAttr 0x17, colour 20 gives 0x10 | 0x80 | 4 = 0x94.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | blink | (colour & 15));
}
void TextBackground(uint8_t colour) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((colour & 7) << 4));
}

void Window(int left, int top, int right, int bottom) {
  const int columns = ScreenColumns();
  // A bad rectangle is ignored whole: the old window and the cursor stay.
  if (left < 1 || top < 1 || right > columns || bottom > 25 || left > right || top > bottom) return;
  WindowLeft = left - 1;
  WindowTop = top - 1;
  WindowRight = right - 1;
  WindowBottom = bottom - 1;
  SetCursor(WindowLeft, WindowTop);
}

void WindowBounds(int& left, int& top, int& right, int& bottom) {
  left = WindowLeft + 1;
  top = WindowTop + 1;
  right = WindowRight + 1;
  bottom = WindowBottom + 1;
}

void ClrScr() {
  Registers r;
  // A scroll count of 0 makes the BIOS blank the whole rectangle.
  r.ax = MakeWord(VideoScrollUp, 0);
  r.bx = MakeWord(TextAttr, 0);
  r.cx = MakeWord(static_cast<uint8_t>(WindowTop), static_cast<uint8_t>(WindowLeft));
  r.dx = MakeWord(static_cast<uint8_t>(WindowBottom), static_cast<uint8_t>(WindowRight));
  if (InGraphicsMode()) {
    uint8_t* screen = RealPointer(GraphicsSegment, 0);
    // A character cell is 8 x 8 pixels, so window column 2 covers pixels 16 to 23.
    for (int y = WindowTop * 8; y < (WindowBottom + 1) * 8; ++y)
      for (int x = WindowLeft * 8; x < (WindowRight + 1) * 8; ++x) screen[y * 320 + x] = 0;
    ChargeCost(CostItem::VideoService);
  } else {
    Intr(VideoInterrupt, r);
  }
  SetCursor(WindowLeft, WindowTop);
}

void ClrEol() {
  if (!InGraphicsMode())
    for (int column = CursorColumn(); column <= WindowRight; ++column) PutCell(column, CursorRow(), ' ');
  ChargeCost(CostItem::ConsoleCharacter);
}

void GotoXY(int column, int row) {
  int x = WindowLeft + column - 1, y = WindowTop + row - 1;
  if (column < 1 || row < 1 || x > WindowRight || y > WindowBottom) return;
  SetCursor(x, y);
}

int WhereX() { return CursorColumn() - WindowLeft + 1; }
int WhereY() { return CursorRow() - WindowTop + 1; }

void ConsoleWrite(const std::string& text) {
  for (char character : text) WriteCharacter(character);
}

void ConsoleWriteLn(const std::string& text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
}

void WriteText(const std::string& text) {
  ConsoleWrite(text);
  DosWriteStandardOutput(text.data(), text.size());
}

void WriteLine(const std::string& text) {
  ConsoleWriteLn(text);
  // Standard output gets a bare line feed, while the console needs CR LF to return to the window's
  // left edge.
  const std::string line = text + "\n";
  DosWriteStandardOutput(line.data(), line.size());
}

bool KeyPressed() {
  if (PendingScanCode) return true;
  Registers r;
  // Function 1 only looks: the key stays in the buffer for ReadKey, and the zero flag means none
  // is waiting.
  r.ax = 0x0100;
  Intr(KeyboardInterrupt, r);
  return !r.zero;
}

char ReadKey() {
  if (PendingScanCode) {
    char code = static_cast<char>(PendingScanCode);
    PendingScanCode = 0;
    return code;
  }
  Registers r;
  r.ax = 0x0000;
  Intr(KeyboardInterrupt, r);
  // An up arrow arrives as 0x4800: this call returns 0 and the next one 0x48.
  if (LowByte(r.ax) == 0) PendingScanCode = HighByte(r.ax);
  return static_cast<char>(LowByte(r.ax));
}

void DiscardTypedKeys() {
  const auto bufferWord = [](uint16_t offset) {
    const uint8_t* word = RealPointer(BiosDataSegment, offset);
    return static_cast<uint16_t>(word[0] | word[1] << 8);
  };
  while (PendingScanCode || bufferWord(BiosBufferHead) != bufferWord(BiosBufferTail)) ReadKey();
}

void Sound(uint16_t hertz) {
  // At 18 Hz the divisor would be 66287, too large for the timer's 16 bits; 19 Hz gives 62799.
  if (hertz < 19) hertz = 19;
  const uint32_t divisor = 1193182u / hertz;
  // Selects timer channel 2 as a square wave, loaded low byte first, so the two writes below must
  // keep their order. 1000 Hz gives 1193, sent as 0xA9, then 0x04.
  WritePort(0x43, 0xB6);
  WritePort(0x42, static_cast<uint8_t>(divisor));
  WritePort(0x42, static_cast<uint8_t>(divisor >> 8));
  // Bits 0 and 1 connect the timer to the speaker; the port's other bits are kept.
  WritePort(0x61, ReadPort(0x61) | 3);
}

void NoSound() { WritePort(0x61, ReadPort(0x61) & ~3); }

void Delay(uint16_t milliseconds) { PassTime(static_cast<VirtualTime>(milliseconds) * Milliseconds); }

void ResetConsole() {
  WindowLeft = WindowTop = 0;
  WindowRight = ScreenColumns() - 1;
  WindowBottom = 24;
  PendingScanCode = 0;
}
