// ROM-font text: the colour ramp across rows, characters, spaces and line breaks, wrapping at
// the right edge, the stop below the bottom edge, and clipping.
#include <string>
#include <vector>

#include "game/graphics/text.h"
#include "graphics_fixture.h"

namespace {

const std::string Break(1, static_cast<char>(TextLineBreak));

uint8_t FontRow(uint8_t code, int row) {
  return RealPointer(RomFontSegment, RomFontOffset)[code * 8 + row];
}

// The colour of glyph row n of a text, counted over all drawn characters: up from first to
// last and down again, or climbing through all 256 values when last is not above first.
uint8_t RampColour(uint8_t first, uint8_t last, int n) {
  if (last <= first) return static_cast<uint8_t>(first + n);
  const int span = last - first, position = n % (2 * span);
  return static_cast<uint8_t>(first + (position <= span ? position : 2 * span - position));
}

// A character placed on the screen: its code, the top-left corner of its cell and its place
// among the characters (line breaks not counted), which selects its rows of the ramp.
struct Placed {
  char code;
  int x, y, index;
};

// The surface that the placed glyphs make, clipped to the screen.
std::vector<uint8_t> Expected(const std::vector<Placed>& glyphs, uint8_t first, uint8_t last) {
  std::vector<uint8_t> surface(ScreenBytes, 0);
  for (const Placed& glyph : glyphs) {
    for (int j = 0; j < 8; ++j) {
      const uint8_t bits = FontRow(static_cast<uint8_t>(glyph.code), j);
      for (int k = 0; k < 8; ++k) {
        const int x = glyph.x + k, y = glyph.y + j;
        if ((bits & (0x80 >> k)) && x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) {
          surface[y * ScreenWidth + x] = RampColour(first, last, 8 * glyph.index + j);
        }
      }
    }
  }
  return surface;
}

std::vector<uint8_t> Surface() { return std::vector<uint8_t>(DisplayMemory, DisplayMemory + ScreenBytes); }

struct TextCase {
  const char* what;
  int16_t x, y;
  std::string text;
  uint8_t first, last;
  std::vector<Placed> glyphs;
};

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases = {
      {"two characters", 10, 20, "AB", 244, 249, {{'A', 10, 20, 0}, {'B', 18, 20, 1}}},
      {"line break", 10, 20, "A" + Break + "B", 244, 249, {{'A', 10, 20, 0}, {'B', 10, 29, 1}}},
      {"two line breaks leave an empty line", 10, 20, "A" + Break + Break + "B", 244, 249,
       {{'A', 10, 20, 0}, {'B', 10, 38, 1}}},
      {"a space advances the ramp", 0, 0, "A B", 244, 249, {{'A', 0, 0, 0}, {'B', 16, 0, 2}}},
      {"left of the screen starts at column 0", -5, 3, "AB" + Break + "C", 244, 250,
       {{'A', 0, 3, 0}, {'B', 8, 3, 1}, {'C', 0, 12, 2}}},
      {"above the screen starts at row 0", 3, -20, "M", 244, 249, {{'M', 3, 0, 0}}},
      {"a character at 316 is cut and the next starts a new line", 316, 0, "WM", 244, 249,
       {{'W', 316, 0, 0}, {'M', 316, 9, 1}}},
      {"a break at 191 ends the drawing", 0, 191, "A" + Break + "B", 244, 249, {{'A', 0, 191, 0}}},
      {"a line at 195 shows five rows", 0, 195, "XY", 244, 249, {{'X', 0, 195, 0}, {'Y', 8, 195, 1}}},
      {"equal colours climb through all values", 0, 0, "HHHH", 253, 253,
       {{'H', 0, 0, 0}, {'H', 8, 0, 1}, {'H', 16, 0, 2}, {'H', 24, 0, 3}}},
      {"reversed colours climb as well", 0, 0, "HH", 250, 10, {{'H', 0, 0, 0}, {'H', 8, 0, 1}}},
      // Past 16 rows 250 + ramp wraps round to 10 within 8 bits, and past 156 rows 200 + ramp to
      // 100, but as whole numbers it never comes back: the ramp climbs on.
      {"reversed colours climb past the wrap", 0, 0, "HHHH", 250, 10,
       {{'H', 0, 0, 0}, {'H', 8, 0, 1}, {'H', 16, 0, 2}, {'H', 24, 0, 3}}},
      {"255 to 0 climbs from its first row", 0, 0, "HH", 255, 0, {{'H', 0, 0, 0}, {'H', 8, 0, 1}}},
      {"the empty text", 0, 0, "", 244, 249, {}},
  };
  // 41 characters from column 0: the 41st starts the second line.
  TextCase wrap{"wrapping at the right edge", 0, 50, std::string(41, 'E'), 244, 249, {}};
  for (int i = 0; i < 40; ++i) wrap.glyphs.push_back({'E', 8 * i, 50, i});
  wrap.glyphs.push_back({'E', 0, 59, 40});
  cases.push_back(wrap);
  // Lines that run below the bottom are drawn in part; the one after them is not drawn.
  TextCase bottom{"the last line is drawn in part", 0, 190, std::string(90, 'O'), 244, 249, {}};
  for (int i = 0; i < 80; ++i) bottom.glyphs.push_back({'O', 8 * (i % 40), 190 + 9 * (i / 40), i});
  cases.push_back(bottom);
  TextCase reversed{"a long reversed ramp", 0, 0, std::string(21, 'H'), 200, 100, {}};
  for (int i = 0; i < 21; ++i) reversed.glyphs.push_back({'H', 8 * i, 0, i});
  cases.push_back(reversed);
  return cases;
}

using Text = GraphicsTest;

TEST_F(Text, DrawTextPlacesAndColoursEveryGlyphRow) {
  for (const TextCase& c : TextCases()) {
    ClearTarget();
    DrawText(c.x, c.y, c.text, c.first, c.last);
    ASSERT_EQ(Surface(), Expected(c.glyphs, c.first, c.last)) << c.what;
  }
}

TEST_F(Text, TheRampRunsOnFromCharacterToCharacter) {
  // 244..249 and back: the first character's rows 244 to 249, 248, 247; the second starts at 246.
  const uint8_t expected[] = {244, 245, 246, 247, 248, 249, 248, 247, 246, 245, 244, 245};
  for (int n = 0; n < 12; ++n) EXPECT_EQ(RampColour(244, 249, n), expected[n]) << n;
  ClearTarget();
  DrawText(0, 0, "BB", 244, 249);  // the top row of 'B' starts in its first column
  EXPECT_EQ(SurfacePixel(DisplayMemory, 0, 0), 244);
  EXPECT_EQ(SurfacePixel(DisplayMemory, 8, 0), 246);
}

TEST_F(Text, TextIsClippedToASmallerWindowAndWrapsAtItsRightEdge) {
  ClipRight = 100;
  ClipBottom = 30;
  ClearTarget();
  DrawText(90, 10, "AAAAAAA", 1, 9);
  // Two characters a line, the second cut at column 100; the third line is cut at row 30 and
  // the fourth would start below it.
  std::vector<Placed> glyphs;
  for (int i = 0; i < 6; ++i) glyphs.push_back({'A', 90 + 8 * (i % 2), 10 + 9 * (i / 2), i});
  std::vector<uint8_t> expected = Expected(glyphs, 1, 9);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (x > 100 || y > 30) expected[y * ScreenWidth + x] = 0;
    }
  }
  EXPECT_EQ(Surface(), expected);
}

// A second line, after a line break or a wrap at the right edge, that starts on any of the last
// rows of a smaller clip window is drawn down to its bottom row; one that would start below it
// is not drawn.
TEST_F(Text, ASecondLineStartingOnAnyOfTheLastRowsIsDrawnInPart) {
  ClipRight = 100;
  ClipBottom = 120;
  for (const bool wrapped : {false, true}) {
    for (int top = ClipBottom - 9; top <= ClipBottom + 1; ++top) {
      ClearTarget();
      const int16_t x = wrapped ? ClipRight - 7 : 10;
      DrawText(x, static_cast<int16_t>(top - 9), wrapped ? "HH" : "H" + Break + "H", 244, 249);
      std::vector<uint8_t> expected = Expected({{'H', x, top - 9, 0}, {'H', x, top, 1}}, 244, 249);
      for (int y = ClipBottom + 1; y < ScreenHeight; ++y)
        for (int column = 0; column < ScreenWidth; ++column) expected[y * ScreenWidth + column] = 0;
      ASSERT_EQ(Surface(), expected) << (wrapped ? "wrapped" : "line break") << ", second line at row " << top;
    }
  }
}

TEST_F(Text, DrawGlyphRowSetsTheBitsFromTheLeft) {
  DrawGlyphRow(10, 4, 0b10000101, 77);
  EXPECT_EQ(SetPixels(DisplayMemory), (PixelList{{10, 4}, {15, 4}, {17, 4}}));
  DrawGlyphRow(316, 5, 0xFF, 77);
  EXPECT_EQ(SetPixels(DisplayMemory).size(), 3u + 4u);
}

TEST_F(Text, TextWidthIsEightPerCharacter) {
  EXPECT_EQ(TextWidth(std::string(40, 'x')), 320);
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("ab" + Break + "c"), 32);
}

TEST_F(Text, CodesAboveTheRomFontDrawNothingButTakeTheirPlace) {
  DrawText(0, 0, "\x80\xFE" "A", 244, 249);
  EXPECT_EQ(Surface(), Expected({{'A', 16, 0, 2}}, 244, 249));
}

}  // namespace
