#include "machine/bios/fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/memory.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> Glyph16(int code) {
  return std::vector<uint8_t>(VgaFont8x16 + code * 16, VgaFont8x16 + code * 16 + 16);
}
std::vector<uint8_t> Glyph8(int code) {
  return std::vector<uint8_t>(RomFont8x8 + code * 8, RomFont8x8 + code * 8 + 8);
}

TEST(VgaFont8x16, KnownGlyphs) {
  using Rows = std::vector<uint8_t>;
  EXPECT_EQ(Glyph16('A'),
            (Rows{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}));
  // The double-lined top-left corner of the window frames.
  EXPECT_EQ(Glyph16(0xC9),
            (Rows{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}));
  // The middle shade: a checkerboard.
  for (int row = 0; row < 16; ++row) EXPECT_EQ(Glyph16(0xB1)[row], row % 2 == 0 ? 0x55 : 0xAA) << row;
  // Half blocks and the full block (the upper half is seven rows, as on the PC).
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Glyph16(0xDB)[row], 0xFF);
    EXPECT_EQ(Glyph16(0xDC)[row], row >= 8 ? 0xFF : 0x00);
    EXPECT_EQ(Glyph16(0xDD)[row], 0xF0);
    EXPECT_EQ(Glyph16(0xDE)[row], 0x0F);
    EXPECT_EQ(Glyph16(0xDF)[row], row < 7 ? 0xFF : 0x00);
  }
  // The side-pointing triangles, mirror images of each other.
  EXPECT_EQ(Glyph16(0x10)[6], 0xFE);
  EXPECT_EQ(Glyph16(0x11)[1], 0x02);
}

TEST(PcFonts, BlanksAndInk) {
  for (int code : {0x00, 0x20, 0xFF}) {
    for (uint8_t row : Glyph16(code)) EXPECT_EQ(row, 0) << code;
  }
  for (int code : {0x00, 0x20}) {
    for (uint8_t row : Glyph8(code)) EXPECT_EQ(row, 0) << code;
  }
  // Every other code shows something.
  for (int code = 1; code < 256; ++code) {
    if (code == 0x20 || code == 0xFF) continue;
    std::vector<uint8_t> rows = Glyph16(code);
    bool ink = false;
    for (uint8_t row : rows) ink = ink || row != 0;
    EXPECT_TRUE(ink) << "8x16 code " << code;
    if (code < 128) {
      rows = Glyph8(code);
      ink = false;
      for (uint8_t row : rows) ink = ink || row != 0;
      EXPECT_TRUE(ink) << "8x8 code " << code;
    }
  }
}

TEST(RomFont8x8, KnownGlyphs) {
  using Rows = std::vector<uint8_t>;
  EXPECT_EQ(Glyph8('A'), (Rows{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
  EXPECT_EQ(Glyph8(0x03), (Rows{0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0x00}));  // heart
  EXPECT_EQ(Glyph8(0x10), (Rows{0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}));
  EXPECT_EQ(Glyph8(0x11), (Rows{0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}));
}

TEST(RomFont8x8, IsInTheBiosRomAfterPowerOn) {
  StartTestMachine();
  EXPECT_EQ(std::memcmp(RealPointer(RomFontSegment, RomFontOffset), RomFont8x8, sizeof RomFont8x8), 0);
}

}  // namespace
