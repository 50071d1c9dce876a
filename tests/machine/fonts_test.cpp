#include "machine/bios/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/common/render.h"
#include "machine/cpu.h"
#include "machine/hardware/vga.h"
#include "machine/memory.h"
#include "tests/support/test_support.h"

namespace {

using Rows = std::vector<uint8_t>;

Rows Glyph(const uint8_t* font, int height, int code) {
  return Rows(font + code * height, font + code * height + height);
}
Rows Glyph8(int code) { return Glyph(RomFont8x8, 8, code); }
Rows Glyph14(int code) { return Glyph(EgaFont8x14, 14, code); }
Rows Glyph16(int code) { return Glyph(VgaFont8x16, 16, code); }

// Glyphs of the PC's fonts as the PC's technical references print them.
struct KnownGlyph {
  int code;
  Rows rows;
};

TEST(RomFont8x8, IsThePcsFont) {
  const KnownGlyph glyphs[] = {
      {'A', {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
      {'T', {0xFC, 0xB4, 0x30, 0x30, 0x30, 0x30, 0x78, 0x00}},
      {'E', {0xFE, 0x62, 0x68, 0x78, 0x68, 0x62, 0xFE, 0x00}},
      {'S', {0x78, 0xCC, 0xE0, 0x70, 0x1C, 0xCC, 0x78, 0x00}},
      {'0', {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00}},
      {'1', {0x30, 0x70, 0x30, 0x30, 0x30, 0x30, 0xFC, 0x00}},
      {'a', {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00}},
      {'>', {0x60, 0x30, 0x18, 0x0C, 0x18, 0x30, 0x60, 0x00}},
      {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x00}},
      {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
      {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},  // smiling face
      {0x03, {0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0x00}},  // heart
      {0x10, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},
      {0x11, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},
  };
  for (const KnownGlyph& glyph : glyphs) EXPECT_EQ(Glyph8(glyph.code), glyph.rows) << "code " << glyph.code;
}

TEST(TextFonts, AreThePcsFonts) {
  EXPECT_EQ(Glyph16('A'),
            (Rows{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Glyph14('A'), (Rows{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}));
  // The double-lined top-left corner of the window frames.
  EXPECT_EQ(Glyph16(0xC9),
            (Rows{0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}));
  EXPECT_EQ(Glyph14(0xC9), (Rows{0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}));
  // The middle shade is a checkerboard; the lower half block of 16 rows is nine rows high, the
  // upper one seven; the side half blocks and the full block fill every row.
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Glyph16(0xB1)[row], row % 2 == 0 ? 0x55 : 0xAA) << row;
    EXPECT_EQ(Glyph16(0xDB)[row], 0xFF);
    EXPECT_EQ(Glyph16(0xDC)[row], row >= 7 ? 0xFF : 0x00);
    EXPECT_EQ(Glyph16(0xDD)[row], 0xF0);
    EXPECT_EQ(Glyph16(0xDE)[row], 0x0F);
    EXPECT_EQ(Glyph16(0xDF)[row], row < 7 ? 0xFF : 0x00);
  }
}

TEST(PcFonts, BlanksAndInk) {
  for (int code : {0x00, 0x20, 0xFF}) {
    for (uint8_t row : Glyph16(code)) EXPECT_EQ(row, 0) << code;
    for (uint8_t row : Glyph14(code)) EXPECT_EQ(row, 0) << code;
  }
  for (int code : {0x00, 0x20}) {
    for (uint8_t row : Glyph8(code)) EXPECT_EQ(row, 0) << code;
  }
  // Every other code shows something.
  auto inked = [](const Rows& rows) {
    for (uint8_t row : rows) {
      if (row != 0) return true;
    }
    return false;
  };
  for (int code = 1; code < 256; ++code) {
    if (code == 0x20 || code == 0xFF) continue;
    EXPECT_TRUE(inked(Glyph16(code))) << "8x16 code " << code;
    EXPECT_TRUE(inked(Glyph14(code))) << "8x14 code " << code;
    if (code < 128) {
      EXPECT_TRUE(inked(Glyph8(code))) << "8x8 code " << code;
    }
  }
}

// Each font is a run of the video BIOS image's bytes as they stand.
TEST(PcFonts, AreTablesOfTheVideoBiosImage) {
  std::ifstream in(ZANBREL_VGA_BIOS_IMAGE, std::ios::binary);
  ASSERT_TRUE(in) << ZANBREL_VGA_BIOS_IMAGE;
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const Rows& font : {Rows(RomFont8x8, RomFont8x8 + sizeof RomFont8x8),
                           Rows(EgaFont8x14, EgaFont8x14 + sizeof EgaFont8x14),
                           Rows(VgaFont8x16, VgaFont8x16 + sizeof VgaFont8x16)}) {
    EXPECT_NE(std::search(image.begin(), image.end(), font.begin(), font.end()), image.end()) << font.size();
  }
}

TEST(RomFont8x8, IsInTheBiosRomAfterPowerOn) {
  StartTestMachine();
  EXPECT_EQ(std::memcmp(RealPointer(RomFontSegment, RomFontOffset), RomFont8x8, sizeof RomFont8x8), 0);
}

// Text mode as hosts show it: the VGA's 8 x 16 glyphs in 9 x 16 cells (the ninth column
// repeats the eighth for the line-drawing codes C0h to DFh), the EGA's 8 x 14 in 8 x 14 cells.
TEST(PcFonts, TextScreensAreDrawnWithTheCardsFont) {
  struct Case {
    VideoAdapter adapter;
    int width, height, cellWidth;
    Rows a;
  };
  const Case cases[] = {
      {VideoAdapter::Vga, 720, 400, 9,
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {VideoAdapter::Ega, 640, 350, 8, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    StartTestMachine();
    Vga.adapter = c.adapter;
    uint8_t* cells = RealPointer(TextSegment, 0);
    cells[0] = 'A';
    cells[1] = 0x0F;
    cells[2] = 0xC4;  // a single horizontal line
    cells[3] = 0x0F;
    static Frame frame;
    ScanOutFrame(frame);
    int width = 0, height = 0;
    FrameSize(frame, width, height);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width * c.height * 3));
    FrameToRgb(frame, rgb.data(), false, true);
    auto lit = [&](int x, int y) { return rgb[static_cast<size_t>((y * c.width + x) * 3)] == 255; };
    const int rows = static_cast<int>(c.a.size());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.cellWidth; ++x) {
        const bool expected = x < 8 && (c.a[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        EXPECT_EQ(lit(x, y), expected) << int(c.adapter) << " " << x << "," << y;
      }
    // The line runs on through the ninth column into the next cell.
    for (int y = 0; y < rows; ++y) {
      EXPECT_EQ(lit(c.cellWidth, y), lit(2 * c.cellWidth - 1, y)) << int(c.adapter) << " " << y;
    }
  }
}

// The font information service points at each table with its height in CX.
TEST(PcFonts, FontInformationPointsAtEachTable) {
  struct Case {
    VideoAdapter adapter;
    uint8_t table;
    const uint8_t* font;
    size_t size;
    uint16_t points;
  };
  const Case cases[] = {
      {VideoAdapter::Vga, 3, RomFont8x8, sizeof RomFont8x8, 16},
      {VideoAdapter::Vga, 6, VgaFont8x16, sizeof VgaFont8x16, 16},
      {VideoAdapter::Vga, 2, EgaFont8x14, sizeof EgaFont8x14, 16},
      {VideoAdapter::Ega, 6, EgaFont8x14, sizeof EgaFont8x14, 14},
  };
  for (const Case& c : cases) {
    StartTestMachine();
    Vga.adapter = c.adapter;
    Registers r;
    r.ax = 0x1130;
    r.bx = static_cast<uint16_t>(c.table << 8);
    Intr(0x10, r);
    EXPECT_EQ(std::memcmp(RealPointer(r.es, r.bp), c.font, c.size), 0) << int(c.table);
    EXPECT_EQ(r.cx, c.points) << int(c.table);
  }
}

}  // namespace
