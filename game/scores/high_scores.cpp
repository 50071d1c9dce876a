/*
 * Keeps the ten best results in memory, in the file and on screen. A new result goes into the
 * spare last entry of HighScoreTable, and SortHighScores lifts it to its place. SaveHighScore
 * writes the ten places, first merging the result into the file's current records if they differ
 * from TableAsRead, the copy ReadHighScores took. ReadHighScores therefore has to run before
 * HighScoreEnters and SaveHighScore.
 */
#include "game/scores/high_scores.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/number_text.h"
#include "game/graphics/graphics.h"
#include "game/graphics/text.h"
#include "game/state/game_state.h"
#include "runtime/files.h"

// Entries 0 to 9 are places 1 to 10; after a sort entry 10 holds the record that dropped out.
HighScoreRecord HighScoreTable[HighScorePlaces + 1];

namespace {

// The ten records as ReadHighScores found them in the file.
HighScoreRecord TableAsRead[HighScorePlaces];

// Levels must not be 0 here; both callers rule that out first.
Real48 AverageTime(const HighScoreRecord& record) {
  return Real48Divide(record.Time, Real48FromInteger(record.Levels));
}

// Reads the ten records of the file as it is now; false when it cannot be read whole.
bool ReadCurrentTable(HighScoreRecord (&table)[HighScorePlaces]) {
  const bool checking = IoChecking;
  // With checking off, a failed open or read is reported by IoResult instead of stopping the
  // program. If Reset fails, read stays 0 and the table counts as not whole.
  IoChecking = false;
  FileRecord file;
  Assign(file, HighScoreFileName);
  Reset(file, sizeof(HighScoreRecord));
  uint16_t read = 0;
  if (IoResult() == 0) {
    BlockRead(file, table, HighScorePlaces, &read);
    Close(file);
  }
  const bool whole = IoResult() == 0 && read == HighScorePlaces;
  IoChecking = checking;
  return whole;
}

void LimitNameLengths() {
  for (int place = 0; place < HighScorePlaces; ++place) {
    HighScoreRecord& record = HighScoreTable[place];
    if (record.Name[0] > HighScoreNameLength) record.Name[0] = HighScoreNameLength;
  }
}

}  // namespace

std::string HighScoreName(const HighScoreRecord& record) {
  const int length = std::min<int>(record.Name[0], HighScoreNameLength);
  return std::string(reinterpret_cast<const char*>(record.Name + 1), length);
}

void SetHighScoreName(HighScoreRecord& record, const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), HighScoreNameLength);
  // Clears the bytes behind a short name, so no remainder of an earlier name reaches the file.
  std::memset(record.Name, 0, sizeof record.Name);
  record.Name[0] = static_cast<uint8_t>(length);
  std::memcpy(record.Name + 1, name.data(), length);
}

void ReadHighScores() {
  FileRecord file;
  Assign(file, HighScoreFileName);
  Reset(file, sizeof(HighScoreRecord));
  BlockRead(file, HighScoreTable, HighScorePlaces);
  Close(file);
  // Copied before the names are limited, so that SaveHighScore compares raw file bytes; a length
  // byte cut beforehand would look like a changed file.
  std::memcpy(TableAsRead, HighScoreTable, sizeof TableAsRead);
  LimitNameLengths();
}

void WriteHighScores() {
  ReplaceFile(HighScoreFileName, HighScoreTable, HighScorePlaces * sizeof(HighScoreRecord));
}

// The second read and the write both happen under the lock, so that a result saved by another game
// since the first read is merged, not lost. The result must not refer to entries 0 to 9 of
// HighScoreTable, which the merge overwrites before using it.
bool SaveHighScore(const HighScoreRecord& result) {
  FileRecord lock;
  Assign(lock, HighScoreFileName);
  Reset(lock, sizeof(HighScoreRecord));
  LockFile(lock);
  // A file that cannot be read whole now gets the table this game read, with its result.
  HighScoreRecord current[HighScorePlaces];
  const bool changed = ReadCurrentTable(current) && std::memcmp(current, TableAsRead, sizeof current) != 0;
  if (changed) {
    std::memcpy(HighScoreTable, current, sizeof current);
    std::memcpy(TableAsRead, current, sizeof current);
    LimitNameLengths();
    HighScoreTable[HighScorePlaces] = result;
    SortHighScores();
  }
  WriteHighScores();
  UnlockFile(lock);
  Close(lock);
  return changed;
}

std::string HighScoreRow(const HighScoreRecord& record) {
  const std::string average =
      record.Levels == 0 ? TimeText(Real48{}) : TimeText(AverageTime(record));
  return PadRight(HighScoreName(record), 12, '.') + PadLeft(TimeText(record.Time), 8, '.') + "." +
         PadLeft(NumberText(record.Levels), 4, '.') + "." + PadLeft(average, 8, '.');
}

void DrawHighScoreTable() {
  FillBox(20, 40, 300, 180, 0);
  DrawText(120, 10, "HIGH SCORES", TextRampFirst, TextRampLast);
  const std::string header = PadRight("Name", 12, ' ') + PadLeft("Time", 8, ' ') + " " +
                             PadLeft("Level", 5, ' ') + PadLeft("Avg.", 8, ' ');
  DrawText(25, 45, header, TextRampFirst, TextRampLast);
  for (int place = 1; place <= HighScorePlaces; ++place) {
    DrawText(25, static_cast<int16_t>(50 + 10 * place), HighScoreRow(HighScoreTable[place - 1]),
             TextRampFirst, TextRampLast);
  }
  ShowVirtualScreen(true);
}

// More levels win; with equal levels the lower average wins, so 5 levels in 300 seconds (60 each)
// beat 5 in 310 (62). A full tie gives false, which keeps the earlier record ahead.
bool HighScoreBetter(const HighScoreRecord& a, const HighScoreRecord& b) {
  if (a.Levels != b.Levels) return a.Levels > b.Levels;
  if (a.Levels == 0) return false;  // no averages to compare
  return Real48Compare(AverageTime(a), AverageTime(b)) < 0;
}

// Compares with the last place alone, which relies on a sorted table; equalling that record is not
// enough.
bool HighScoreEnters(uint16_t levels, Real48 time) {
  if (levels == 0) return false;
  HighScoreRecord result{};
  result.Levels = levels;
  result.Time = time;
  return HighScoreBetter(result, HighScoreTable[HighScorePlaces - 1]);
}

void SortHighScores() {
  constexpr int places = HighScorePlaces + 1;
  // A record climbs one entry per pass, so rising from entry 10 to entry 0 takes ten of the eleven
  // passes.
  for (int pass = 0; pass < places; ++pass) {
    for (int j = 0; j + 1 < places; ++j) {
      if (HighScoreBetter(HighScoreTable[j + 1], HighScoreTable[j])) {
        std::swap(HighScoreTable[j], HighScoreTable[j + 1]);
      }
    }
  }
}
