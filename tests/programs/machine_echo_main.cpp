// A small program for the PC itself: echoes typed keys on the text console, shows extended keys
// as <scan code>, draws a test picture in mode 13h on G, ends on Escape.
#include <cstdio>

#include "machine/cpu.h"
#include "machine/memory.h"
#include "runtime/console.h"
#include "runtime/program.h"

const char* const ProgramName = "machine_echo";

namespace {
void SetMode(uint8_t mode) {
  Registers r;
  r.ax = mode;
  Intr(0x10, r);
  ResetConsole();
}

void DrawTestPicture() {
  SetMode(0x13);
  uint8_t* screen = RealPointer(GraphicsSegment, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = static_cast<uint8_t>((x / 20) + (y / 25) * 16);
  TextColor(15);
  WriteText("Mode 13h");
  ReadKey();
  SetMode(3);
}
}  // namespace

void ProgramMain() {
  TextColor(14);
  TextBackground(1);
  ClrScr();
  WriteLine("Echo ready");
  for (;;) {
    char key = ReadKey();
    if (key == 27) break;
    if (key == 0) {
      char text[8];
      std::snprintf(text, sizeof text, "<%02X>", static_cast<unsigned char>(ReadKey()));
      ConsoleWrite(text);
    } else if (key == '\r') {
      ConsoleWriteLn();
    } else if (key == 'G') {
      DrawTestPicture();
    } else {
      ConsoleWrite(std::string(1, key));
    }
  }
  TextColor(7);
  TextBackground(0);
  WriteLine("Bye");
}
