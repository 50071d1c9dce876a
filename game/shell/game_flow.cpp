#include "game/shell/game_flow.h"

#include "common/number_text.h"
#include "common/random.h"
#include "common/stopwatch.h"
#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "game/graphics/text.h"
#include "game/play/board.h"
#include "game/play/level_complete.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/scores/final_screens.h"
#include "game/shell/shell.h"
#include "runtime/console.h"

namespace {

constexpr char KeyReturn = 13;
constexpr char KeyEsc = 27;
constexpr uint8_t StartLives = 5;
constexpr int BonusChance = 90;  // in 100, on even levels

// Sets up one life in the VirtualScreen while the screen is black, shows it, fades it in and
// plays it.
void PlayOneLife(uint8_t level) {
  TargetVirtual();
  ClearTarget();
  DrawBoard();
  InitSentries();
  Player.PrevCol = 0;
  Player.PrevRow = 0;
  Player.Col = 17;
  Player.Row = 8;
  Player.Direction = static_cast<Direction>(Random(3) + 1);  // up, right or down
  Player.SpriteBase = 5;
  for (int sentry = 1; sentry <= SentryCount; ++sentry) DrawSentry(sentry);
  ClearSpriteBackgrounds();
  DrawLives();
  DrawText(10, 5, "LeVeL " + PadLeft(NumberText(level), 4, '0'), TextRampFirst, TextRampLast);
  ShowVirtualScreen(true);
  StepPlayer();
  FadePalette(DarkPalette, GamePalette, FadeWorkPalette);
  Delay(200);
  PlayLife();
}

}  // namespace

bool ShowTitle() {
  TargetVirtual();
  ClearTarget();
  FillBoardOpen();
  DrawBoard();
  const Sprite& title = SpriteTable[SpriteTitle];
  DrawSpriteTransparent(static_cast<int16_t>((319 - title.Width) / 2),
                        static_cast<int16_t>((199 - title.Height) / 2), title);
  const std::string presents = "MORVANTH SOFTWARE presents";
  DrawText(static_cast<int16_t>((319 - TextWidth(presents)) / 2), 10, presents, TextRampFirst,
           TextRampLast);
  DrawText(0, 192, "< ESC", TextRampFirst, TextRampLast);
  const std::string enter = "ENTER >";
  DrawText(static_cast<int16_t>(319 - TextWidth(enter)), 192, enter, TextRampFirst, TextRampLast);
  ShowVirtualScreen(true);
  FadePalette(DarkPalette, GamePalette, FadeWorkPalette);
  TargetDisplay();
  char key;
  do key = ReadKey();
  while (key != KeyReturn && key != KeyEsc);
  FadePalette(GamePalette, DarkPalette, FadeWorkPalette);
  return key != KeyEsc;
}

void PlayGame() {
  CellsToClear = 0;
  Player.Lives = StartLives;
  uint8_t level = 1;
  TotalTime = Real48{};
  ShieldCountdown = 0;
  do {
    // With no level file installed at all, level 1 is still asked for by its file's name, so
    // that the run-time error names the missing file.
    LoadLevel(LastLevel == 0 ? "Zanb0001.Rel" : LevelFileName(level));
    const uint16_t draw = Random(100);  // drawn on every level, odd ones included
    if (draw < BonusChance && level % 2 == 0) PlaceBonusCell();
    LevelTime = Real48{};
    do PlayOneLife(level);
    while (Player.Lives != 0 && CellsToClear != 0);
    if (CellsToClear == 0) {
      ShowLevelComplete(level);
      ++level;
    }
  } while (!LevelFileName(level).empty() && Player.Lives != 0);
  if (LevelFileName(level).empty()) ShowAllLevelsDone();
  ShowHighScores(static_cast<uint16_t>(level - 1));
}
