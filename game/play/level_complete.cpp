/*
 * Builds the between-levels panel in the virtual screen while the display is dark, then fades it
 * in; each call also changes the game's total, so call it once per cleared level.
 */
#include "game/play/level_complete.h"

#include "common/number_text.h"
#include "common/real48.h"
#include "common/stopwatch.h"
#include "game/graphics/palette.h"
#include "game/graphics/graphics.h"
#include "game/graphics/text.h"
#include "game/keyboard/key_wait.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/state/game_state.h"

static void DrawPanelLine(int y, const std::string& text) { DrawText(90, y, text, 244, 249); }

void ShowLevelComplete(uint16_t level) {
  TargetVirtual();
  ClearTarget();
  FillBoardOpen();
  DrawBoard();
  FillBox(80, 60, 250, 150, 0);
  DrawPanelLine(70, "     Level " + PadLeft(NumberText(level), 4, '0'));
  DrawPanelLine(90, "Level Time :" + TimeText(LevelTime));
  // Added before drawing, so total and average include this level: 30 seconds, then 50, give 80
  // and 80 / 2 = 40.
  TotalTime = Real48Add(TotalTime, LevelTime);
  DrawPanelLine(110, "Total Time :" + TimeText(TotalTime));
  // The level number serves as the count of levels completed and must not be 0.
  DrawPanelLine(130, "Average    :" + TimeText(Real48Divide(TotalTime, Real48FromInteger(level))));
  DrawLives();
  ShowVirtualScreen(true);
  FadePalette(DarkPalette, GamePalette, FadeWorkPalette);
  WaitForKeyPress();
  FadePalette(GamePalette, DarkPalette, FadeWorkPalette);
}
