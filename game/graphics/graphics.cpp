/*
 * Draws pixels, lines, frames and boxes, one byte per pixel, into DrawTarget, which is either
 * display memory or an off-screen surface on the heap. InitGraphics comes first because it resets
 * the pointers and clipping; AllocVirtualScreen must precede TargetVirtual. ShowVirtualScreen and
 * CopyBoxToDisplay bring the off-screen surface to the display. Errors go through
 * RaiseSpriteError, which ends the program with exit code 1.
 */
#include "game/graphics/graphics.h"

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/memory.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/memory.h"
#include "runtime/system.h"

// The starting values are constants; InitGraphics sets them again at program start.
constexpr uint32_t DisplayAddress = static_cast<uint32_t>(GraphicsSegment) << 4;
uint8_t* DisplayMemory = Memory + DisplayAddress;
uint8_t* VirtualScreen = nullptr;
uint8_t* DrawTarget = Memory + DisplayAddress;
uint16_t RowBytes = ScreenWidth;
uint8_t SpriteError = 0;

uint16_t TransparentColour = 0;
uint16_t ClipTop = 0;
// The clip edges are inclusive, unlike the x2 and y2 of a box. PutPixel obeys them, and so do
// lines and frames; FillBox and CopyBoxToDisplay clip to the whole surface instead.
uint16_t ClipBottom = ScreenHeight - 1;
uint16_t ClipLeft = 0;
uint16_t ClipRight = ScreenWidth - 1;

namespace {

constexpr uint16_t InputStatusPort = 0x3DA;
constexpr uint8_t StatusVerticalRetrace = 0x08;
constexpr uint8_t StatusBlanking = 0x01;

const char* const SpriteErrorMessages[] = {
    "Sprite Error:Not Enough Memory",     "Sprite Error:No Palette File Found",
    "Sprite Error:No Sprite File Found",  "Sprite Error:No Virtual Screen",
    "Sprite Error:Out of Bounds",
};

// Returns at once when the bit is already set, so a call made during a retrace does not wait for
// the next one. With interrupts off, no handler can run between two reads and hide a short
// blanking.
void WaitForStatus(uint8_t bit) {
  DisableInterrupts();
  while ((ReadPort(InputStatusPort) & bit) == 0) {
  }
  EnableInterrupts();
}

// The part of the box x1..x2-1, y1..y2-1 that lies on the surface; false when none does.
bool ClipBoxToSurface(int& x1, int& y1, int& x2, int& y2) {
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > ScreenWidth) x2 = ScreenWidth;
  if (y2 > ScreenHeight) y2 = ScreenHeight;
  // A box wholly off one side ends up reversed: x1 = -20, x2 = -5 becomes 0 and -5, which fails
  // here.
  return x2 > x1 && y2 > y1;
}

void FillBytes(uint8_t* destination, uint16_t count, uint8_t value) { FillChar(destination, count, value); }

}  // namespace

void InitGraphics() {
  SpriteError = 0;
  RowBytes = ScreenWidth;
  DisplayMemory = RealPointer(GraphicsSegment, 0);
  DrawTarget = DisplayMemory;
  // The pointer is dropped without freeing the block, so this belongs before AllocVirtualScreen.
  VirtualScreen = nullptr;
  TransparentColour = 0;
  ClipTop = 0;
  ClipBottom = ScreenHeight - 1;
  ClipLeft = 0;
  ClipRight = ScreenWidth - 1;
}

void SetVideoMode(uint8_t mode) {
  Registers registers;
  registers.ax = MakeWord(VideoSetMode, mode);
  Intr(VideoInterrupt, registers);
  ResetConsole();
}

bool HasVga() {
  Registers registers;
  registers.ax = MakeWord(VideoDisplayCombination, DisplayCombinationRead);
  Intr(VideoInterrupt, registers);
  // A BIOS that knows the call answers with the function number in AL. AL went in as the
  // subfunction, so finding the function number there proves the support.
  return LowByte(registers.ax) == VideoDisplayCombination;
}

void AllocVirtualScreen() {
  if (MaxAvail() < ScreenBytes) RaiseSpriteError(SpriteErrorNoMemory);
  uint8_t* screen = GetMem(ScreenBytes);
  // The surface starts out all 0. Drawing still goes to the earlier target until TargetVirtual is
  // called.
  FillBytes(screen, ScreenBytes, 0);
  VirtualScreen = screen;
}

void TargetVirtual() {
  if (VirtualScreen == nullptr) RaiseSpriteError(SpriteErrorNoVirtualScreen);
  DrawTarget = VirtualScreen;
}

void TargetDisplay() { DrawTarget = DisplayMemory; }

void ShowVirtualScreen(bool whole) {
  if (VirtualScreen == nullptr) RaiseSpriteError(SpriteErrorNoVirtualScreen);
  if (whole) {
    MoveBytes(ScreenBytes, VirtualScreen, DisplayMemory);
  } else {
    // Bytes equal to TransparentColour are skipped, so the display keeps its own pixels there.
    CopyNonTransparent(ScreenBytes, VirtualScreen, DisplayMemory, TransparentColour);
  }
}

void ClearTarget() { FillBytes(DrawTarget, ScreenBytes, 0); }

void CopyBoxToDisplay(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (VirtualScreen == nullptr) return;
  int left = x1, top = y1, right = x2, bottom = y2;
  // The wait comes before the clipping, so even a box wholly off the surface costs one; without a
  // virtual screen the call returns before it.
  WaitVerticalRetrace();
  if (!ClipBoxToSurface(left, top, right, bottom)) return;
  const uint16_t width = static_cast<uint16_t>(right - left);
  for (int y = top; y < bottom; ++y) {
    const uint32_t offset = static_cast<uint32_t>(y) * RowBytes + left;
    MoveBytes(width, VirtualScreen + offset, DisplayMemory + offset);
  }
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  int left = x1, top = y1, right = x2, bottom = y2;
  if (!ClipBoxToSurface(left, top, right, bottom)) return;
  const uint16_t width = static_cast<uint16_t>(right - left);
  uint8_t* row = DrawTarget + static_cast<uint32_t>(top) * RowBytes + left;
  for (int y = top; y < bottom; ++y) {
    // Each row waits for blanking, also when the target is the virtual screen.
    WaitBlanking();
    FillBytes(row, width, colour);
    row += RowBytes;
  }
}

void PutPixel(int16_t x, int16_t y, uint8_t colour) {
  // As unsigned values, negative coordinates become large (-1 turns into 65535) and fail the right
  // or bottom test.
  const uint16_t column = static_cast<uint16_t>(x);
  const uint16_t row = static_cast<uint16_t>(y);
  if (column < ClipLeft || row < ClipTop || column > ClipRight || row > ClipBottom) return;
  DrawTarget[static_cast<uint32_t>(row) * RowBytes + column] = colour;
}

// The stepping is that of the game's original line routine: both counters start at the full
// length and the shorter axis steps only once its counter has gone below 0.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  int dx = x2 - x1, sx = 1;
  if (dx <= 0) {
    sx = -1;
    dx = -dx;
  }
  int dy = y2 - y1, sy = 1;
  if (dy <= 0) {
    sy = -1;
    dy = -dy;
  }
  // From (0,0) to (4,2), m is 4 and the first pass only brings ex to 0 and ey to 2. The next four
  // passes plot (1,0), (2,1), (3,1) and (4,2). Both axes reach their ends together on pass m + 1,
  // which is what stops the loop; equal end points never enter it.
  const int m = dy > dx ? dy : dx;
  int ex = m, ey = m;
  int x = x1, y = y1;
  PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
  while (x != x2 || y != y2) {
    bool moved = false;
    ex -= dx;
    if (ex < 0) {
      x += sx;
      ex += m;
      moved = true;
    }
    ey -= dy;
    if (ey < 0) {
      y += sy;
      ey += m;
      moved = true;
    }
    // Without this test the first pass, which moves neither axis, would plot the start pixel
    // again.
    if (moved) PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
  }
}

// Both corners are part of the frame, and each line starts where the one before it ended.
void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x2, y1, x2, y2, colour);
  DrawLine(x2, y2, x1, y2, colour);
  DrawLine(x1, y2, x1, y1, colour);
}

// Returns only when SpriteError is 0. Text mode is set first so that the message lands on a text
// screen; a code above 5 ends the program without a message.
void ReportSpriteError() {
  if (SpriteError == 0) return;
  SetVideoMode(TextMode);
  Window(1, 1, 80, 25);
  TextColor(7);
  TextBackground(0);
  ClrScr();
  if (SpriteError >= 1 && SpriteError <= 5) WriteLine(SpriteErrorMessages[SpriteError - 1]);
  Halt(1);
}

void RaiseSpriteError(uint8_t error) {
  SpriteError = error;
  ReportSpriteError();
  Halt(1);  // reached only for error 0, which no caller raises
}

void WaitVerticalRetrace() { WaitForStatus(StatusVerticalRetrace); }

void WaitBlanking() { WaitForStatus(StatusBlanking); }

// Copies upwards one byte at a time, so with overlapping blocks a destination just above the
// source repeats the first bytes: one byte above, it fills the block with the first byte.
void MoveBytes(uint16_t count, const uint8_t* source, uint8_t* destination) {
  ChargeMemoryWrites(destination, count);
  for (uint16_t i = 0; i < count; ++i) destination[i] = source[i];
}

void CopyNonTransparent(uint16_t count, const uint8_t* source, uint8_t* destination,
                        uint16_t transparent) {
  DisableInterrupts();
  // The charge covers the full count, including the bytes that are then skipped.
  ChargeMemoryWrites(destination, count);
  for (uint16_t i = 0; i < count; ++i) {
    // The comparison is 16 bits wide, so a transparent value above 255 matches no byte and
    // everything is copied.
    if (source[i] != transparent) destination[i] = source[i];
  }
  EnableInterrupts();
}
