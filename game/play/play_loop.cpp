/*
 * Runs one life by counting passes: shots, sentries and the marker move when the pass number
 * divides by their period. PlayPass moves first, tests for hits second and reads the arrow flags
 * last, so a new heading takes effect at the marker's next move. EndPlayLoop then settles time and
 * lives from the flags the last pass left.
 */
#include "game/play/play_loop.h"

#include "common/real48.h"
#include "common/stopwatch.h"
#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/state/game_state.h"
#include "game/sound/effects.h"
#include "runtime/console.h"

int32_t ShieldCountdown = 0;
bool PlayerHit = false;
int32_t PassCounter = 0;
uint8_t NextShot = 1;
uint8_t NextSentry = 1;

static constexpr int32_t LastPassNumber = 100000;

static uint8_t NextTurn(uint8_t turn) { return static_cast<uint8_t>(turn % SentryCount + 1); }

void StartPlayLoop() {
  PlayerHit = false;
  PassCounter = 0;
  NextShot = 1;
  NextSentry = 1;
  DerivePeriods();
  StartStopwatch();
}

bool PlayPass() {
  // The one keyboard-status call of the pass.
  if (KeyPressed()) {
    const char key = ReadKey();
    if (key == 'S' || key == 's') SoundOn = SoundOn == 1 ? 0 : 1;
  }
  ++PassCounter;
  if (PassCounter > LastPassNumber) PassCounter = 0;
  if (ShieldCountdown != 0) --ShieldCountdown;

  // One shot moves per period and the four take turns: with a ShotPeriod of 100, sentry 1's shot
  // moves on pass 100 and again on pass 500.
  if (PassCounter % ShotPeriod == 0) {
    MoveShot(NextShot);
    NextShot = NextTurn(NextShot);
  }
  if (PassCounter % SentryPeriod == 0) {
    MoveSentry(NextSentry);
    NextSentry = NextTurn(NextSentry);
  }
  if (PassCounter % PlayerPeriod == 0 && !PlayerHit) {
    MovePlayer(Player);
    StepPlayer(Player);
  }

  // MoveShot tests just the shot it moves; this scan also catches the marker stepping onto a shot.
  // While the two overlap under a shield, each pass sets the countdown back to ShotPeriod + 50, so
  // it cannot run out until they part.
  for (int s = 1; s <= SentryCount; ++s) {
    const SentryRecord& sentry = Sentry[s];
    if (sentry.ShotActive && sentry.ShotCol == Player.Col && sentry.ShotRow == Player.Row) {
      if (ShieldCountdown != 0)
        ShieldCountdown = ShotPeriod + 50;
      else
        PlayerHit = true;
    }
  }

  // With several keys held the last test wins: Up and Left together steer left.
  if (KeyUp) Player.Direction = DirectionUp;
  if (KeyRight) Player.Direction = DirectionRight;
  if (KeyDown) Player.Direction = DirectionDown;
  if (KeyLeft) Player.Direction = DirectionLeft;

  return KeyEscape || CellsToClear == 0 || PlayerHit;
}

// Sprite n centred on the point (x, y), halves rounded down.
static void DrawExplosion(int n, int x, int y) {
  const Sprite& picture = SpriteTable[n];
  DrawSpriteTransparent(x - picture.Width / 2, y - picture.Height / 2, picture);
}

void EndPlayLoop() {
  StopStopwatch();
  LevelTime = Real48Add(LevelTime, ElapsedSeconds());
  const bool escaped = KeyEscape != 0;
  if (escaped) Player.Lives = 0;
  if (PlayerHit) {
    // Escape has already set Lives to 0; a further decrement would wrap the byte to 255.
    if (!escaped && Player.Lives != 0) --Player.Lives;
    const int x = CellX(Player.Col);
    const int y = CellY(Player.Row);
    TargetDisplay();
    DrawExplosion(17, x, y);
    PlayEffect(EffectDeath);
    Delay(50);
    DrawExplosion(16, x, y);
    Delay(100);
    DrawExplosion(15, x - 5, y - 5);
    Delay(450);
    TargetVirtual();
  }
  FadePalette(GamePalette, DarkPalette, FadeWorkPalette);
  while (KeyPressed()) ReadKey();
}

void PlayLife() {
  StartPlayLoop();
  while (!PlayPass()) {
  }
  EndPlayLoop();
}
