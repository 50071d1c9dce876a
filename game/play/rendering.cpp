#include "game/play/rendering.h"

#include <cstring>

#include "game/graphics/graphics.h"
#include "game/images/sgp.h"
#include "game/play/board.h"
#include "game/state/game_state.h"

Sprite SpriteTable[SpriteCount];

static constexpr int FirstSetSprite = 1;
static constexpr int LastSetSprite = 19;
static constexpr int FirstMarkerSprite = 6;
static constexpr int LastMarkerSprite = 9;

static void ClearSaveBuffer(Sprite& sprite) {
  if (sprite.SaveBuffer != nullptr)
    std::memset(sprite.SaveBuffer, 0, static_cast<size_t>(sprite.Width) * sprite.Height);
}

// Sprites 6 to 9 draw the marker and keep the background behind it in one buffer.
static void ShareMarkerSaveBuffer() {
  // The buffer of the largest marker sprite holds the background of any of them (each was
  // allocated, under the heap check, at its own sprite's size).
  int largest = FirstMarkerSprite;
  for (int i = FirstMarkerSprite + 1; i <= LastMarkerSprite; ++i) {
    if (SpriteTable[i].Width * SpriteTable[i].Height > SpriteTable[largest].Width * SpriteTable[largest].Height) {
      largest = i;
    }
  }
  for (int i = FirstMarkerSprite; i <= LastMarkerSprite; ++i) SpriteTable[i].SaveBuffer = SpriteTable[largest].SaveBuffer;
}

void LoadSpriteSet() {
  for (int i = FirstSetSprite; i <= LastSetSprite; ++i) {
    LoadGroupSprite("ZanbRel", static_cast<uint16_t>(i), SpriteTable[i], GamePalette);
    ClearSaveBuffer(SpriteTable[i]);
  }
  ShareMarkerSaveBuffer();
}

void ClearSpriteBackgrounds() {
  // The buffer that the marker sprites share is cleared four times over, in each one's size.
  for (int i = FirstSetSprite; i <= LastSetSprite; ++i) ClearSaveBuffer(SpriteTable[i]);
}

void FillBoardOpen() { std::memset(Board, CellCleared, sizeof Board); }

void DrawCell(uint8_t column, uint8_t row) {
  const int x = CellX(column);
  const int y = CellY(row);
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
