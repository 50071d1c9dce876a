// The game's look: the table of its twenty pictures, the sprite set read from the
// sprite-group file, and the drawing of board cells.
#pragma once
#include <cstdint>

#include "game/graphics/sprites.h"

// Entry 0 the title picture, 1 to 19 the sprite set:
//   1 floor tile, 2-5 sentries of the bottom, left, top and right edges (1 + facing direction),
//   6-9 the marker travelling up, right, down, left (6 is also the life icon; the four share
//   sprite 6's SaveBuffer), 10 mark of a cell to clear, 11-14 shots travelling up, right,
//   down, left, 17, 16, 15 the explosion's three pictures in order, 18 mark of the bonus
//   cell, 19 the shield.
constexpr int SpriteCount = 20;
extern Sprite SpriteTable[SpriteCount];

constexpr uint8_t SpriteTitle = 0;
constexpr uint8_t SpriteFloor = 1;
constexpr uint8_t SpriteMarked = 10;
constexpr uint8_t SpriteBonus = 18;
constexpr uint8_t SpriteShield = 19;
constexpr uint8_t SpriteLifeIcon = 6;

// Board cells on the screen: CellPixels square, column c and row r at x = CellPixels * c and
// y = CellPixels * r + BoardTopPixels (the status line takes the top).
constexpr int CellPixels = 10;
constexpr int BoardTopPixels = 10;
inline int CellX(int column) { return CellPixels * column; }
inline int CellY(int row) { return CellPixels * row + BoardTopPixels; }

// Reads sprites 1 to 19 from ZanbRel.SGP, clears their save buffers and lets the marker
// sprites 6 to 9 share one, that of the largest of them.
void LoadSpriteSet();
// Fills the save buffer of sprites 1 to 19 with 0.
void ClearSpriteBackgrounds();
// Every Board cell becomes open floor.
void FillBoardOpen();
// Draws the cell into the drawing target at CellX(column), CellY(row).
void DrawCell(uint8_t column, uint8_t row);
// All 510 cells, column by column, top to bottom.
void DrawBoard();
