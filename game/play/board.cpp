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

static bool LevelFilePresent(int level) {
  FileRecord file;
  Assign(file, NumberedLevelName(level));
  const bool checking = IoChecking;
  IoChecking = false;
  Reset(file, 1);
  const bool present = IoResult() == 0;
  if (present) Close(file);
  IoResult();
  IoChecking = checking;
  return present;
}

void CountLevels() {
  LastLevel = 0;
  while (LastLevel < MostLevels && LevelFilePresent(LastLevel + 1)) ++LastLevel;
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
