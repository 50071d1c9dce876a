// The marker's step, the cell it leaves, the bonuses and the life icons.
#include <cstring>

#include "common/random.h"
#include "game/graphics/graphics.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/shell/shell.h"
#include "play_fixture.h"

namespace {

using PlayMarkerMoveTest = PlayTest;

// A bounce uses up the whole move: the marker stays in its cell and only its direction turns
// round, 1 with 3 and 2 with 4. From row 1 going up it remains in row 1 and faces down; a blocked
// cell ahead acts just like the edge.
TEST_F(PlayMarkerMoveTest, MovesOneCellOrBouncesAtEdgesAndBlockedCells) {
  struct Case {
    uint16_t col, row;
    uint8_t direction;
    bool blockAhead;  // the cell in the direction of travel is blocked
    uint16_t toCol, toRow;
    uint8_t toDirection;
  };
  const Case cases[] = {
      {10, 5, 1, false, 10, 4, 1},   {10, 5, 2, false, 11, 5, 2},
      {10, 5, 3, false, 10, 6, 3},   {10, 5, 4, false, 9, 5, 4},
      {10, 1, 1, false, 10, 1, 3},   {30, 5, 2, false, 30, 5, 4},
      {10, 17, 3, false, 10, 17, 1}, {1, 5, 4, false, 1, 5, 2},
      {10, 5, 1, true, 10, 5, 3},    {10, 5, 2, true, 10, 5, 4},
      {10, 5, 3, true, 10, 5, 1},    {10, 5, 4, true, 10, 5, 2},
  };
  // Offsets indexed by direction, 1 up, 2 right, 3 down and 4 left; entry 0 is a filler.
  const int aheadCol[] = {0, 0, 1, 0, -1};
  const int aheadRow[] = {0, -1, 0, 1, 0};
  for (const Case& c : cases) {
    // Each case needs a fresh board, or a cell blocked by an earlier case could stop a later one.
    FillBoardOpen();
    if (c.blockAhead) BoardCell(c.col + aheadCol[c.direction], c.row + aheadRow[c.direction]) = 0;
    Player.Col = c.col;
    Player.Row = c.row;
    Player.Direction = c.direction;
    MovePlayer(Player);
    EXPECT_EQ(Player.Col, c.toCol) << c.col << "," << c.row << " dir " << int(c.direction);
    EXPECT_EQ(Player.Row, c.toRow) << c.col << "," << c.row << " dir " << int(c.direction);
    EXPECT_EQ(Player.Direction, c.toDirection) << c.col << "," << c.row;
  }
}

using PlayCellClearingTest = PlayTest;

// PrevCol is 0 until the first drawing, which tells StepPlayer that there is no cell to leave. It
// then only draws and records (17, 8) as the previous place for the next step.
TEST_F(PlayCellClearingTest, FirstDrawingOfALifeClearsNothing) {
  BoardCell(17, 8) = CellMarked;
  CellsToClear = 1;
  StepPlayer(Player);
  EXPECT_EQ(BoardCell(17, 8), CellMarked);
  EXPECT_EQ(CellsToClear, 1);
  EXPECT_EQ(Player.PrevCol, 17);
  EXPECT_EQ(Player.PrevRow, 8);
}

// MovePlayer changes the place, and the following StepPlayer clears the cell recorded by the one
// before. The count therefore drops one step behind the marker, here from 2 to 1 with (18, 8)
// still marked.
TEST_F(PlayCellClearingTest, ClearsTheCellLeftNotTheCellEntered) {
  BoardCell(17, 8) = CellMarked;
  BoardCell(18, 8) = CellMarked;
  CellsToClear = 2;
  StepPlayer(Player);
  MovePlayer(Player);  // right, into (18, 8)
  StepPlayer(Player);
  EXPECT_EQ(BoardCell(17, 8), CellCleared);
  EXPECT_EQ(BoardCell(18, 8), CellMarked);
  EXPECT_EQ(CellsToClear, 1);
  // The left cell is drawn again, as open floor, into the VirtualScreen.
  EXPECT_EQ(VirtualPixel(175, 95), SpriteColour(1));
}

// After the bounce the previous and the current cell are the same, (17, 1), and it is cleared all
// the same. A marked cell at the edge thus counts as left without the marker moving away.
TEST_F(PlayCellClearingTest, ABounceInPlaceClearsTheCellStoodOn) {
  Player.Row = 1;
  Player.Direction = 1;
  BoardCell(17, 1) = CellMarked;
  CellsToClear = 1;
  StepPlayer(Player);
  MovePlayer(Player);
  StepPlayer(Player);
  EXPECT_EQ(Player.Row, 1);
  EXPECT_EQ(Player.Direction, 3);
  EXPECT_EQ(BoardCell(17, 1), CellCleared);
  EXPECT_EQ(CellsToClear, 0);
}

// CellsToClear stands for cells that have to be cleared, and a blocked one is not among them.
// Lowering it here would give 0 and end the level with (20, 8) still marked.
TEST_F(PlayCellClearingTest, BlockedStartCellOpensWithoutChangingTheCount) {
  BoardCell(17, 8) = CellBlocked;
  BoardCell(20, 8) = CellMarked;
  CellsToClear = 1;
  StepPlayer(Player);
  MovePlayer(Player);
  StepPlayer(Player);
  EXPECT_EQ(BoardCell(17, 8), CellCleared);
  EXPECT_EQ(CellsToClear, 1) << "the blocked start cell was never counted";
}

// A value with no meaning of its own is treated like a blocked cell: it becomes open, and the
// count is left alone.
TEST_F(PlayCellClearingTest, UnknownValueOpensWithoutChangingTheCount) {
  BoardCell(17, 8) = 9;
  CellsToClear = 1;
  StepPlayer(Player);
  MovePlayer(Player);
  StepPlayer(Player);
  EXPECT_EQ(BoardCell(17, 8), CellCleared);
  EXPECT_EQ(CellsToClear, 1);
}

using PlayMarkerDrawingTest = PlayTest;

TEST_F(PlayMarkerDrawingTest, StepShowsTheMarkerAtItsNewCellAndRemovesTheOld) {
  FillBoardOpen();
  DrawBoard();
  // The display needs the floor before the first step, because the steps are expected to change
  // only the cells they touch.
  ShowVirtualScreen(true);
  StepPlayer(Player);
  EXPECT_EQ(DisplayPixel(175, 95), SpriteColour(7)) << "travelling right, at (17, 8)";
  MovePlayer(Player);
  StepPlayer(Player);
  EXPECT_EQ(DisplayPixel(185, 95), SpriteColour(7)) << "now at (18, 8)";
  EXPECT_EQ(DisplayPixel(175, 95), SpriteColour(1)) << "floor again at (17, 8)";
  EXPECT_EQ(VirtualPixel(185, 95), SpriteColour(7));
  EXPECT_EQ(VirtualPixel(175, 95), SpriteColour(1));
}

// The shield leaves no saved background of its own: one restore at the marker's place brings back
// the floor saved beneath both.
TEST_F(PlayMarkerDrawingTest, ShieldIsDrawnOverTheMarker) {
  DrawBoard();
  ShieldCountdown = 100;
  StepPlayer(Player);
  EXPECT_EQ(VirtualPixel(175, 95), SpriteColour(19));
  RestoreBehind(170, 90, SpriteTable[6]);
  EXPECT_EQ(VirtualPixel(175, 95), SpriteColour(1)) << "the shield goes with the marker";
}

// The bonus of a given draw, applied through clearing a bonus cell.
class PlayBonusTest : public PlayTest {
 protected:
  void Collect(uint16_t draw) {
    BoardCell(17, 8) = CellBonus;
    CellsToClear = 1;
    StepPlayer(Player);
    MovePlayer(Player);
    // StepPlayer draws Random(3) when it clears the bonus cell, so the seed is set directly before
    // that call. Draw 0 gives a life, 1 the shield and 2 the speed; a bonus cell also counts as
    // one to clear.
    RandSeed = SeedForDraw(3, draw);
    StepPlayer(Player);
  }
};

TEST_F(PlayBonusTest, SpeedHalvesThePlayerPeriodDownToOne) {
  const struct {
    int16_t before, after;
  } cases[] = {{150, 75}, {75, 37}, {3, 1}, {1, 1}};
  for (const auto& c : cases) {
    // Puts the marker back at (17, 8) with previous place 0, so the first step in Collect clears
    // nothing.
    Player = {17, 8, 0, 0, 5, 2, 5};
    // Halving drops the remainder, 75 to 37 and 3 to 1, and 1 stays 1 instead of becoming 0.
    PlayerPeriod = c.before;
    Collect(2);
    EXPECT_EQ(PlayerPeriod, c.after) << c.before;
    EXPECT_EQ(CellsToClear, 0);
  }
}

// The 12 passes still left are replaced, not added, so the result is 30000 and not 30012.
TEST_F(PlayBonusTest, ShieldLastsThirtyThousandPasses) {
  ShieldCountdown = 12;
  Collect(1);
  EXPECT_EQ(ShieldCountdown, 30000);
  EXPECT_EQ(Player.Lives, 5);
}

// Three lives fill the places at x 295 and 280; the fourth adds 265. It must appear on the display
// without another ShowVirtualScreen, and drawing there must leave DrawTarget as it was.
TEST_F(PlayBonusTest, ExtraLifeShowsItsIconAtOnce) {
  Player.Lives = 3;
  DrawLives();
  ShowVirtualScreen(true);
  EXPECT_EQ(DisplayPixel(295 + 5, 10), SpriteColour(6));
  EXPECT_EQ(DisplayPixel(280 + 5, 10), SpriteColour(6));
  EXPECT_EQ(DisplayPixel(265 + 5, 10), 0);
  Collect(0);
  EXPECT_EQ(Player.Lives, 4);
  EXPECT_EQ(DisplayPixel(265 + 5, 10), SpriteColour(6));
  EXPECT_EQ(VirtualPixel(265 + 5, 10), SpriteColour(6));
  EXPECT_EQ(DrawTarget, VirtualScreen);
}

using PlayLivesTest = PlayTest;

TEST_F(PlayLivesTest, OneIconForEveryLifeBeyondTheCurrentOne) {
  for (uint8_t lives : {0, 1, 2, 5}) {
    std::memset(VirtualScreen, 55, 64000);
    Player.Lives = lives;
    DrawLives();
    int icons = 0;
    for (int x = 0; x < 320; ++x)
      if (VirtualPixel(x, 10) == SpriteColour(6)) ++icons;
    // Row 10 crosses the icons where they have no transparent pixel, so each adds 10: five lives
    // give 40. Zero lives must give 0 icons and not a count below zero.
    EXPECT_EQ(icons, 10 * (lives > 1 ? lives - 1 : 0)) << int(lives);
    if (lives == 5) {
      for (int x : {295, 280, 265, 250}) EXPECT_EQ(VirtualPixel(x + 1, 5), SpriteColour(6)) << x;
      // A fifth icon would start at x 235, so this pixel has to keep the background colour.
      EXPECT_EQ(VirtualPixel(236, 5), 55);
    }
  }
}

// Icon n starts at x 310 - 15n, so icon 21 at -5 shows just its last five columns. If it were not
// cut, its left part would land at the end of the row above, which is why row 4 is checked right
// across.
TEST_F(PlayLivesTest, IconsPastTheLeftEdgeAreCut) {
  std::memset(VirtualScreen, 55, 64000);
  Player.Lives = 30;  // icon 21 at x -5, icons 22 and on wholly off screen
  DrawLives();
  EXPECT_EQ(VirtualPixel(10 + 1, 5), SpriteColour(6)) << "icon 20 at x 10";
  for (int x = 0; x <= 4; ++x) EXPECT_EQ(VirtualPixel(x, 5), SpriteColour(6)) << x;
  EXPECT_EQ(VirtualPixel(5, 5), 55);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(VirtualPixel(x, 4), 55) << "row above the icons " << x;
  EXPECT_EQ(VirtualPixel(319, 14), 55) << "nothing wrapped to the end of a row";
}

}  // namespace
