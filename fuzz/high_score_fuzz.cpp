// The high-score file: read, shown row by row and drawn, ranked with a new result, written and
// read back. Whatever the file held, the written table must read back the same.
#include <cstring>

#include "common/real48.h"
#include "fuzz/fuzz_support.h"
#include "game/graphics/graphics.h"
#include "game/scores/high_scores.h"

namespace {
void RankOneTable(const uint8_t* data, size_t size) {
  FuzzWriteFile(HighScoreFileName, data, size);
  InitGraphics();
  SetVideoMode(0x13);
  AllocVirtualScreen();
  TargetVirtual();
  ReadHighScores();
  for (int place = 0; place < HighScorePlaces; ++place) {
    const HighScoreRecord& record = HighScoreTable[place];
    if (record.Name[0] > HighScoreNameLength) FuzzFail("a name longer than 10 was kept");
    HighScoreRow(record);
  }
  DrawHighScoreTable();

  // A new result in place 11, taken from the file's first record.
  const uint16_t levels = HighScoreTable[0].Levels;
  const Real48 time = HighScoreTable[0].Time;
  if (HighScoreEnters(levels, time)) {
    HighScoreTable[HighScorePlaces] = HighScoreTable[0];
    SetHighScoreName(HighScoreTable[HighScorePlaces], "FUZZ");
    SortHighScores();
  }
  HighScoreRecord written[HighScorePlaces];
  std::memcpy(written, HighScoreTable, sizeof written);
  WriteHighScores();
  ReadHighScores();
  for (int place = 0; place < HighScorePlaces; ++place) {
    const HighScoreRecord& a = written[place];
    const HighScoreRecord& b = HighScoreTable[place];
    if (a.Name[0] != b.Name[0] || std::memcmp(a.Name + 1, b.Name + 1, a.Name[0]) != 0 ||
        std::memcmp(&a.Time, &b.Time, sizeof a.Time) != 0 || a.Levels != b.Levels)
      FuzzFail("the table read back differs from the one written");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzExpectEnd(FuzzRun(RankOneTable, data, size), {2, 100}, HighScoreFileName);
  return 0;
}
