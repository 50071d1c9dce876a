// Pixels, lines, frames, boxes, the surfaces and the error report.
#include <cstdlib>
#include <cstring>

#include "game/graphics/graphics.h"
#include "graphics_fixture.h"
#include "machine/cpu.h"
#include "runtime/heap.h"

namespace {

using Primitives = GraphicsTest;

// SetPixels at the end scans the whole surface, so a rejected point that landed elsewhere would
// also show. Offset 63999 is 199 * 320 + 319, the last pixel.
TEST_F(Primitives, PutPixelWritesInsideTheClipWindowOnly) {
  PutPixel(319, 199, 9);
  EXPECT_EQ(DisplayMemory[63999], 9);
  PutPixel(0, 0, 4);
  EXPECT_EQ(DisplayMemory[0], 4);
  // Without the clip, x = 320 in row 0 would land at offset 320, the first pixel of row 1, and x =
  // -1 in row 5 at offset 1599, the last pixel of row 4.
  const int16_t outside[][2] = {{320, 0}, {0, 200}, {-1, 5}, {5, -1}, {-32768, -32768}};
  for (const auto& point : outside) PutPixel(point[0], point[1], 7);
  EXPECT_EQ(SetPixels(DisplayMemory), (PixelList{{0, 0}, {319, 199}}));
}

// The pixels are listed in drawing order from (x1, y1), which reads best for a stepping. The test
// sorts them with InSurfaceOrder because SetPixels reports row by row, so the order of drawing
// itself is not checked.
struct LineCase {
  int16_t x1, y1, x2, y2;
  PixelList pixels;
};

// The stepping of DrawLine: the shorter axis steps late, and a line and its reverse may differ.
const LineCase LineCases[] = {
    {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
    {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},
    {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
    {0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}}},
    {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {0, 3, 0, 0, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    {1, 0, 0, 2, {{1, 0}, {1, 1}, {0, 2}}},
    {7, 7, 7, 7, {{7, 7}}},
    // Clipped: only the part on the screen is drawn.
    {-2, -2, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
    {317, 198, 321, 198, {{317, 198}, {318, 198}, {319, 198}}},
};

// The first two cases are one line drawn both ways: from (0,0) the pixels at x = 1 and 2 lie in
// row 0, from (3,1) they lie in row 1.
TEST_F(Primitives, DrawLineSetsExactlyThePixelsOfItsStepping) {
  for (const LineCase& line : LineCases) {
    // Pixels of the line before would otherwise be counted with this one. The colour must not be
    // 0, which SetPixels takes for an empty pixel.
    ClearTarget();
    DrawLine(line.x1, line.y1, line.x2, line.y2, 15);
    EXPECT_EQ(SetPixels(DisplayMemory), InSurfaceOrder(line.pixels))
        << "line " << line.x1 << "," << line.y1 << " to " << line.x2 << "," << line.y2;
  }
}

// One pixel per step of the longer axis plus the starting one: (10,20) to (300,45) spans 290
// columns and 25 rows, so 291 pixels. A gap or a doubled step would change the count, and the two
// end checks catch a line that stops beside its goal.
TEST_F(Primitives, LongLinesHaveOnePixelMoreThanTheirLongerAxis) {
  const int16_t ends[][4] = {{10, 20, 300, 45}, {300, 190, 12, 3}, {50, 0, 53, 199}};
  for (const auto& end : ends) {
    ClearTarget();
    DrawLine(end[0], end[1], end[2], end[3], 1);
    const int longer = std::max(std::abs(end[2] - end[0]), std::abs(end[3] - end[1]));
    EXPECT_EQ(SetPixels(DisplayMemory).size(), static_cast<size_t>(longer + 1));
    EXPECT_EQ(SurfacePixel(DisplayMemory, end[0], end[1]), 1);
    EXPECT_EQ(SurfacePixel(DisplayMemory, end[2], end[3]), 1);
  }
}

TEST_F(Primitives, DrawFrameOutlinesTheRectangleIncludingBothEnds) {
  DrawFrame(0, 75, 319, 110, 3);
  // The outline is built in surface order, so it needs no sorting: the top row, the left and right
  // pixel of rows 76 to 109, then the bottom row. Rows 75 and 110 stay out of the middle loop
  // because their corners are already listed.
  PixelList outline;
  for (int x = 0; x <= 319; ++x) outline.emplace_back(x, 75);
  for (int y = 76; y < 110; ++y) {
    outline.emplace_back(0, y);
    outline.emplace_back(319, y);
  }
  for (int x = 0; x <= 319; ++x) outline.emplace_back(x, 110);
  EXPECT_EQ(SetPixels(DisplayMemory), outline);
}

// The first four values are the arguments of FillBox, the last four the area that must be filled
// once the box is cut to the surface.
struct BoxCase {
  int16_t x1, y1, x2, y2;
  int left, top, right, bottom;  // the filled columns and rows, right and bottom excluded
};

TEST_F(Primitives, FillBoxFillsColumnsAndRowsUpToButNotIncludingTheSecondCorner) {
  const BoxCase boxes[] = {
      {80, 60, 250, 150, 80, 60, 250, 150},
      {0, 0, 320, 200, 0, 0, 320, 200},
      {10, 10, 11, 11, 10, 10, 11, 11},
      // Beyond the surface: only its part on the surface; empty and reversed boxes: nothing.
      {300, 190, 330, 210, 300, 190, 320, 200},
      {-5, -5, 3, 2, 0, 0, 3, 2},
      {40, 40, 40, 50, 0, 0, 0, 0},
      {50, 50, 40, 60, 0, 0, 0, 0},
  };
  for (const BoxCase& box : boxes) {
    ClearTarget();
    FillBox(box.x1, box.y1, box.x2, box.y2, 200);
    // With left equal to right the loops add nothing, so empty and reversed boxes expect an empty
    // list. The box to (330, 210) expects columns 300 to 319 and rows 190 to 199, 200 pixels.
    PixelList expected;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) expected.emplace_back(x, y);
    }
    EXPECT_EQ(SetPixels(DisplayMemory), expected) << box.x1 << "," << box.y1 << " to " << box.x2
                                                  << "," << box.y2;
  }
}

TEST_F(Primitives, FillBoxWritesItsRowDuringABlankingInterval) {
  // The clock must stand outside any blanking before the call, or FillBox could write at once and
  // the test would not show that it waits.
  PassToEndOfRetrace();
  while (InBlanking(MachineTime())) PassTime(100);
  const VirtualTime start = MachineTime();
  FillBox(0, 0, 1, 1, 1);
  // Time has passed and blanking is still on at the return, so the single row was written inside
  // the interval that FillBox waited for.
  EXPECT_GT(MachineTime(), start);
  EXPECT_TRUE(InBlanking(MachineTime()));
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(Primitives, DrawingGoesToTheDrawTarget) {
  AllocVirtualScreen();
  TargetVirtual();
  PutPixel(5, 5, 1);
  FillBox(0, 0, 2, 2, 2);
  EXPECT_EQ(SetPixels(DisplayMemory), PixelList{});
  EXPECT_EQ(SetPixels(VirtualScreen), (PixelList{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 5}}));
  // ClearTarget follows the draw target as well; here it empties the virtual screen.
  ClearTarget();
  EXPECT_EQ(SetPixels(VirtualScreen), PixelList{});
  TargetDisplay();
  PutPixel(6, 6, 1);
  EXPECT_EQ(SetPixels(DisplayMemory), (PixelList{{6, 6}}));
}

TEST_F(Primitives, ShowVirtualScreenCopiesWholeOrOnlyNonTransparentPixels) {
  AllocVirtualScreen();
  // A display full of 9 makes a copied 0 visible: the count of set pixels would drop below
  // ScreenBytes.
  std::memset(DisplayMemory, 9, ScreenBytes);
  ShowVirtualScreen(false);  // all 0: the display keeps its colours
  EXPECT_EQ(SetPixels(DisplayMemory).size(), ScreenBytes);
  EXPECT_EQ(DisplayMemory[1234], 9);

  VirtualScreen[100] = 4;
  ShowVirtualScreen(false);
  EXPECT_EQ(DisplayMemory[100], 4);
  EXPECT_EQ(DisplayMemory[101], 9);

  // The whole copy brings the zeros along, so the 9s vanish and offset 100, which is (100, 0), is
  // the one pixel left.
  ShowVirtualScreen(true);
  EXPECT_EQ(SetPixels(DisplayMemory), (PixelList{{100, 0}}));
}

TEST_F(Primitives, CopyBoxToDisplayCopiesTheBoxFromTheVirtualScreenWhateverTheTarget) {
  AllocVirtualScreen();
  TargetVirtual();
  FillBox(0, 0, 320, 200, 5);
  // The target is set back to the display to show that the copy still reads the virtual screen.
  // Columns 10 to 12 and rows 20 to 21 arrive; 13 and 22 are excluded, as in FillBox.
  TargetDisplay();
  CopyBoxToDisplay(10, 20, 13, 22);
  EXPECT_EQ(SetPixels(DisplayMemory),
            (PixelList{{10, 20}, {11, 20}, {12, 20}, {10, 21}, {11, 21}, {12, 21}}));
  EXPECT_EQ(DrawTarget, DisplayMemory);
}

// Starting a whole frame before the next retrace, any wait would move the clock. A missing virtual
// screen sets no error here, whereas TargetVirtual and ShowVirtualScreen end the program over it.
TEST_F(Primitives, CopyBoxToDisplayWithoutVirtualScreenDoesNothingAndDoesNotWait) {
  PassToEndOfRetrace();
  const VirtualTime start = MachineTime();
  CopyBoxToDisplay(0, 0, 10, 10);
  EXPECT_EQ(MachineTime(), start);
  EXPECT_EQ(SpriteError, 0);
}

TEST_F(Primitives, CopyBoxToDisplayReturnsAtTheStartOfTheNextVerticalRetrace) {
  AllocVirtualScreen();
  const uint64_t frame = PassToEndOfRetrace();
  CopyBoxToDisplay(0, 0, 1, 1);
  // The time must fall inside retrace frame + 1: not before its start, and not after its end.
  EXPECT_GE(MachineTime(), RetraceStart(frame + 1));
  EXPECT_LT(MachineTime(), RetraceStart(frame + 1) + RetraceLength);
}

TEST_F(Primitives, CopyBoxToDisplayDuringARetraceReturnsAtOnce) {
  AllocVirtualScreen();
  // PassTo moves the clock forward only, so the test picks the coming retrace and stops 1000 past
  // its start. A copy that waited for the next retrace would return far beyond the upper bound.
  const uint64_t frame = FrameAt(MachineTime()) + 1;
  PassTo(RetraceStart(frame) + 1000);
  CopyBoxToDisplay(0, 0, 1, 1);
  EXPECT_LT(MachineTime(), RetraceStart(frame) + RetraceLength);
}

TEST_F(Primitives, TheWaitsKeepInterruptsDisabledOnlyWhilePolling) {
  // Without a virtual screen CopyBoxToDisplay would return before its wait, and the first check
  // would prove nothing.
  AllocVirtualScreen();
  CopyBoxToDisplay(0, 0, 1, 1);
  EXPECT_TRUE(InterruptsEnabled());
  WaitBlanking();
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(Primitives, MoveBytesCopiesLowestAddressFirst) {
  uint8_t* bytes = DisplayMemory;
  bytes[0] = 1;
  bytes[1] = 2;
  // Each byte is read after the one before it was written, so the 1 spreads and the 2 is lost. A
  // copy that allowed for the overlap would begin 1, 1, 2.
  MoveBytes(5, bytes, bytes + 1);  // overlapping forward: the first byte runs on
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
}

TEST_F(Primitives, CopyNonTransparentSkipsTheTransparentValue) {
  const uint8_t source[] = {0, 3, 7, 3, 0};
  uint8_t destination[] = {9, 9, 9, 9, 9};
  CopyNonTransparent(5, source, destination, 3);
  EXPECT_EQ(std::vector<uint8_t>(destination, destination + 5),
            (std::vector<uint8_t>{0, 9, 7, 9, 0}));
  // The low byte of 0x103 is 3, so a comparison of bytes alone would still skip the 3s and leave
  // the 9s of the first copy.
  CopyNonTransparent(5, source, destination, 0x103);  // compared as 16 bits: nothing equal
  EXPECT_EQ(std::vector<uint8_t>(destination, destination + 5),
            (std::vector<uint8_t>{0, 3, 7, 3, 0}));
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(Primitives, HasVgaAndSetVideoMode) {
  EXPECT_TRUE(HasVga());
  EXPECT_EQ(Vga.mode, 0x13);
  SetVideoMode(3);
  EXPECT_EQ(Vga.mode, 3);
}

TEST_F(Primitives, AllocVirtualScreenSucceedsWithExactly64000BytesFree) {
  // Takes the heap down to one free block of exactly the size needed; the assertion stops the test
  // if that set-up fails.
  GetMem(MaxAvail() - ScreenBytes);
  ASSERT_EQ(MaxAvail(), ScreenBytes);
  AllocVirtualScreen();
  ASSERT_NE(VirtualScreen, nullptr);
  EXPECT_EQ(SetPixels(VirtualScreen), PixelList{});
  // Allocating does not redirect drawing; that takes a call of TargetVirtual.
  EXPECT_EQ(DrawTarget, DisplayMemory);
}

TEST_F(Primitives, ReportSpriteErrorWithoutErrorReturns) {
  ReportSpriteError();
  EXPECT_EQ(Vga.mode, 0x13);
}

using PrimitivesDeathTest = GraphicsTest;

// The heap hands out 8-byte units: the smallest shortage is one unit.
TEST_F(PrimitivesDeathTest, AllocVirtualScreenWithOneUnitTooLittleEndsWithNotEnoughMemory) {
  // The statement runs in a child process, so the used-up heap and the exit do not reach this one.
  // ReportScreenOnExit has to come before the failing call, since its step prints the mode and
  // text row that the pattern matches.
  EXPECT_EXIT(
      {
        GetMem(MaxAvail() - (ScreenBytes - 8));
        ReportScreenOnExit();
        AllocVirtualScreen();
      },
      testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:Not Enough Memory\\]");
}

TEST_F(PrimitivesDeathTest, NoVirtualScreenIsAnErrorForTargetVirtualAndShowVirtualScreen) {
  EXPECT_EXIT(
      {
        ReportScreenOnExit();
        TargetVirtual();
      },
      testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:No Virtual Screen\\]");
  EXPECT_EXIT(
      {
        ReportScreenOnExit();
        ShowVirtualScreen(true);
      },
      testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:No Virtual Screen\\]");
}

TEST_F(PrimitivesDeathTest, ReportSpriteErrorWritesTheMessageOfEachError) {
  const char* const messages[] = {
      "Sprite Error:Not Enough Memory",    "Sprite Error:No Palette File Found",
      "Sprite Error:No Sprite File Found", "Sprite Error:No Virtual Screen",
      "Sprite Error:Out of Bounds",        "",
  };
  // Error 6 has no text, yet the program must still end with code 1. The exit step trims the blank
  // row to nothing, so the pattern expects empty brackets. SpriteError is set in the child, so no
  // error carries over to the next pass.
  for (int error = 1; error <= 6; ++error) {
    EXPECT_EXIT(
        {
          ReportScreenOnExit();
          SpriteError = static_cast<uint8_t>(error);
          ReportSpriteError();
        },
        testing::ExitedWithCode(1),
        std::string("\\[mode 3\\] \\[") + messages[error - 1] + "\\]")
        << "error " << error;
  }
}

}  // namespace
