// Level files, the board's cell count, the bonus cell and the drawing of cells.
#include <cstring>
#include <string>

#include "game/graphics/graphics.h"
#include "game/graphics/sprites.h"
#include "game/play/board.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "play_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A level file whose byte i is i mod 3 (so the values 0, 1 and 2), `size` bytes long.
std::string LevelBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 3);
  return bytes;
}

using PlayLevelFileTest = PlayTest;

TEST_F(PlayLevelFileTest, NamesHaveFourDigitsAndEndAtLastLevel) {
  LastLevel = 200;
  EXPECT_EQ(LevelFileName(1), "Zanb0001.Rel");
  EXPECT_EQ(LevelFileName(7), "Zanb0007.Rel");
  EXPECT_EQ(LevelFileName(123), "Zanb0123.Rel");
  EXPECT_EQ(LevelFileName(200), "Zanb0200.Rel");
  // A number beyond LastLevel gives an empty name, and lowering LastLevel takes effect on the next
  // call.
  EXPECT_EQ(LevelFileName(201), "");
  LastLevel = 3;
  EXPECT_EQ(LevelFileName(3), "Zanb0003.Rel");
  EXPECT_EQ(LevelFileName(4), "");
}

TEST_F(PlayLevelFileTest, CountsConsecutiveFilesFromLevelOne) {
  EnterTempFolder();
  // Level 4 is missing, so counting ends at 3 and never reaches file 5. The second name is in
  // capitals and must be found all the same.
  for (const char* name : {"Zanb0001.Rel", "ZANB0002.REL", "Zanb0003.Rel", "Zanb0005.Rel"})
    WriteFileBytes(folder + "/" + name, LevelBytes(510));
  CountLevels();
  EXPECT_EQ(LastLevel, 3);
}

TEST_F(PlayLevelFileTest, CountsNoLevelsWithoutTheFirstFile) {
  EnterTempFolder();
  WriteFileBytes(folder + "/Zanb0002.Rel", LevelBytes(510));
  CountLevels();
  EXPECT_EQ(LastLevel, 0);
}

TEST_F(PlayLevelFileTest, CountsAtMost254Levels) {
  EnterTempFolder();
  // One file more than the limit, so that the limit ends the count and not a missing file.
  for (int level = 1; level <= 255; ++level) {
    char name[24];
    std::snprintf(name, sizeof name, "Zanb%04d.Rel", level);
    // Empty files are enough, since counting does not depend on what they contain.
    WriteFileBytes(folder + "/" + name, "");
  }
  CountLevels();
  EXPECT_EQ(LastLevel, 254);
}

TEST_F(PlayLevelFileTest, LoadsColumnAfterColumnAndCountsMarkedCells) {
  EnterTempFolder();
  // A board takes 30 x 17 = 510 bytes; whatever follows in a longer file is ignored.
  for (size_t size : {510u, 511u, 600u}) {
    WriteFileBytes(folder + "/Zanb0001.Rel", LevelBytes(size));
    LoadLevel("Zanb0001.Rel");
    EXPECT_EQ(BoardCell(1, 1), 0) << size;
    EXPECT_EQ(BoardCell(1, 17), 16 % 3) << "offset 16 is column 1, row 17";
    EXPECT_EQ(BoardCell(2, 1), 17 % 3) << "offset 17 is column 2, row 1";
    // The offset of a cell is (column - 1) * 17 + (row - 1): 29 * 17 = 493 for the top of the last
    // column, and 493 + 16 = 509 for its bottom.
    EXPECT_EQ(BoardCell(30, 1), 493 % 3);
    EXPECT_EQ(BoardCell(30, 17), 509 % 3);
    EXPECT_EQ(CellsToClear, 170) << "every third of the 510 bytes is a 2";
  }
}

// A level file may hold any byte in a cell: only the marked value 2 is a cell to clear (a
// level whose other values counted could never be completed).
TEST_F(PlayLevelFileTest, OnlyMarkedCellsCountWhateverElseTheFileHolds) {
  EnterTempFolder();
  std::string bytes(510, '\0');
  int marked = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i % 256);
    // The 510 bytes run once through 0 to 255 and then up to 253, so the value 2 turns up twice,
    // at offsets 2 and 258.
    marked += i % 256 == CellMarked;
  }
  WriteFileBytes(folder + "/Zanb0001.Rel", bytes);
  LoadLevel("Zanb0001.Rel");
  EXPECT_EQ(CellsToClear, marked);
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(BoardCell(30, 17), 509 % 256) << "the other values are kept as they are";
}

TEST_F(PlayLevelFileTest, LevelWithoutMarkedCellsHasNothingToClear) {
  EnterTempFolder();
  WriteFileBytes(folder + "/Zanb0001.Rel", std::string(510, '\1'));
  // A leftover count from an earlier level: LoadLevel has to start again from 0 and not add to it.
  CellsToClear = 9;
  LoadLevel("Zanb0001.Rel");
  EXPECT_EQ(CellsToClear, 0);
}

TEST_F(PlayLevelFileTest, ShortFileStopsWithRunTimeError) {
  EnterTempFolder();
  // One byte short of a full board; the read must fail rather than leave the last cell with an old
  // value.
  WriteFileBytes(folder + "/Zanb0001.Rel", LevelBytes(509));
  EXPECT_EXIT(LoadLevel("Zanb0001.Rel"), ::testing::ExitedWithCode(100), "");
}

TEST_F(PlayLevelFileTest, MissingFileStopsWithRunTimeError) {
  EnterTempFolder();
  EXPECT_EXIT(LoadLevel("Zanb0001.Rel"), ::testing::ExitedWithCode(2), "");
}

using PlayBonusCellTest = PlayTest;

// A board whose only open cell is (5, 9) with the given value.
void SingleOpenCell(uint8_t value) {
  // Blocking all the rest leaves PlaceBonusCell a single cell to choose, so the outcome does not
  // depend on chance.
  std::memset(Board, CellBlocked, sizeof Board);
  BoardCell(5, 9) = value;
}

TEST_F(PlayBonusCellTest, CountsAsACellToClearUnlessItReplacesAMarkedOne) {
  const struct {
    uint8_t value;
    int16_t countAfter;  // starting from 1
  } cases[] = {{CellCleared, 2}, {CellMarked, 1}};
  // A cleared cell was not counted yet, so the bonus raises the count from 1 to 2. A marked one is
  // already in the count, which stays at 1.
  for (const auto& c : cases) {
    SingleOpenCell(c.value);
    CellsToClear = 1;
    PlaceBonusCell();
    EXPECT_EQ(BoardCell(5, 9), CellBonus) << int(c.value);
    EXPECT_EQ(CellsToClear, c.countAfter) << int(c.value);
  }
}

TEST_F(PlayBonusCellTest, BoardWithoutOpenCellGetsNone) {
  std::memset(Board, CellBlocked, sizeof Board);
  CellsToClear = 0;
  // With no open cell the call has to return by itself and change neither the board nor the count,
  // instead of searching on.
  PlaceBonusCell();
  for (int c = 1; c <= BoardColumns; ++c)
    for (int r = 1; r <= BoardRows; ++r) ASSERT_EQ(BoardCell(c, r), CellBlocked);
  EXPECT_EQ(CellsToClear, 0);
}

using PlayBoardDrawingTest = PlayTest;

TEST_F(PlayBoardDrawingTest, CellsDrawByTheirValue) {
  // The value 7 has no picture of its own and is expected to look like plain floor.
  struct Case {
    uint8_t value;
    uint8_t corner;  // pixel (0, 0) of the cell
    uint8_t inside;  // pixel (5, 5)
  };
  // The floor tile is opaque (its corner 0 is written), the marks are transparent over it.
  const Case cases[] = {{CellBlocked, 0, 0},
                        {CellCleared, 0, SpriteColour(1)},
                        {CellMarked, 0, SpriteColour(10)},
                        {CellBonus, 0, SpriteColour(18)},
                        {7, 0, SpriteColour(1)}};
  for (const Case& c : cases) {
    // 55 marks pixels nobody has drawn, so both missing pixels and pixels outside the cell can be
    // told apart from drawn ones.
    std::memset(VirtualScreen, 55, 64000);
    BoardCell(30, 17) = c.value;
    DrawCell(30, 17);
    // Cell (30, 17) starts at x = 30 * 10 = 300 and y = (17 + 1) * 10 = 180, and ends at (309,
    // 189).
    EXPECT_EQ(VirtualPixel(300, 180), c.corner) << int(c.value);
    EXPECT_EQ(VirtualPixel(305, 185), c.inside) << int(c.value);
    EXPECT_EQ(VirtualPixel(309, 189), c.inside) << int(c.value);
    EXPECT_EQ(VirtualPixel(310, 190), 55) << "nothing beyond the cell";
    EXPECT_EQ(VirtualPixel(299, 179), 55) << "nothing before the cell";
  }
}

TEST_F(PlayBoardDrawingTest, BoardCoversTenToThreeHundredNineAndTwentyToOneEightyNine) {
  std::memset(VirtualScreen, 55, 64000);
  FillBoardOpen();
  DrawBoard();
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y) {
      // 30 columns of 10 pixels starting at x = 10, and 17 rows of 10 starting at y = 20.
      const bool onBoard = x >= 10 && x <= 309 && y >= 20 && y <= 189;
      // The test sprites have colour 0 in their first pixel, so an opaque floor tile shows a 0 at
      // the top left of each cell, as at (10, 20) and (20, 20).
      const bool corner = (x - 10) % 10 == 0 && (y - 20) % 10 == 0;
      const uint8_t expected = !onBoard ? 55 : corner ? 0 : SpriteColour(1);
      ASSERT_EQ(VirtualPixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(PlayBoardDrawingTest, ClearedBackgroundsRestoreColourZero) {
  // Filled with 77 first, as the fixture's save buffers are zero from the start and the clearing
  // would prove nothing.
  for (int n = 1; n < SpriteCount; ++n) std::memset(SpriteTable[n].SaveBuffer, 77, 100);
  ClearSpriteBackgrounds();
  for (int n = 1; n < SpriteCount; ++n) {
    std::memset(VirtualScreen, 55, 64000);
    RestoreBehind(100, 100, SpriteTable[n]);
    EXPECT_EQ(VirtualPixel(100, 100), 0) << n;
    EXPECT_EQ(VirtualPixel(109, 109), 0) << n;
  }
}

TEST_F(PlayBoardDrawingTest, RestoringWithSpriteSixRemovesAnyMarkerPicture) {
  std::memset(VirtualScreen, 55, 64000);
  // Drawing saves the 55s into the buffer that sprites 6 to 9 share, which is why restoring with
  // sprite 6 can undo what sprite 9 drew.
  DrawSprite(100, 100, SpriteTable[9]);
  EXPECT_EQ(VirtualPixel(105, 105), SpriteColour(9));
  RestoreBehind(100, 100, SpriteTable[6]);
  EXPECT_EQ(VirtualPixel(105, 105), 55);
}

// A sprite-group file of 19 plain pictures, 10 x 10 but for picture `large`, which is
// `side` x `side`; every pixel of picture n holds n.
std::string SpriteGroupBytes(int large = 0, int side = 10) {
  std::string file;
  for (int n = 1; n <= 19; ++n) {
    // Pictures count from 1, so the default of 0 for large leaves them all at side 10.
    const int width = n == large ? side : 10, height = width;
    // The length includes the 23 header bytes and is stored low byte first: 10 x 10 gives 133, and
    // 40 x 40 gives 1623, stored as 0x57, 0x06, 0, 0.
    const uint32_t length = 23 + width * height;
    std::string record(23, '\0');
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>(length >> (8 * i));
    // The identification is stored as its length followed by its letters.
    record[4] = 3;
    record.replace(5, 3, "SQU");
    record[17] = '-';
    record[18] = '-';
    record[19] = static_cast<char>(width);
    record[21] = static_cast<char>(height);
    file += record + std::string(width * height, static_cast<char>(n));
  }
  return file;
}

TEST_F(PlayBoardDrawingTest, SpriteSetComesFromTheSpriteGroupFile) {
  EnterTempFolder();
  WriteFileBytes(folder + "/ZanbRel.SGP", SpriteGroupBytes());
  LoadSpriteSet();
  // Each pixel holds its picture's number, so a reader that lost its place between two records
  // would show the wrong number in the first or last pixel.
  for (int n = 1; n <= 19; ++n) {
    const Sprite& sprite = SpriteTable[n];
    EXPECT_EQ(sprite.Width, 10) << n;
    EXPECT_EQ(sprite.Height, 10) << n;
    EXPECT_EQ(sprite.Pixels[0], n) << n;
    EXPECT_EQ(sprite.Pixels[99], n) << n;
    ASSERT_NE(sprite.SaveBuffer, nullptr);
    // Sprites 7 to 9 have no buffer of their own; the loop after this one checks that they use
    // that of sprite 6.
    if (n < 7 || n > 9) {
      for (int i = 0; i < sprite.Width * sprite.Height; ++i) ASSERT_EQ(sprite.SaveBuffer[i], 0);
    }
  }
  for (int n = 7; n <= 9; ++n) EXPECT_EQ(SpriteTable[n].SaveBuffer, SpriteTable[6].SaveBuffer);
}

// A marker sprite larger than sprite 6 saves its whole background into the shared buffer,
// and the pictures stored beyond sprite 6's size stay whole.
TEST_F(PlayBoardDrawingTest, MarkerSpritesShareABufferOfTheLargestOfThem) {
  EnterTempFolder();
  // Sprite 7 needs 40 x 40 = 1600 bytes of background, where sprite 6 alone would need 100.
  WriteFileBytes(folder + "/ZanbRel.SGP", SpriteGroupBytes(7, 40));
  LoadSpriteSet();
  for (int n = 6; n <= 9; ++n) EXPECT_EQ(SpriteTable[n].SaveBuffer, SpriteTable[7].SaveBuffer) << n;
  for (int i = 0; i < 1600; ++i) ASSERT_EQ(SpriteTable[7].SaveBuffer[i], 0) << i;
  // The background differs from pixel to pixel, so a background put back at the wrong place is
  // noticed.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) VirtualScreen[y * 320 + x] = static_cast<uint8_t>(x + y);
  // The second position has another background, so the buffer must be filled afresh by each
  // drawing.
  for (int x : {100, 200}) {
    DrawSprite(x, 100, SpriteTable[7]);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(VirtualPixel(x + i, 100 + i), 7) << x << " " << i;
      ASSERT_EQ(VirtualPixel(x + 39 - i, 100 + i), 7) << x << " " << i;
    }
    RestoreBehind(x, 100, SpriteTable[7]);
    // Pixel (x + i, 100 + i) held the sum of its coordinates, x + 100 + 2 * i, cut to 8 bits: at x
    // = 200 and i = 39 that is 378 - 256 = 122.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(VirtualPixel(x + i, 100 + i), static_cast<uint8_t>(x + 100 + 2 * i));
  }
  // Saving 1600 bytes into a buffer of 100 would have run over pixels stored behind it.
  for (int n = 6; n <= 19; ++n) EXPECT_EQ(SpriteTable[n].Pixels[0], n) << n;
}

}  // namespace
