// The passes of the play loop: pacing, the pass counter's wrap, keys, shield and hits, and the
// end of a life.
#include <cstring>

#include "common/real48.h"
#include "common/stopwatch.h"
#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/keyboard/keyboard.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "machine/bios/bios.h"
#include "machine/hardware/ports.h"
#include "play_fixture.h"

namespace {

// Drives the play loop pass by pass, mostly through StartPlayLoop, PlayPass or RunPasses, and
// EndPlayLoop, with PlayLife for the whole sequence. PassCounter decides what moves in a pass, so
// tests either run up to the wanted pass or set the counter just before it. The setup leaves one
// marked cell far away, because a board with nothing to clear would end the life at once; the
// board and CellsToClear have to agree.
class PlayLoopTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // Something left to clear far from the marker, so the loop runs on.
    BoardCell(1, 17) = CellMarked;
    CellsToClear = 1;
  }
};

// The calls add up to passes 29, 30, 99, 100, 149 and 150. A shot has its turn every 30 passes, a
// sentry every 100 and the marker every 150, and each shot or sentry turn serves just one of the
// four.
TEST_F(PlayLoopTest, FirstShotSentryAndMarkerMovesAtTheirPeriods) {
  StepPlayer(Player);
  StartPlayLoop();
  EXPECT_EQ(RunPasses(29), 29);
  EXPECT_EQ(NextShot, 1);
  RunPasses(1);
  EXPECT_EQ(NextShot, 2) << "pass 30";
  RunPasses(69);
  EXPECT_EQ(NextSentry, 1);
  EXPECT_EQ(Sentry[1].PrevCol, 0) << "not yet drawn";
  RunPasses(1);
  EXPECT_EQ(NextSentry, 2) << "pass 100";
  EXPECT_EQ(Sentry[1].PrevCol, 16) << "slid toward column 17 and drawn";
  RunPasses(49);
  EXPECT_EQ(Player.Col, 17);
  RunPasses(1);
  EXPECT_EQ(Player.Col, 18) << "pass 150";
  EXPECT_EQ(NextShot, 2) << "five shot turns by pass 150: 1, 2, 3, 4, 1";
  EXPECT_EQ(PassCounter, 150);
}

// Zero is a multiple of every period, so a shot, a sentry and the marker all have their turn in
// this one pass. NextSentry goes from 4 back to 1.
TEST_F(PlayLoopTest, ThePassAfter100000IsPassZeroAndMovesEverything) {
  StartPlayLoop();
  PassCounter = 100000;
  NextShot = 3;
  NextSentry = 4;
  RunPasses(1);
  EXPECT_EQ(PassCounter, 0);
  EXPECT_EQ(NextShot, 4);
  EXPECT_EQ(NextSentry, 1);
  EXPECT_EQ(Player.Col, 18);
}

TEST_F(PlayLoopTest, ArrowKeysSteerLeftOverDownOverRightOverUp) {
  struct Case {
    uint8_t up, right, down, left;
    uint8_t direction;
  };
  const Case cases[] = {{0, 0, 0, 0, 2}, {1, 0, 0, 0, 1}, {0, 0, 1, 0, 3}, {1, 0, 0, 1, 4},
                        {1, 1, 0, 0, 2}, {0, 1, 1, 0, 3}, {1, 1, 1, 1, 4}};
  StartPlayLoop();
  for (const Case& c : cases) {
    // Reset for each case, so a direction left by the case before cannot pass for an answer. With
    // all four keys down, left wins and gives 4.
    Player.Direction = 2;
    KeyUp = c.up;
    KeyRight = c.right;
    KeyDown = c.down;
    KeyLeft = c.left;
    RunPasses(1);
    EXPECT_EQ(Player.Direction, c.direction)
        << int(c.up) << int(c.right) << int(c.down) << int(c.left);
  }
}

// Each pass takes one character from the buffer: s switches off, S switches on again, and x is
// used up without effect.
TEST_F(PlayLoopTest, TypedSTogglesTheSoundOncePerPass) {
  SoundOn = 1;
  TypeKey('s');
  TypeKey('S');
  TypeKey('x');
  StartPlayLoop();
  RunPasses(1);
  EXPECT_EQ(SoundOn, 0);
  RunPasses(1);
  EXPECT_EQ(SoundOn, 1);
  RunPasses(1);
  EXPECT_EQ(SoundOn, 1);
  EXPECT_TRUE(KeyboardBufferEmpty());
}

// Two passes take 3 down to 1; of the next two, the first reaches 0 and the second must leave it
// there.
TEST_F(PlayLoopTest, ShieldCountsDownEveryPass) {
  ShieldCountdown = 3;
  StartPlayLoop();
  RunPasses(2);
  EXPECT_EQ(ShieldCountdown, 1);
  RunPasses(2);
  EXPECT_EQ(ShieldCountdown, 0);
}

TEST_F(PlayLoopTest, ShieldAbsorbsAShotOnTheMarkerAndIsRefreshedEachPass) {
  ShieldCountdown = 30000;
  PutShot(3, 17, 8);
  StartPlayLoop();
  EXPECT_FALSE(PlayPass());
  // The contact sets the countdown instead of adding to it: 30000 drops to 30 + 50 = 80. While the
  // shot stays on the marker the next pass gives 80 again, not 79.
  EXPECT_EQ(ShieldCountdown, ShotPeriod + 50);
  EXPECT_EQ(ShieldCountdown, 80);
  EXPECT_FALSE(PlayPass());
  EXPECT_EQ(ShieldCountdown, 80);
  EXPECT_TRUE(Sentry[3].ShotActive);
  EXPECT_FALSE(PlayerHit);
}

// Pass 1 is no shot turn, so the hit is found by comparing places, not by moving the shot.
TEST_F(PlayLoopTest, AShotLyingOnTheUnshieldedMarkerEndsTheLife) {
  PutShot(1, 17, 8);
  StartPlayLoop();
  EXPECT_TRUE(PlayPass());
  EXPECT_TRUE(PlayerHit);
  EXPECT_TRUE(Sentry[1].ShotActive) << "the shot stays in flight";
}

// Shots move before the marker within a pass: the shot goes from row 7 to row 8, hits, and the
// pass ends before the marker's turn.
TEST_F(PlayLoopTest, AHitDuringTheShotMoveStopsTheMarkersStep) {
  StepPlayer(Player);
  PutShot(1, 17, 7);
  StartPlayLoop();
  PassCounter = 149;  // pass 150 is due for a shot and for the marker
  EXPECT_TRUE(PlayPass());
  EXPECT_TRUE(PlayerHit);
  EXPECT_FALSE(Sentry[1].ShotActive);
  EXPECT_EQ(Player.Col, 17) << "the marker did not step";
  EXPECT_EQ(NextShot, 2);
}

TEST_F(PlayLoopTest, EndsWhenTheLastCellIsLeftNotWhenItIsEntered) {
  // Also wipes the far cell marked by the setup, so the count of 1 stands for (18, 8) alone.
  FillBoardOpen();
  BoardCell(18, 8) = CellMarked;
  CellsToClear = 1;
  StepPlayer(Player);
  StartPlayLoop();
  EXPECT_EQ(RunPasses(150), 150) << "entered at pass 150";
  EXPECT_EQ(Player.Col, 18);
  EXPECT_EQ(RunPasses(200), 150) << "left at pass 300";
  EXPECT_EQ(CellsToClear, 0);
}

TEST_F(PlayLoopTest, EscapeEndsTheLifeAndTheGame) {
  StartPlayLoop();
  KeyEscape = 1;
  EXPECT_TRUE(PlayPass());
  EndPlayLoop();
  EXPECT_EQ(Player.Lives, 0);
  EXPECT_FALSE(PlayerHit);
}

TEST_F(PlayLoopTest, HitAndEscapeInOnePassShowTheDeathAndLeaveNoLives) {
  PutShot(1, 17, 8);
  StartPlayLoop();
  KeyEscape = 1;
  EXPECT_TRUE(PlayPass());
  // Fills the display with a colour of its own, so the pictures found below must have been drawn
  // by EndPlayLoop.
  std::memset(DisplayMemory, 55, 64000);
  EndPlayLoop();
  EXPECT_EQ(Player.Lives, 0);
  // The last explosion picture is centred 5 pixels up and left of the cell's corner (170, 90).
  EXPECT_EQ(DisplayPixel(160 + 1, 80), SpriteColour(15));
  EXPECT_EQ(DisplayPixel(169, 89), SpriteColour(15));
  EXPECT_EQ(DisplayPixel(174, 94), SpriteColour(16)) << "the second picture, centred on the corner";
}

TEST_F(PlayLoopTest, HitCostsOneLife) {
  PutShot(2, 17, 8);
  PlayLife();
  EXPECT_EQ(Player.Lives, 4);
  EXPECT_EQ(DrawTarget, VirtualScreen);
}

// In pass 150 the marker leaves (17, 8), which clears the last cell, and lands on the resting
// shot. Both results stay set, so a caller can see the cleared level despite the hit.
TEST_F(PlayLoopTest, LastCellAndHitInTheSamePassCompleteTheLevel) {
  FillBoardOpen();
  BoardCell(17, 8) = CellMarked;
  CellsToClear = 1;
  StepPlayer(Player);
  PutShot(1, 18, 8);  // lies on (18, 8), the cell the marker steps into
  StartPlayLoop();
  PassCounter = 149;
  NextShot = 2;  // the shot does not move in this pass
  EXPECT_TRUE(PlayPass());
  EXPECT_EQ(CellsToClear, 0);
  EXPECT_TRUE(PlayerHit);
}

TEST_F(PlayLoopTest, NothingToClearEndsTheLifeAfterOnePass) {
  FillBoardOpen();
  CellsToClear = 0;
  LevelTime = Real48FromInteger(2);
  TypeKey('a');
  TypeKey('b');
  // Starts from lit colours, so the dark registers at the end prove that the life faded out.
  SetPalette(GamePalette);
  PlayLife();
  // The loop tests for the end after a pass, so even an empty board gets one.
  EXPECT_EQ(PassCounter, 1);
  EXPECT_EQ(Player.Lives, 5);
  EXPECT_TRUE(KeyboardBufferEmpty()) << "one key taken by the pass, the other emptied";
  EXPECT_DOUBLE_EQ(Real48ToDouble(LevelTime), 2.0) << "a life within one tick adds 0.0 s";
  Palette registers;
  GetPalette(registers);
  EXPECT_EQ(std::memcmp(registers.bytes, DarkPalette.bytes, PaletteBytes), 0);
}

// A period shortened by a speed bonus goes back to 150 when the next life's loop starts.
TEST_F(PlayLoopTest, SpeedBonusEndsWithTheLife) {
  PlayerPeriod = 1;
  StartPlayLoop();
  EXPECT_EQ(PlayerPeriod, 150);
}

}  // namespace
