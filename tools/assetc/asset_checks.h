// Checks of the game's data before it is compiled: levels playable from the start cell, sprites
// of the right count and sizes, every visible pixel in an assigned palette colour, the title
// small enough for the top of the screen, the high-score table sorted as the game sorts it.
#pragma once
#include <string>
#include <vector>

#include "tools/assetc/asset_text.h"

constexpr int StartColumn = 17;
constexpr int StartRow = 8;
constexpr int SpriteCount = 19;
constexpr int CellSize = 10;
constexpr int TitleMaxHeight = 56;
constexpr int ScreenWidth = 320;

// Values 0 to 2 only, the start cell open, at least one marked cell, and every marked cell
// reachable from the start cell through open cells.
bool CheckLevel(const BoardBytes& board, std::string& error);
bool CheckTitle(const PictureGrid& title, const PaletteBytes& palette, std::string& error);
bool CheckSpriteSet(const std::vector<PictureGrid>& sprites, const PaletteBytes& palette, std::string& error);
bool CheckScores(const std::vector<ScoreEntry>& entries, std::string& error);
