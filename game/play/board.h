// The board of one level, the records of the marker and the four sentries, and the numbered
// level files the boards come from.
#pragma once
#include <cstdint>
#include <string>

constexpr int BoardColumns = 30;  // columns 1 to 30, left to right
constexpr int BoardRows = 17;     // rows 1 to 17, top to bottom
constexpr int BoardBytes = BoardColumns * BoardRows;

// Cell values. Any other non-zero value is open floor with nothing to clear.
constexpr uint8_t CellBlocked = 0;  // the marker bounces back from it; shots fly over it
constexpr uint8_t CellCleared = 1;  // open floor
constexpr uint8_t CellMarked = 2;   // open, still to clear
constexpr uint8_t CellBonus = 3;    // open, still to clear, grants a bonus; placed by the game

// Column after column, as the level file holds it: Board[c - 1][r - 1] is column c, row r.
extern uint8_t Board[BoardColumns][BoardRows];
inline uint8_t& BoardCell(int column, int row) { return Board[column - 1][row - 1]; }

// Marked and bonus cells still on the board; the level is won when it reaches 0.
extern int16_t CellsToClear;

// The marker's heading as the game stores it, 1 to 4 (the marker's picture for heading d is
// sprite SpriteBase + d).
using Direction = uint8_t;
constexpr Direction DirectionUp = 1;
constexpr Direction DirectionRight = 2;
constexpr Direction DirectionDown = 3;
constexpr Direction DirectionLeft = 4;

struct PlayerRecord {
  uint16_t Col;        // 1 to 30
  uint16_t Row;        // 1 to 17
  uint16_t PrevCol;    // where the marker was last drawn; 0 before its first drawing in a life
  uint16_t PrevRow;
  uint8_t Lives;       // the one being played included
  ::Direction Direction;  // DirectionUp, Right, Down or Left
  uint8_t SpriteBase;  // always 5: the picture for direction d is sprite SpriteBase + d
};
extern PlayerRecord Player;

// A sentry on one edge just outside the board (row 0, column 31, row 18, column 0), with its
// one shot (ShotActive and the four Shot fields).
struct SentryRecord {
  uint16_t Col;          // 1 to 30 on the top and bottom edges; 31 right, 0 left
  uint16_t Row;          // 1 to 17 on the side edges; 0 top, 18 bottom
  uint16_t PrevCol;      // where it was last drawn; 0 at the start of a life
  uint16_t PrevRow;
  int16_t Step;          // -1, 0 or +1: the sense of its last slide
  int16_t Edge;          // 1 top, 2 right, 3 bottom, 4 left
  bool ShotActive;       // its shot is in flight
  uint8_t SpriteNumber;  // its picture
  uint8_t ShotCol;
  uint8_t ShotRow;
  uint8_t ShotPrevCol;   // where the shot was last drawn (or fired from)
  uint8_t ShotPrevRow;
};
// Indexed 1 to 4 by edge; entry 0 is not used.
constexpr int SentryCount = 4;
extern SentryRecord Sentry[SentryCount + 1];

// The number of the last level: level files 1 to LastLevel are present. At most 254, since
// the game counts levels in a byte that must also hold the number after the last.
constexpr int16_t MostLevels = 254;
extern int16_t LastLevel;

// Start-up: sets LastLevel to the number of consecutive level files present from level 1, as
// the folder lists them.
void CountLevels();
// "Zanb" + the level number filled with "0" to four digits + ".Rel"; the empty text when the
// level number is greater than LastLevel.
std::string LevelFileName(uint16_t level);
// Reads the 510 bytes of the level file into the Board and counts its marked cells into
// CellsToClear. A missing or short file stops the program with a run-time error.
void LoadLevel(const std::string& fileName);
