#include "game/play/board.h"

#include "common/number_text.h"
#include "runtime/files.h"

uint8_t Board[BoardColumns][BoardRows];
int16_t CellsToClear = 0;
PlayerRecord Player = {};
SentryRecord Sentry[SentryCount + 1] = {};
int16_t LastLevel = 0;

static std::string NumberedLevelName(int level) {
  return "Zanb" + PadLeft(NumberText(level), 4, '0') + ".Rel";
}

// A level file is present when the folder lists it; one that cannot be read stops the game
// with its run-time error when the level is reached.
void CountLevels() {
  LastLevel = 0;
  while (LastLevel < MostLevels && FileExists(NumberedLevelName(LastLevel + 1))) ++LastLevel;
}

std::string LevelFileName(uint16_t level) {
  if (level > LastLevel) return "";
  return NumberedLevelName(level);
}

void LoadLevel(const std::string& fileName) {
  FileRecord file;
  Assign(file, fileName);
  Reset(file, 1);
  BlockRead(file, Board, BoardBytes);
  Close(file);
  CellsToClear = 0;
  for (int column = 1; column <= BoardColumns; ++column)
    for (int row = 1; row <= BoardRows; ++row)
      if (BoardCell(column, row) == CellMarked) ++CellsToClear;
}
