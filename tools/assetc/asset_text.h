// Readers of the text sources in assets/: the palette list, picture grids with their legend,
// level grids and the initial high-score list. Each reader returns false and fills error with
// "file:line: reason" when the text is malformed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int BoardColumns = 30;
constexpr int BoardRows = 17;
constexpr int BoardCells = BoardColumns * BoardRows;

using PaletteBytes = std::array<uint8_t, 768>;  // 256 x red, green, blue, each 0..63
// Cells column after column, as in a level file: cell (c, r) is byte (c - 1) * 17 + (r - 1).
using BoardBytes = std::array<uint8_t, BoardCells>;

struct PictureGrid {
  int Number = 0;
  std::string Name;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // row after row, palette indices
  int Line = 0;                 // line of the "picture" header, for messages
};

struct ScoreEntry {
  std::string Name;
  uint16_t Levels = 0;
  double Seconds = 0;
  int Line = 0;
};

// Lines "index red green blue", comments after ';'; all 256 entries exactly once.
bool ReadPaletteText(const std::string& path, PaletteBytes& palette, std::string& error);
// A "legend" block (lines "<character> <index> [description]") and "picture <number> <name>"
// blocks of grid lines, each block closed by "end"; lines starting with ';' are comments.
bool ReadPictureText(const std::string& path, std::vector<PictureGrid>& pictures, std::string& error);
// 17 lines of 30 characters: '#' blocked (0), '.' open (1), 'o' marked (2); ';' comments.
bool ReadLevelText(const std::string& path, BoardBytes& board, std::string& error);
// Lines "levels seconds name" (the name is the rest of the line); ';' comments.
bool ReadScoreText(const std::string& path, std::vector<ScoreEntry>& entries, std::string& error);

inline int BoardIndex(int column, int row) { return (column - 1) * BoardRows + (row - 1); }
