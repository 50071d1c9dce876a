/*
 * Keeps a stack of framed windows on the text screen: opening one copies the cells it will cover
 * to a heap buffer, and closing it copies them back. SaveRegion and RestoreRegion push and pop
 * WindowStack, with MoveRegion copying between text memory and the buffer, while DrawWindowFrame
 * draws through the console and leaves the console window inside the frame. InitWindows has to run
 * first, because it finds the video segment and column count the copies depend on and fills in the
 * frame styles. Windows close newest first, since CloseWindow pops the top entry.
 */
#include "speedset/windows/windows.h"

#include <cstring>

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/memory.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/memory.h"
#include "runtime/system.h"

uint16_t ScreenColumns = 80;
uint16_t VideoSegment = ColourTextSegment;
uint8_t WindowSoundOn = 1;
bool CheckSnow = false;
FrameStyle FrameStyles[FrameStyleCount + 1];
WindowEntry WindowStack[WindowStackSize + 1];
int16_t WindowCount = 0;

namespace {

constexpr uint16_t CgaStatusPort = 0x3DA;
constexpr uint8_t StatusVerticalRetrace = 0x08;
constexpr uint8_t StatusHorizontalRetrace = 0x01;
constexpr uint8_t CursorOffBit = 0x20;

// A colour text mode whose BIOS has no font information service (it leaves the row count 0)
// runs on a CGA.
bool DetectSnow(uint8_t mode) {
  if (mode > 3) return false;
  Registers registers;
  registers.ax = MakeWord(VideoFont, FontInformation);
  registers.bx = 0;
  // Cleared beforehand because a BIOS without the service leaves DX alone, and a leftover value
  // would pass for a row count.
  registers.dx = 0;
  Intr(VideoInterrupt, registers);
  return LowByte(registers.dx) == 0;
}

// Moves one cell in step with the display: at once during a vertical retrace, else at the
// start of the next horizontal retrace, with interrupts off around the wait and the move.
void MoveCellWithoutSnow(uint8_t* to, const uint8_t* from) {
  DisableInterrupts();
  if ((ReadPort(CgaStatusPort) & StatusVerticalRetrace) == 0) {
    // Waits out a horizontal retrace already under way, so the move gets a whole one and not its
    // tail.
    while ((ReadPort(CgaStatusPort) & StatusHorizontalRetrace) != 0) {
    }
    while ((ReadPort(CgaStatusPort) & StatusHorizontalRetrace) == 0) {
    }
  }
  to[0] = from[0];
  to[1] = from[1];
  EnableInterrupts();
}

// A cell is two bytes, character and attribute, hence the doubled counts.
void MoveRow(uint8_t* to, const uint8_t* from, uint16_t cells) {
  if (!CheckSnow) {
    Move(from, to, cells * 2u);
    return;
  }
  for (uint16_t cell = 0; cell < cells; ++cell) {
    MoveCellWithoutSnow(to + cell * 2, from + cell * 2);
  }
}

}  // namespace

void InitWindows() {
  CheckTextMode();
  std::memset(WindowStack, 0, sizeof WindowStack);
  WindowCount = 0;
  WindowSoundOn = 1;
  SetFrameStyle(1, "\xDA\xBF\xC0\xD9\xC4\xB3\xB4\xC3");
  SetFrameStyle(2, "\xC9\xBB\xC8\xBC\xCD\xBA\x20\x20");
  SetFrameStyle(3, "\xD5\xB8\xD4\xBE\xCD\xB3\xB5\xC6");
  SetFrameStyle(4, "\xD6\xB7\xD3\xBD\xC4\xBA\xB6\xC7");
}

void CheckTextMode() {
  Registers registers;
  registers.ax = MakeWord(VideoGetState, 0);
  Intr(VideoInterrupt, registers);
  const uint8_t mode = LowByte(registers.ax);
  ScreenColumns = HighByte(registers.ax);
  if (mode <= 3) {
    VideoSegment = ColourTextSegment;
  } else if (mode == 7) {
    VideoSegment = MonochromeTextSegment;
  } else {
    WindowError("Not In A Text Mode");
  }
  // WindowError does not return, so the mode here is 0 to 3 or 7, and for 7 DetectSnow answers
  // false.
  CheckSnow = DetectSnow(mode);
}

void WindowError(const std::string& message) {
  ClrScr();
  WriteLine(message);
  Halt(1);
}

void SetFrameStyle(uint8_t style, const char characters[8]) {
  if (style < 1 || style > FrameStyleCount) return;
  // Copies exactly eight bytes and stores no terminator, so the argument must hold at least eight.
  std::memcpy(FrameStyles[style].characters, characters, 8);
}

void NormalColours() {
  if (VideoSegment == MonochromeTextSegment) {
    TextColor(15);
    TextBackground(1);
  } else {
    TextColor(NormalText);
    TextBackground(NormalBack);
  }
}

void HighlightColours() {
  if (VideoSegment == MonochromeTextSegment) {
    TextColor(0);
    TextBackground(15);
  } else {
    TextColor(HighlightText);
    TextBackground(HighlightBack);
  }
}

void HideCursor() {
  Registers registers;
  registers.ax = MakeWord(VideoReadCursor, 0);
  registers.bx = 0;
  Intr(VideoInterrupt, registers);
  // Setting this bit in the start line switches the cursor off; the end line is passed back
  // unchanged.
  const uint8_t start = HighByte(registers.cx) | CursorOffBit;
  const uint8_t end = LowByte(registers.cx);
  registers.ax = MakeWord(VideoSetCursorShape, 0);
  registers.cx = MakeWord(start, end);
  Intr(VideoInterrupt, registers);
}

void ShowCursor() {
  Registers registers;
  registers.ax = MakeWord(VideoSetCursorShape, 0);
  registers.cx = MakeWord(6, 7);
  Intr(VideoInterrupt, registers);
}

// Steps through 21 pitches, 100 to 120 Hz or back down, at 5 ms each, so the caller waits about a
// tenth of a second.
void WindowSound(bool rising) {
  if (WindowSoundOn == 0) return;
  for (int step = 0; step <= 20; ++step) {
    Sound(static_cast<uint16_t>(rising ? 100 + step : 120 - step));
    Delay(5);
  }
  NoSound();
}

uint16_t RegionSize(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  return static_cast<uint16_t>((x2 - x1 + 1) * (y2 - y1 + 1) * 2);
}

void MoveRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                uint8_t* buffer) {
  const uint16_t width = static_cast<uint16_t>(x2 - x1 + 1);
  const uint16_t height = static_cast<uint16_t>(y2 - y1 + 1);
  const uint16_t stride = static_cast<uint16_t>(ScreenColumns * 2);
  // Cells count from 1, offsets from 0. On 80 columns the stride is 160, so column 5, row 3 starts
  // at 2 * 160 + 4 * 2 = 328.
  uint16_t screenOffset = static_cast<uint16_t>((y1 - 1) * stride + (x1 - 1) * 2);
  for (uint16_t row = 0; row < height; ++row) {
    uint8_t* screen = RealPointer(VideoSegment, screenOffset);
    if (direction == 0) {
      MoveRow(buffer, screen, width);
    } else {
      MoveRow(screen, buffer, width);
    }
    screenOffset = static_cast<uint16_t>(screenOffset + stride);
    // The buffer holds the rows without gaps, so it advances by the region's width while the
    // screen advances by a full line.
    buffer += width * 2;
  }
}

void SaveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // The first window also records the console window it opens over. Entry 0 holds those bounds as
  // they are, with no frame around them.
  if (WindowCount == 0) {
    int left, top, right, bottom;
    WindowBounds(left, top, right, bottom);
    WindowStack[0] = {static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                      static_cast<uint8_t>(right), static_cast<uint8_t>(bottom), nullptr};
  }
  const uint16_t size = RegionSize(x1, y1, x2, y2);
  // Checked before the count changes, so running out of heap ends with this message while the
  // stack still matches the open windows.
  if (MaxAvail() < size) WindowError("No Room on heap for window");
  ++WindowCount;
  WindowEntry& entry = WindowStack[WindowCount];
  entry = {x1, y1, x2, y2, GetMem(size)};
  MoveRegion(0, x1, y1, x2, y2, entry.buffer);
}

// Needs at least one open window. The size freed is worked out again from the stored rectangle, so
// the entry must not change while its window is open.
void RestoreRegion() {
  WindowEntry& entry = WindowStack[WindowCount];
  MoveRegion(1, entry.x1, entry.y1, entry.x2, entry.y2, entry.buffer);
  FreeMem(entry.buffer, RegionSize(entry.x1, entry.y1, entry.x2, entry.y2));
  entry.buffer = nullptr;
  --WindowCount;
}

void DrawWindowFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                     ColourWord colour, const std::string& title) {
  const uint8_t savedAttribute = TextAttr;
  TextColor(LowByte(colour));
  TextBackground(HighByte(colour));
  // The full-screen window makes the GotoXY calls below take absolute screen positions.
  Window(1, 1, 80, 25);
  if (style < 1 || style > FrameStyleCount) style = 1;
  const char* frame = FrameStyles[style].characters;
  const size_t inner = static_cast<size_t>(x2 - x1 - 1);

  std::string edge = frame[0] + std::string(inner, frame[4]) + frame[1];
  GotoXY(x1, y1);
  ConsoleWrite(edge);
  edge.front() = frame[2];
  edge.back() = frame[3];
  GotoXY(x1, y2);
  ConsoleWrite(edge);
  const std::string middle = frame[5] + std::string(inner, ' ') + frame[5];
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    GotoXY(x1, row);
    ConsoleWrite(middle);
  }

  if (!title.empty()) {
    // The top edge has x2 - x1 - 1 cells between its corners, and the brackets take two of them.
    // Columns 5 to 75 leave 67 for the title.
    const int longest = x2 - x1 - 3;
    std::string shown = title;
    if (longest >= 0 && shown.size() > static_cast<size_t>(longest)) shown.resize(longest);
    shown = frame[6] + shown + frame[7];
    // Centres the title with its brackets. 15 characters in columns 5 to 75 start at 5 + 35 - 7 =
    // 33.
    GotoXY(x1 + (x2 - x1 + 1) / 2 - static_cast<int>(shown.size()) / 2, y1);
    ConsoleWrite(shown);
  }

  Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  // Clears with the window's colours, so it must come before the attribute is put back. Callers
  // choose their own text colours afterwards.
  ClrScr();
  TextAttr = savedAttribute;
}

void OpenWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                ColourWord colour, const std::string& title) {
  WindowSound(true);
  SaveRegion(x1, y1, x2, y2);
  DrawWindowFrame(x1, y1, x2, y2, style, colour, title);
}

// Starts up to three cells either side of the centre, clipped to the window, and moves each edge
// out by one until all four arrive. For columns 5 to 75 and rows 8 to 12 the first box is 37 to 43
// by 8 to 12, and 32 boxes result. The full rectangle is recorded only when the start box already
// equals it.
int ExplodeGrowth(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                  WindowBox steps[ExplodeStepLimit]) {
  const int centreX = x1 + (x2 - x1) / 2;
  const int centreY = y1 + (y2 - y1) / 2;
  int left = centreX - 3 < x1 ? x1 : centreX - 3;
  int top = centreY - 3 < y1 ? y1 : centreY - 3;
  int right = centreX + 3 > x2 ? x2 : centreX + 3;
  int bottom = centreY + 3 > y2 ? y2 : centreY + 3;
  int count = 0;
  do {
    // A box one column or one row thick cannot carry a frame and is skipped. At the limit growth
    // goes on unrecorded.
    if (left != right && top != bottom && count < ExplodeStepLimit) {
      steps[count++] = {static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                        static_cast<uint8_t>(right), static_cast<uint8_t>(bottom)};
    }
    if (left != x1) --left;
    if (top != y1) --top;
    if (right != x2) ++right;
    if (bottom != y2) ++bottom;
  } while (left != x1 || top != y1 || right != x2 || bottom != y2);
  return count;
}

void ExplodeWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                   ColourWord colour, const std::string& title) {
  // Saves the full rectangle once, before any drawing. The growing boxes all lie inside it, so a
  // single CloseWindow removes everything.
  SaveRegion(x1, y1, x2, y2);
  WindowBox steps[ExplodeStepLimit];
  const int count = ExplodeGrowth(x1, y1, x2, y2, steps);
  WindowSound(true);
  for (int step = 0; step < count; ++step) {
    DrawWindowFrame(steps[step].x1, steps[step].y1, steps[step].x2, steps[step].y2, style,
                    colour, "");
  }
  DrawWindowFrame(x1, y1, x2, y2, style, colour, title);
}

void CloseWindow() {
  WindowSound(false);
  RestoreRegion();
  // RestoreRegion has lowered WindowCount, so this is the window underneath, which gets the
  // console back.
  const WindowEntry& top = WindowStack[WindowCount];
  // Entry 0 is a console window and is used as stored; the others are outer rectangles and lose
  // their frame.
  if (WindowCount == 0) {
    Window(top.x1, top.y1, top.x2, top.y2);
  } else {
    Window(top.x1 + 1, top.y1 + 1, top.x2 - 1, top.y2 - 1);
  }
}
