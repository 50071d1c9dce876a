// A small program for the SDL host's end-to-end test and benchmark: a text screen that waits
// for a key, then a mode 13h picture with a tone, and a loop like a game's idle pass (retrace
// wait, keyboard check, a block that moves about nine times a second) until Escape.
#include <cstdint>
#include <string>

#include "machine/cpu.h"
#include "machine/memory.h"
#include "machine/hardware/ports.h"
#include "runtime/console.h"
#include "runtime/program.h"

const char* const ProgramName = "SdlDemo";

namespace {

constexpr int Width = 320, Height = 200;
constexpr int BlockSize = 16;
constexpr uint16_t InputStatusPort = 0x3DA;  // bit 3: vertical retrace

void SetVideoMode(uint8_t mode) {
  Registers registers;
  registers.ax = mode;
  Intr(0x10, registers);
  ResetConsole();
}

void WaitForRetrace() {
  while ((ReadPort(InputStatusPort) & 0x08) != 0) {
  }
  while ((ReadPort(InputStatusPort) & 0x08) == 0) {
  }
}

void DrawBlock(uint8_t* screen, int left, uint8_t colour) {
  for (int y = 92; y < 92 + BlockSize; ++y) {
    for (int x = left; x < left + BlockSize; ++x) screen[y * Width + x] = colour;
  }
}

}  // namespace

void ProgramMain() {
  TextColor(14);
  TextBackground(1);
  ClrScr();
  GotoXY(30, 12);
  ConsoleWrite("SDL host test screen");
  GotoXY(30, 14);
  TextColor(15 + 128);  // blinking
  ConsoleWrite("Press a key");
  ReadKey();

  SetVideoMode(0x13);
  uint8_t* screen = RealPointer(0xA000, 0);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) screen[y * Width + x] = static_cast<uint8_t>(x * 256 / Width);
  }
  // Colour 255 as a pure red through the DAC.
  WritePort(0x3C8, 255);
  WritePort(0x3C9, 63);
  WritePort(0x3C9, 0);
  WritePort(0x3C9, 0);
  Sound(440);
  Delay(150);
  NoSound();

  int left = 0, frames = 0;
  for (;;) {
    WaitForRetrace();
    if (KeyPressed()) {
      char key = ReadKey();
      if (key == 0) {
        ReadKey();
      } else if (key == 27) {
        break;
      }
    }
    if (++frames % 8 == 0) {  // about nine steps a second
      DrawBlock(screen, left, 0);
      left = (left + BlockSize) % (Width - BlockSize);
      DrawBlock(screen, left, 255);
    }
  }
  SetVideoMode(3);
}
