// The BIOS video services (int 10h) as programs call them: one table of calls, each after the
// calls that set it up, on the card it names, with the registers and data-area bytes it leaves.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/hardware/vga.h"
#include "machine/memory.h"
#include "tests/support/test_support.h"

namespace {

// Registers left out of a call are zero, so {0x0F00} is a whole call with BX, CX and DX at 0.
struct Call {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

struct ServiceCase {
  const char* what;
  VideoAdapter adapter;
  std::vector<Call> before;  // calls that set the case up
  Call call;
  // An empty answer is not compared, while a written zero is: the cursor shape case leaves AX and
  // BX open but demands DX = 0x0000.
  std::optional<uint16_t> ax, bx, cx, dx, es, bp;  // what the call answers
  std::vector<std::pair<uint16_t, uint8_t>> biosData = {};  // bytes of 0040:xxxx afterwards
};

// Intr works on the registers in place, so the Registers passed in come back holding the answer.
Registers CallVideo(const Call& call) {
  Registers r;
  r.ax = call.ax;
  r.bx = call.bx;
  r.cx = call.cx;
  r.dx = call.dx;
  Intr(VideoInterrupt, r);
  return r;
}

// Two values share a register, high byte first. 0x5003 is 80 columns in AH and mode 3 in AL,
// 0x2813 is 40 columns in mode 13h, and 0x0510 is row 5, column 16. In the scrolling case an X
// stands at row 1, column 0; scrolling rows 0 to 1 up one line leaves there a blank (0x20) in the
// fill attribute 0x1F, read back as 0x1F20.
const ServiceCase Cases[] = {
    {"video state in text mode", VideoAdapter::Vga, {}, {0x0F00}, 0x5003, {}, {}, {}, {}, {},
     {{BiosVideoMode, 3}, {BiosScreenColumns, 80}}},
    {"mode 13h set, then the video state", VideoAdapter::Vga, {{0x0013}}, {0x0F00}, 0x2813, {}, {},
     {}, {}, {}, {{BiosVideoMode, 0x13}, {BiosScreenColumns, 40}}},
    {"no mode 13h on an EGA", VideoAdapter::Ega, {{0x0013}}, {0x0F00}, 0x5003},
    {"cursor shape, kept in the data area", VideoAdapter::Vga, {{0x0100, 0, 0x2000}}, {0x0300}, {},
     {}, 0x2000, 0x0000, {}, {}, {{BiosCursorStart, 0x20}, {BiosCursorEnd, 0x00}}},
    {"cursor position, kept in the data area", VideoAdapter::Vga, {{0x0200, 0, 0, 0x0510}},
     {0x0300}, {}, {}, 0x0607, 0x0510, {}, {}, {{BiosCursorColumn, 0x10}, {BiosCursorRow, 5}}},
    {"a cell written and read back", VideoAdapter::Vga, {{0x0200, 0, 0, 0x0203}, {0x0941, 0x001E, 1}},
     {0x0800}, 0x1E41},
    {"one DAC register set and read", VideoAdapter::Vga, {{0x1010, 0x0005, 0x2A15, 0x3F00}},
     {0x1015, 0x0005}, {}, {}, 0x2A15, 0x3F00},
    {"the default palette's colour 1", VideoAdapter::Vga, {}, {0x1015, 0x0001}, {}, {}, 0x002A,
     0x0000},
    {"font information: the 8 x 8 ROM font", VideoAdapter::Vga, {}, {0x1130, 0x0300}, {}, {}, 16,
     0x0018, RomFontSegment, RomFontOffset},
    {"font information in mode 13h", VideoAdapter::Vga, {{0x0013}}, {0x1130, 0x0300}, {}, {}, 8},
    {"no font information on a CGA", VideoAdapter::Cga, {}, {0x1130, 0x0300, 0x1234}, {}, {},
     0x1234},
    {"display combination on a VGA", VideoAdapter::Vga, {}, {0x1A00}, 0x1A1A, 0x0008},
    {"no display combination on an EGA", VideoAdapter::Ega, {}, {0x1A00}, 0x1A00, 0x0000},
    {"teletype moves the cursor", VideoAdapter::Vga, {{0x0E41}, {0x0E42}}, {0x0300}, {}, {}, {},
     0x0002},
    {"scrolling a window up clears its last line", VideoAdapter::Vga,
     {{0x0200, 0, 0, 0x0100}, {0x0958, 0x0007, 1}, {0x0601, 0x1F00, 0x0000, 0x014F},
      {0x0200, 0, 0, 0x0100}},
     {0x0800}, 0x1F20},
};

TEST(VideoServices, AnswerAsTheTableSays) {
  for (const ServiceCase& c : Cases) {
    StartTestMachine();
    // The card is set after the machine starts and before the first call, so the set-up calls
    // already meet the card the case names.
    Vga.adapter = c.adapter;
    for (const Call& call : c.before) CallVideo(call);
    const Registers r = CallVideo(c.call);
    // The order here must match names below, since one index serves both.
    const std::pair<const std::optional<uint16_t>&, uint16_t> answers[] = {
        {c.ax, r.ax}, {c.bx, r.bx}, {c.cx, r.cx}, {c.dx, r.dx}, {c.es, r.es}, {c.bp, r.bp}};
    const char* names[] = {"AX", "BX", "CX", "DX", "ES", "BP"};
    for (int i = 0; i < 6; ++i) {
      if (!answers[i].first) continue;
      EXPECT_EQ(answers[i].second, *answers[i].first) << c.what << ": " << names[i];
    }
    // The data area is read after the last call, so it shows the effect of the set-up calls and
    // the tested call together.
    for (auto [offset, value] : c.biosData) {
      EXPECT_EQ(*RealPointer(BiosDataSegment, offset), value) << c.what << " at " << offset;
    }
  }
}

}  // namespace
