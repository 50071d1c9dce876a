// The sentries' aim, slide and fire, and the flight of their shots.
#include <cstring>

#include "game/graphics/graphics.h"
#include "game/play/play_loop.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "play_fixture.h"

namespace {

using PlaySentryTest = PlayTest;

// Two fields are spoiled first, so the test fails if InitSentries leaves old values standing. The
// sentries stand just outside the board of 30 by 17 cells: rows 0 and 18, columns 0 and 31. Entry
// 0 of the table is a filler, since sentries are numbered from 1.
TEST_F(PlaySentryTest, StartPlacesAndPictures) {
  Sentry[2].ShotActive = true;
  Sentry[3].Step = 1;
  InitSentries();
  const struct {
    uint16_t col, row;
    uint8_t sprite;
  } starts[] = {{0, 0, 0}, {15, 0, 4}, {31, 8, 5}, {15, 18, 2}, {0, 8, 3}};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(Sentry[s].Col, starts[s].col) << s;
    EXPECT_EQ(Sentry[s].Row, starts[s].row) << s;
    EXPECT_EQ(Sentry[s].Edge, s);
    EXPECT_EQ(Sentry[s].SpriteNumber, starts[s].sprite) << s;
    EXPECT_EQ(Sentry[s].Step, 0);
    EXPECT_FALSE(Sentry[s].ShotActive);
    EXPECT_EQ(Sentry[s].PrevCol, 0);
  }
}

// DrawSentry and MoveSentry are expected to update the display themselves. Sliding from column 15
// to 16 must show the new place at x 160 and also put back the background at x 150.
TEST_F(PlaySentryTest, DrawsInItsLaneAndShowsBothPlaces) {
  for (int s = 1; s <= 4; ++s) DrawSentry(s);
  EXPECT_EQ(DisplayPixel(155, 15), SpriteColour(4)) << "top at (150, 10)";
  EXPECT_EQ(DisplayPixel(315, 95), SpriteColour(5)) << "right at (310, 90)";
  EXPECT_EQ(DisplayPixel(155, 195), SpriteColour(2)) << "bottom at (150, 190)";
  EXPECT_EQ(DisplayPixel(5, 95), SpriteColour(3)) << "left at (0, 90)";
  Player.Col = 20;
  MoveSentry(1);
  EXPECT_EQ(Sentry[1].Col, 16);
  EXPECT_EQ(DisplayPixel(165, 15), SpriteColour(4));
  EXPECT_EQ(DisplayPixel(155, 15), 0) << "its old place restored and shown";
}

// A sentry aims first, slides one cell, is held within its edge, and only then looks whether it is
// in line. From 2 with the player at 1 it slides to 1 and fires. From 1 with the player at 1 it
// aims upward, reaches 2 and does not fire. From 30 it is held at 30, so it is still in line and
// fires.
TEST_F(PlaySentryTest, AimsSlidesAndStaysWithinItsEdge) {
  struct Case {
    int sentry;
    uint16_t at;          // the sentry's column (top, bottom) or row (sides)
    uint16_t playerAt;    // the player's column or row
    uint16_t to;
    int16_t step;         // after the slide; 0 when it fired
  };
  const Case cases[] = {
      {1, 15, 20, 16, 1}, {1, 15, 3, 14, -1}, {3, 15, 3, 14, -1},
      {1, 2, 1, 1, 0},     // slides onto the player's column and fires
      {1, 1, 1, 2, 1},     // in line: aims toward the higher numbers
      {1, 30, 30, 30, 0},  // and is kept at column 30
      {2, 8, 3, 7, -1},   {4, 8, 12, 9, 1}, {2, 17, 17, 17, 0}, {4, 1, 1, 2, 1},
  };
  for (const Case& c : cases) {
    InitSentries();
    SentryRecord& sentry = Sentry[c.sentry];
    // Sentries 1 and 3 slide along columns, 2 and 4 along rows; one table serves both by picking
    // the matching coordinate.
    const bool alongColumns = c.sentry == 1 || c.sentry == 3;
    (alongColumns ? sentry.Col : sentry.Row) = c.at;
    // The player far from the other axis, so only the aimed one can line up.
    Player.Col = alongColumns ? c.playerAt : 10;
    Player.Row = alongColumns ? 9 : c.playerAt;
    MoveSentry(c.sentry);
    EXPECT_EQ(alongColumns ? sentry.Col : sentry.Row, c.to)
        << "sentry " << c.sentry << " at " << c.at << ", player at " << c.playerAt;
    EXPECT_EQ(sentry.Step, c.step) << "sentry " << c.sentry << " at " << c.at;
  }
}

// The shot starts on the board cell next to the sentry: sentry 3 slides from column 15 to 14 and
// its shot begins at (14, 17), one row above its own row 18. The previous place equals the start,
// so the first flight step has a valid cell to repair.
TEST_F(PlaySentryTest, FiresWhenInLineFromTheFirstCellInFront) {
  struct Case {
    int sentry;
    uint16_t playerCol, playerRow;
    uint8_t shotCol, shotRow;
  };
  // Each sentry slides onto the player's line in one step from its start.
  const Case cases[] = {{1, 16, 9, 16, 1}, {2, 10, 9, 30, 9}, {3, 14, 5, 14, 17}, {4, 10, 7, 1, 7}};
  for (const Case& c : cases) {
    InitSentries();
    Player.Col = c.playerCol;
    Player.Row = c.playerRow;
    MoveSentry(c.sentry);
    const SentryRecord& sentry = Sentry[c.sentry];
    EXPECT_TRUE(sentry.ShotActive) << c.sentry;
    EXPECT_EQ(sentry.Step, 0);
    EXPECT_EQ(sentry.ShotCol, c.shotCol) << c.sentry;
    EXPECT_EQ(sentry.ShotRow, c.shotRow) << c.sentry;
    EXPECT_EQ(sentry.ShotPrevCol, c.shotCol);
    EXPECT_EQ(sentry.ShotPrevRow, c.shotRow);
  }
}

// The sentry goes 15, 16 and fires, then 17, then back to 16. It is in line again, but Step stays
// -1 and the shot keeps row 5 instead of starting over in row 1.
TEST_F(PlaySentryTest, DoesNotFireWhileItsShotIsInFlight) {
  Player.Col = 16;
  Player.Row = 9;
  MoveSentry(1);
  ASSERT_TRUE(Sentry[1].ShotActive);
  Sentry[1].ShotRow = 5;
  MoveSentry(1);  // aims at the higher numbers, column 17
  MoveSentry(1);  // back to 16, in line again
  EXPECT_EQ(Sentry[1].Col, 16);
  EXPECT_EQ(Sentry[1].Step, -1);
  EXPECT_EQ(Sentry[1].ShotRow, 5);
}

TEST_F(PlaySentryTest, AllFourShotsFlyAtOnce) {
  Player.Col = 15;
  Player.Row = 8;
  // Puts sentries 1 and 3 one column short of the player and leaves the side sentries' columns
  // alone, so one slide brings each into line.
  for (int s = 1; s <= 4; ++s) Sentry[s].Col = Sentry[s].Edge % 2 ? 14 : Sentry[s].Col;
  for (int s = 1; s <= 4; ++s) {
    if (s % 2 == 0) Sentry[s].Row = 7;
    MoveSentry(s);
  }
  for (int s = 1; s <= 4; ++s) {
    EXPECT_TRUE(Sentry[s].ShotActive) << s;
    MoveShot(s);
  }
  // Each shot has gone one cell from its start: rows 1 to 2 and 17 to 16, columns 30 to 29 and 1
  // to 2.
  EXPECT_EQ(Sentry[1].ShotRow, 2);
  EXPECT_EQ(Sentry[2].ShotCol, 29);
  EXPECT_EQ(Sentry[3].ShotRow, 16);
  EXPECT_EQ(Sentry[4].ShotCol, 2);
  for (int s = 1; s <= 4; ++s) EXPECT_TRUE(Sentry[s].ShotActive) << s;
}

using PlayShotTest = PlayTest;

// Firing only places the shot; MoveShot steps it on before drawing, so its start cell is not drawn
// over. The shot goes to the display alone, and VirtualScreen keeps the board without it. The
// marked start cell shows that the repair uses the cell's own picture and not plain floor.
TEST_F(PlayShotTest, FirstShowsOneCellOnAndRepairsTheCellBehind) {
  FillBoardOpen();
  BoardCell(15, 1) = CellMarked;
  DrawBoard();
  ShowVirtualScreen(true);
  Player.Col = 15;
  Player.Row = 9;
  Sentry[1].Col = 14;
  MoveSentry(1);
  ASSERT_TRUE(Sentry[1].ShotActive);
  EXPECT_EQ(DisplayPixel(155, 25), SpriteColour(10)) << "not drawn on its start cell";
  MoveShot(1);
  EXPECT_EQ(DisplayPixel(155, 35), SpriteColour(13)) << "first shown in row 2";
  EXPECT_EQ(VirtualPixel(155, 35), SpriteColour(1)) << "never in the VirtualScreen";
  EXPECT_EQ(DisplayPixel(155, 25), SpriteColour(10)) << "row 1 drawn again";
  MoveShot(1);
  EXPECT_EQ(DisplayPixel(155, 35), SpriteColour(1)) << "row 2 repaired";
  EXPECT_EQ(DisplayPixel(155, 45), SpriteColour(13));
  EXPECT_EQ(DrawTarget, VirtualScreen);
}

// Row 18 is outside the board, so the shot ends there, but the cell it came from still has to be
// repaired. The filled display tells pixels drawn by this call from older ones.
TEST_F(PlayShotTest, LeavesTheBoardAfterItsLastRow) {
  Sentry[1].Col = 4;
  PutShot(1, 4, 17);
  std::memset(DisplayMemory, 55, 64000);
  MoveShot(1);
  EXPECT_FALSE(Sentry[1].ShotActive);
  EXPECT_EQ(DisplayPixel(45, 185), SpriteColour(1)) << "row 17 drawn again";
  EXPECT_EQ(DisplayPixel(45, 195), 55) << "nothing drawn in row 18";
  MoveShot(1);
  EXPECT_EQ(Sentry[1].ShotRow, 18) << "a shot out of flight stays put";
}

// A blocked cell turns the marker back but does not stop a shot, which is drawn there as over any
// other cell.
TEST_F(PlayShotTest, FliesOverBlockedCells) {
  BoardCell(10, 5) = CellBlocked;
  PutShot(4, 9, 5);
  MoveShot(4);
  EXPECT_TRUE(Sentry[4].ShotActive);
  EXPECT_EQ(Sentry[4].ShotCol, 10);
  EXPECT_EQ(DisplayPixel(105, 65), SpriteColour(12));
}

// The shot moves left from column 18 to the marker's 17. The hit is decided before drawing, so the
// display keeps its fill colour there.
TEST_F(PlayShotTest, HitsTheUnshieldedMarkerAndEnds) {
  PutShot(2, 18, 8);
  std::memset(DisplayMemory, 55, 64000);
  MoveShot(2);
  EXPECT_TRUE(PlayerHit);
  EXPECT_FALSE(Sentry[2].ShotActive);
  EXPECT_EQ(DisplayPixel(175, 95), 55) << "not drawn on the marker";
}

// With a shield the same contact only sets the countdown to 80, and the shot is drawn over the
// marker. When it flies on to column 16, the repair draws the board's floor in column 17, so the
// marker is covered on the display.
TEST_F(PlayShotTest, ShieldIsRefreshedAndTheShotFliesOn) {
  ShieldCountdown = 30000;
  PutShot(2, 18, 8);
  MoveShot(2);
  EXPECT_FALSE(PlayerHit);
  EXPECT_EQ(ShieldCountdown, ShotPeriod + 50);
  EXPECT_TRUE(Sentry[2].ShotActive);
  EXPECT_EQ(DisplayPixel(175, 95), SpriteColour(14));
  MoveShot(2);
  EXPECT_EQ(Sentry[2].ShotCol, 16);
  EXPECT_EQ(DisplayPixel(175, 95), SpriteColour(1)) << "the marker's cell drawn over";
}

}  // namespace
