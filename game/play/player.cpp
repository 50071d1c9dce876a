/*
 * Moves the marker in two stages: MovePlayer changes just the record's cell and heading, then
 * StepPlayer clears the previous cell, draws the move and makes the new cell the previous one.
 * Clearing a cell can trigger ApplyBonus, which changes the lives, the shield or the period that
 * the play loop reads. PlaceBonusCell and ClearCellLeft adjust CellsToClear along with the board,
 * because the life ends when that count reaches 0.
 */
#include "game/play/player.h"

#include "common/random.h"
#include "game/graphics/graphics.h"
#include "game/play/play_loop.h"
#include "game/play/rendering.h"
#include "game/state/game_state.h"
#include "game/sound/effects.h"

static constexpr int32_t ShieldPasses = 30000;

// The step of each direction (1 up, 2 right, 3 down, 4 left) in columns and rows.
static constexpr int StepColumns[5] = {0, 0, 1, 0, -1};
static constexpr int StepRows[5] = {0, -1, 0, 1, 0};

// Up and down swap, right and left swap.
static Direction Reversed(Direction direction) { return static_cast<Direction>((direction + 1) % 4 + 1); }

void MovePlayer(PlayerRecord& player) {
  const Direction direction = player.Direction;
  if (direction < DirectionUp || direction > DirectionLeft) return;
  const uint16_t col = player.Col;
  const uint16_t row = player.Row;
  const int toCol = col + StepColumns[direction];
  const int toRow = row + StepRows[direction];
  if (toCol < 1 || toCol > BoardColumns || toRow < 1 || toRow > BoardRows) {
    // Reversed turns 1 (up) into (1 + 1) % 4 + 1 = 3 (down), and 4 (left) into 2 (right).
    player.Direction = Reversed(direction);  // stays at the edge and turns back
  } else {
    player.Col = static_cast<uint16_t>(toCol);
    player.Row = static_cast<uint16_t>(toRow);
  }
  if (BoardCell(player.Col, player.Row) == CellBlocked) {
    player.Col = col;
    player.Row = row;
    player.Direction = Reversed(player.Direction);
  }
}

// The marker's box at (x, y): the size of sprite SpriteBase + 1, whose buffer the four share.
static void CopyMarkerBox(const Sprite& marker, int x, int y) {
  CopyBoxToDisplay(x, y, x + marker.Width, y + marker.Height);
}

static void DrawMarker(const PlayerRecord& player, int x, int y) {
  DrawSprite(x, y, SpriteTable[player.SpriteBase + player.Direction]);
  if (ShieldCountdown > 0) DrawSpriteTransparent(x, y, SpriteTable[SpriteShield]);
}

// The cell the marker leaves becomes open floor; only marked and bonus cells were counted.
static void ClearCellLeft(int column, int row) {
  uint8_t& cell = BoardCell(column, row);
  if (cell == CellCleared) return;
  const uint8_t value = cell;
  if (value == CellMarked) PlayEffectIfIdle(EffectClear);
  if (value == CellBonus) ApplyBonus();
  cell = CellCleared;
  DrawCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
  if (value == CellMarked || value == CellBonus) --CellsToClear;
}

void StepPlayer(PlayerRecord& player) {
  const Sprite& marker = SpriteTable[player.SpriteBase + 1];
  // Offsets of the half-way frame; 10 and 20 give the cell's own corner. Moving right into column
  // 4 draws at x = 10 * 3 + 5 = 35, between 30 and 40. After a bounce the heading is already
  // reversed, so the half frame leans towards the obstacle: turned right in column 1, the marker
  // is drawn at 5, then at 10.
  int dx = 10, dy = 20;
  switch (player.Direction) {
    case DirectionUp: dy = 25; break;
    case DirectionRight: dx = 5; break;
    case DirectionDown: dy = 15; break;
    case DirectionLeft: dx = 15; break;
  }
  const int halfX = CellPixels * (player.Col - 1) + dx;
  const int halfY = CellPixels * (player.Row - 1) + dy;
  const int prevX = CellX(player.PrevCol);
  const int prevY = CellY(player.PrevRow);
  const int newX = CellX(player.Col);
  const int newY = CellY(player.Row);

  // The old background goes back before the cell is redrawn as cleared; in the other order the
  // restore would bring the mark back.
  RestoreBehind(prevX, prevY, marker);
  // PrevCol is 0 before the first drawing and would index outside Board. On a later bounce it
  // equals Col, so the cell the marker still stands on is cleared.
  if (player.PrevCol != 0 && player.PrevRow != 0) ClearCellLeft(player.PrevCol, player.PrevRow);
  DrawMarker(player, halfX, halfY);
  CopyMarkerBox(marker, prevX, prevY);
  CopyMarkerBox(marker, halfX, halfY);
  RestoreBehind(halfX, halfY, marker);
  DrawMarker(player, newX, newY);
  CopyMarkerBox(marker, halfX, halfY);
  CopyMarkerBox(marker, newX, newY);
  player.PrevCol = player.Col;
  player.PrevRow = player.Row;
}

// Life icon n (n = 1 for the first life beyond the current one) at (310 - 15n, 5). An icon
// that reaches past the left edge of the screen is cut there.
static void DrawLifeIcon(int n) {
  const Sprite& icon = SpriteTable[SpriteLifeIcon];
  const int x = 310 - 15 * n;
  const int y = 5;
  if (x >= 0) {
    DrawSpriteOpaque(x, y, icon);
    return;
  }
  // Icon 21 starts at 310 - 315 = -5, so its first 5 pixel columns are skipped.
  const int skipped = -x;
  if (skipped >= icon.Width) return;
  for (int r = 0; r < icon.Height; ++r)
    for (int c = skipped; c < icon.Width; ++c)
      DrawTarget[(y + r) * RowBytes + (x + c)] = icon.Pixels[r * icon.Width + c];
}

void ApplyBonus() {
  switch (Random(3)) {
    case 0:
      ++Player.Lives;
      // The display shows the icon at once and the virtual screen keeps it for later copies. The
      // virtual target is set last because StepPlayer goes on drawing there.
      TargetDisplay();
      DrawLifeIcon(Player.Lives - 1);
      TargetVirtual();
      DrawLifeIcon(Player.Lives - 1);
      PlayEffect(EffectLife);
      break;
    case 1:
      ShieldCountdown = ShieldPasses;
      PlayEffect(EffectShield);
      break;
    case 2:
      PlayerPeriod = static_cast<int16_t>(PlayerPeriod / 2);
      // PlayPass takes the pass number modulo this period, so it must not reach 0.
      if (PlayerPeriod < 1) PlayerPeriod = 1;
      PlayEffect(EffectSpeed);
      break;
  }
}

void DrawLives() {
  for (int n = Player.Lives - 1; n >= 1; --n) DrawLifeIcon(n);
}

void PlaceBonusCell() {
  // Without this search the random retry below would never end on a fully blocked board.
  bool open = false;
  for (int column = 1; column <= BoardColumns && !open; ++column)
    for (int row = 1; row <= BoardRows && !open; ++row)
      open = BoardCell(column, row) != CellBlocked;
  if (!open) return;
  int column, row;
  do {
    column = Random(BoardColumns) + 1;
    row = Random(BoardRows) + 1;
  } while (BoardCell(column, row) == CellBlocked);
  // LoadLevel counted marked cells only: a count of 40 stays 40 when the bonus replaces a marked
  // cell and becomes 41 on plain floor.
  if (BoardCell(column, row) != CellMarked) ++CellsToClear;
  BoardCell(column, row) = CellBonus;
}
