/*
 * Runs the closing screens of a game, each drawn over an open board while the palette is dark,
 * faded in, held for a key and faded out. A result that enters the high scores goes through name
 * entry, ranking and saving before that wait. Both screens overwrite Board, so the last level's
 * cells are lost.
 */
#include "game/scores/final_screens.h"

#include "common/number_text.h"
#include "common/stopwatch.h"
#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "game/graphics/text.h"
#include "game/keyboard/key_wait.h"
#include "game/play/board.h"
#include "game/play/rendering.h"
#include "game/scores/high_scores.h"
#include "game/state/game_state.h"
#include "runtime/console.h"

namespace {

constexpr char KeyBackspace = 8;
constexpr char KeyReturn = 13;

bool IsNameKey(char c) { return c != 0 && NameKeys.find(c) != std::string_view::npos; }
static_assert(NameKeys.size() == 65);

void DrawNameField(int16_t x, int16_t y, uint8_t maxLength, const std::string& name) {
  // Wiped at 8 pixels a character, so a shortened name is not drawn over the longer one; 10
  // characters at x = 130 clear to x = 210.
  FillBox(x, y, static_cast<int16_t>(x + 8 * maxLength), static_cast<int16_t>(y + 8), 0);
  DrawText(x, y, PadRight(name, maxLength, '_'), TextRampFirst, TextRampLast);
}

// An empty board as the backdrop of the end screens.
void DrawOpenBoard() {
  FillBoardOpen();
  DrawBoard();
}

}  // namespace

std::string EnterName(int16_t x, int16_t y, uint8_t maxLength) {
  std::string name;
  // Keys that came before the field opened (a held arrow key's repeats as the last life
  // ended) are not the name.
  DiscardTypedKeys();
  for (;;) {
    DrawNameField(x, y, maxLength, name);
    char key;
    do key = ReadKey();
    while (!IsNameKey(key));
    if (key == KeyBackspace) {
      if (!name.empty()) name.pop_back();
    } else if (key != KeyReturn) {
      name.push_back(key);
    }
    // Filling the field ends the entry without Enter, so with maxLength 10 the tenth character can
    // no longer be removed.
    if (key == KeyReturn || name.size() >= maxLength) break;
  }
  DrawNameField(x, y, maxLength, name);
  return name;
}

void ShowHighScores(uint16_t levels) {
  ReadHighScores();
  TargetVirtual();
  ClearTarget();
  DrawOpenBoard();
  DrawHighScoreTable();
  FadePalette(DarkPalette, GamePalette, FadeWorkPalette);
  if (HighScoreEnters(levels, TotalTime)) {
    TargetDisplay();
    DrawText(90, 165, "Name:", TextRampFirst, TextRampLast);
    const std::string name = EnterName(130, 165, HighScoreNameLength);
    // The name was typed straight onto the display; redrawing the table from the virtual screen
    // replaces the prompt and field.
    TargetVirtual();
    HighScoreRecord& result = HighScoreTable[HighScorePlaces];
    SetHighScoreName(result, name);
    result.Levels = levels;
    result.Time = TotalTime;
    // Copied before sorting, because result refers to the slot of place 11, which may hold another
    // record afterwards.
    const HighScoreRecord entered = result;
    SortHighScores();
    DrawHighScoreTable();
    if (SaveHighScore(entered)) DrawHighScoreTable();
  }
  WaitForKeyPress();
  FadePalette(GamePalette, DarkPalette, FadeWorkPalette);
}

void ShowAllLevelsDone() {
  // Selects no target itself: the virtual screen must already be the target, as ShowLevelComplete
  // sets it.
  ClearTarget();
  DrawOpenBoard();
  FillBox(20, 40, 300, 180, 0);
  const Sprite& title = SpriteTable[SpriteTitle];
  // Centred across the screen: a title 200 pixels wide starts at (319 - 200) / 2 = 59.
  DrawSpriteTransparent(static_cast<int16_t>((319 - title.Width) / 2), 1, title);
  DrawText(40, 60, " Oh WOW... you have completed", TextRampFirst, TextRampLast);
  DrawText(40, 90, "       ALL the Levels  !!   ", TextRampFirst, TextRampLast);
  DrawText(40, 110, "  That is most impressive  ", TextRampFirst, TextRampLast);
  DrawText(40, 140, "        Well Done !!!!", TextRampFirst, TextRampLast);
  ShowVirtualScreen(true);
  FadePalette(DarkPalette, GamePalette, FadeWorkPalette);
  WaitForKeyPress();
  FadePalette(GamePalette, DarkPalette, FadeWorkPalette);
}
