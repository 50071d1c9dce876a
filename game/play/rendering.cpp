#include "game/play/rendering.h"

#include <cstring>

#include "game/graphics/graphics.h"
#include "game/images/sgp.h"
#include "game/play/board.h"
#include "game/shell/shell.h"

Sprite SpriteTable[SpriteCount];

static constexpr int FirstSetSprite = 1;
static constexpr int LastSetSprite = 19;

static void ClearSaveBuffer(Sprite& sprite) {
  if (sprite.SaveBuffer != nullptr)
    std::memset(sprite.SaveBuffer, 0, static_cast<size_t>(sprite.Width) * sprite.Height);
}

void LoadSpriteSet() {
  for (int i = FirstSetSprite; i <= LastSetSprite; ++i) {
    LoadGroupSprite("ZanbRel", static_cast<uint16_t>(i), SpriteTable[i], GamePalette);
    ClearSaveBuffer(SpriteTable[i]);
  }
  for (int i = 7; i <= 9; ++i) SpriteTable[i].SaveBuffer = SpriteTable[6].SaveBuffer;
}

void ClearSpriteBackgrounds() {
  for (int i = FirstSetSprite; i <= LastSetSprite; ++i) {
    // The marker sprites share sprite 6's buffer, which is cleared in sprite 6's size.
    if (i > 6 && SpriteTable[i].SaveBuffer == SpriteTable[6].SaveBuffer) continue;
    ClearSaveBuffer(SpriteTable[i]);
  }
}

void FillBoardOpen() { std::memset(Board, CellCleared, sizeof Board); }

void DrawCell(uint8_t column, uint8_t row) {
  const int x = 10 * column;
  const int y = 10 * row + 10;
  const uint8_t value = BoardCell(column, row);
  if (value != CellBlocked)
    DrawSpriteOpaque(x, y, SpriteTable[SpriteFloor]);
  else
    FillBox(x, y, x + 10, y + 10, 0);
  if (value == CellMarked) DrawSpriteTransparent(x, y, SpriteTable[SpriteMarked]);
  if (value == CellBonus) DrawSpriteTransparent(x, y, SpriteTable[SpriteBonus]);
}

void DrawBoard() {
  for (int column = 1; column <= BoardColumns; ++column)
    for (int row = 1; row <= BoardRows; ++row)
      DrawCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}
