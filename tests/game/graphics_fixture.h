// Shared set-up of the graphics and picture tests: a fresh machine in mode 13h with the graphics
// unit started, pixel lists of a surface, frame arithmetic on the virtual clock, and an exit step
// that lets death tests see the screen the program ended on.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/graphics/graphics.h"
#include "machine/hardware/clock.h"
#include "machine/memory.h"
#include "machine/hardware/vga.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

using PixelList = std::vector<std::pair<int, int>>;  // (x, y), in surface order

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestMachine();
    InitGraphics();
    SetVideoMode(0x13);
  }
};

inline uint8_t SurfacePixel(const uint8_t* surface, int x, int y) {
  return surface[y * ScreenWidth + x];
}

// Every pixel of the surface that is not 0.
inline PixelList SetPixels(const uint8_t* surface) {
  PixelList pixels;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (SurfacePixel(surface, x, y) != 0) pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

// Pixels listed in any order, put into surface order.
inline PixelList InSurfaceOrder(PixelList pixels) {
  std::sort(pixels.begin(), pixels.end(),
            [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return pixels;
}

// The frame whose vertical retrace began last, at or before t.
inline uint64_t FrameAt(VirtualTime t) {
  uint64_t frame = t / FrameLength;
  while (RetraceStart(frame + 1) <= t) ++frame;
  while (frame > 0 && RetraceStart(frame) > t) --frame;
  return frame;
}

inline void PassTo(VirtualTime t) {
  if (t > MachineTime()) PassTime(t - MachineTime());
}

// Puts the clock just after the end of a retrace, so that the next one is a whole frame away.
inline uint64_t PassToEndOfRetrace() {
  const uint64_t frame = FrameAt(MachineTime()) + 1;
  PassTo(RetraceStart(frame) + RetraceLength + 1000);
  return frame;
}

// An exit step for death tests: writes the video mode and the first row of the text screen to
// standard error, where the death test's matcher reads.
namespace screen_report {
inline ExitProcedure Previous = nullptr;
inline void Step() {
  ExitProc = Previous;
  std::string row;
  const uint8_t* text = RealPointer(TextSegment, 0);
  for (int column = 0; column < 80; ++column) row += static_cast<char>(text[2 * column]);
  row.erase(row.find_last_not_of(' ') + 1);
  std::fprintf(stderr, "[mode %X] [%s]\n", Vga.mode, row.c_str());
  std::fflush(stderr);
}
}  // namespace screen_report

inline void ReportScreenOnExit() {
  screen_report::Previous = ExitProc;
  ExitProc = screen_report::Step;
}
