// The high-score file "Zanbrel.Hig" and its table: ten places of 19-byte records, ranked by
// levels completed and then by the average time per level.
#pragma once
#include <cstdint>
#include <string>

#include "common/real48.h"

constexpr const char* HighScoreFileName = "Zanbrel.Hig";
constexpr int HighScoreNameLength = 10;
constexpr int HighScorePlaces = 10;  // places kept in the file

// The same 19 bytes in memory and in the file (the record's 16-bit count is little-endian, as
// on the PC).
#pragma pack(push, 1)
struct HighScoreRecord {
  uint8_t Name[1 + HighScoreNameLength];  // length byte, then up to 10 characters
  Real48 Time;                            // total seconds of the levels completed
  uint16_t Levels;                        // levels completed
};
#pragma pack(pop)
static_assert(sizeof(HighScoreRecord) == 19, "a high-score record is 19 bytes");

// Places 1 to 11: place p is HighScoreTable[p - 1]. Place 11 holds a new result while it is
// ranked, and afterwards the result that dropped out; it never goes to the file.
extern HighScoreRecord HighScoreTable[HighScorePlaces + 1];

std::string HighScoreName(const HighScoreRecord& record);
void SetHighScoreName(HighScoreRecord& record, const std::string& name);  // cut to 10

// Fills places 1 to 10 from the file; a missing or short file is a run-time error. A name
// length above 10 is read as 10.
void ReadHighScores();
// Replaces the file with places 1 to 10. The new table is written beside the old file and
// renamed over it, so a failed write leaves the old table in place (and is a run-time error).
void WriteHighScores();
// Saves a result that has entered the table, with places 1 to 11 ranked: another copy of the
// game may have saved its own since ReadHighScores. With the file locked against the others,
// it is read again; when it changed, the result is ranked into the table as it now stands by
// the same rules (places 1 to 10 from the file, the result in place 11, SortHighScores). Then
// WriteHighScores, and the lock ends. True when the table was ranked again, so that the
// screen shows it anew.
bool SaveHighScore(const HighScoreRecord& result);

// The row of a place as the table shows it: name, time, levels and average in columns of 12,
// 8, 4 and 8 characters filled with dots. A place with no levels shows the average 0.00.
std::string HighScoreRow(const HighScoreRecord& record);
// Draws the panel, the title, the header and the ten rows into the drawing target, then shows
// the whole virtual screen.
void DrawHighScoreTable();

// True when `a` is the better result: more levels, or as many with a smaller average time per
// level. A place with no levels has no average and ranks below every place with levels.
bool HighScoreBetter(const HighScoreRecord& a, const HighScoreRecord& b);
// True when a game that completed `levels` levels in `time` seconds enters the table: it is
// better than place 10. A game with no levels never enters.
bool HighScoreEnters(uint16_t levels, Real48 time);
// Sorts places 1 to 11 by HighScoreBetter, stably: equal results keep their order.
void SortHighScores();
