// The high-score file and table: reading, writing, the rows, the ranking and the sort.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <sys/wait.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/scores/high_scores.h"
#include "tests/support/test_support.h"

namespace {

// Builds high-score records in memory and as raw file bytes, then checks that they survive the
// file, format into rows and rank in the right order. The file tests write an image of ten records
// into a private folder, load it into the global HighScoreTable, and compare what comes back or
// what is written again. The row and ranking tests need no file: they pass records straight in or
// fill the table by hand. The table has an eleventh slot behind the ten stored places, where a new
// result waits for the sort.
HighScoreRecord Place(const std::string& name, double seconds, uint16_t levels) {
  // Zeroed first, so name bytes that a short name leaves untouched have a fixed value and records
  // compare byte for byte.
  HighScoreRecord record{};
  SetHighScoreName(record, name);
  record.Time = Real48FromDouble(seconds);
  record.Levels = levels;
  return record;
}

// The bytes of one record as the file holds them.
std::string RecordBytes(const std::string& name, double seconds, uint16_t levels) {
  const HighScoreRecord record = Place(name, seconds, levels);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Ten records of 19 bytes, 190 in all. Place i has 10 * i seconds and 20 - i levels, so P1 has 10
// s and 19 levels, P10 100 s and 10 levels: already in ranking order.
std::string TableFile() {
  std::string bytes;
  for (int i = 1; i <= 10; ++i)
    bytes += RecordBytes("P" + std::to_string(i), 10.0 * i, static_cast<uint16_t>(20 - i));
  return bytes;
}

// Runs each test in a folder of its own, as the game's current directory.
class ScoresFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestMachine();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  // Leaves the folder before the members, and with them `temp`, are destroyed.
  void TearDown() override { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
  TempFolder temp;
  // Initialised from `temp`, so it must stay declared after it.
  std::string folder = temp.path;
};

TEST(ScoresLayoutTest, RecordFieldsLieWhereTheFileHasThem) {
  EXPECT_EQ(offsetof(HighScoreRecord, Name), 0u);
  EXPECT_EQ(offsetof(HighScoreRecord, Time), 11u);
  EXPECT_EQ(offsetof(HighScoreRecord, Levels), 17u);
  const std::string bytes = RecordBytes("ANNA", 1.0, 0x0102);
  // The literal is split because the A of ANNA is a hex digit and would be taken into the \x04
  // escape.
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x04"
                                            "ANNA"));
  // 1.0 as a Real48: the exponent byte comes first, biased by 129 - 1 + 1 = 129 (0x81), and the
  // leading one of the mantissa is not stored. The explicit length 6 keeps the zero bytes, which
  // would otherwise end the string.
  EXPECT_EQ(bytes.substr(11, 6), std::string("\x81\0\0\0\0\0", 6));
  // Low byte first: 0x0102 is stored as 02 01.
  EXPECT_EQ(bytes.substr(17, 2), "\x02\x01");
}

TEST_F(ScoresFileTest, WriteThenReadGivesBackTheSameTable) {
  WriteFileBytes(folder + "/Zanbrel.Hig", TableFile());
  ReadHighScores();
  EXPECT_EQ(HighScoreName(HighScoreTable[0]), "P1");
  EXPECT_EQ(HighScoreTable[9].Levels, 10);
  EXPECT_EQ(Real48ToDouble(HighScoreTable[9].Time), 100.0);
  HighScoreTable[10] = Place("ELEVENTH", 1, 99);  // never written
  WriteHighScores();
  EXPECT_EQ(ReadFileBytes(folder + "/Zanbrel.Hig"), TableFile());
}

TEST_F(ScoresFileTest, BytesAfterTheTenthRecordAreIgnoredAndTheFileNameIsCaseFree) {
  WriteFileBytes(folder + "/ZANBREL.HIG", TableFile() + "trailing bytes");
  ReadHighScores();
  EXPECT_EQ(HighScoreName(HighScoreTable[9]), "P10");
}

TEST_F(ScoresFileTest, ANameLengthAboveTenIsReadAsTen) {
  std::string bytes = TableFile();
  // Replaces the whole 11-byte name field of place 1: a length byte of 200, then ten letters.
  bytes.replace(0, 11,
                "\xC8"
                "ABCDEFGHIJ");
  WriteFileBytes(folder + "/Zanbrel.Hig", bytes);
  ReadHighScores();
  EXPECT_EQ(HighScoreTable[0].Name[0], 10);
  EXPECT_EQ(HighScoreName(HighScoreTable[0]), "ABCDEFGHIJ");
  EXPECT_EQ(HighScoreRow(HighScoreTable[0]).substr(0, 12), "ABCDEFGHIJ..");
}

TEST_F(ScoresFileTest, AMissingOrShortFileStopsWithARunTimeError) {
  // The folder is still empty here. EXPECT_EXIT runs the call in a child process, so the test
  // itself goes on after the exit.
  EXPECT_EXIT(ReadHighScores(), ::testing::ExitedWithCode(2), "");
  // One byte short of ten records, so the last record cannot be read whole.
  WriteFileBytes(folder + "/Zanbrel.Hig", TableFile().substr(0, 189));
  EXPECT_EXIT(ReadHighScores(), ::testing::ExitedWithCode(100), "");
}

TEST_F(ScoresFileTest, WritingLeavesOnlyTheTableFileBehind) {
  WriteFileBytes(folder + "/Zanbrel.Hig", TableFile());
  ReadHighScores();
  HighScoreTable[0] = Place("NEW", 1, 50);
  WriteHighScores();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "Zanbrel.Hig");
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(ReadFileBytes(folder + "/Zanbrel.Hig").substr(0, 19), RecordBytes("NEW", 1, 50));
}

// WriteHighScores in a process that may write no more than 100 bytes to a file.
void WriteOnASmallDisk() {
  // Going over the file size limit raises SIGXFSZ, which would kill the process; ignored, it lets
  // the write return an error that the program can report.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit small{100, 100};
  // Lowers the hard limit too, which an ordinary process cannot raise again, so this may run only
  // in the child of a death test.
  setrlimit(RLIMIT_FSIZE, &small);
  WriteHighScores();
}

TEST_F(ScoresFileTest, AFailedWriteStopsTheProgramAndKeepsTheOldTable) {
  WriteFileBytes(folder + "/Zanbrel.Hig", TableFile());
  ReadHighScores();
  HighScoreTable[0] = Place("NEW", 1, 50);
  // The new table is written beside the old one first; a disk that takes no more than 100
  // bytes of a file makes the write fail.
  EXPECT_EXIT(WriteOnASmallDisk(),
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadFileBytes(folder + "/Zanbrel.Hig"), TableFile());
  // One entry left: the partly written new file is gone as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

struct RowCase {
  HighScoreRecord record;
  const char* row;
};

TEST(ScoresRowTest, RowsHaveTheirColumnsFilledWithDots) {
  const RowCase cases[] = {
      {Place("ANNA", 123.4, 5), "ANNA..........123.40....5....24.68"},
      {Place("", 10, 1), "...............10.00....1....10.00"},
      {Place("ABCDEFGHIJ", 0, 3), "ABCDEFGHIJ......0.00....3.....0.00"},
      {Place("ZERO", 12.5, 0), "ZERO...........12.50....0.....0.00"},  // no average
      {Place("LONG", 123456.78, 2), "LONG........123456.78....2.61728.39"},
      {Place("MANY", 100000, 12345), "MANY........100000.00.12345.....8.10"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(HighScoreRow(c.record), c.row);
  }
  // Name and time take 20 characters, levels 5 and the average 9.
  EXPECT_EQ(HighScoreRow(cases[0].record).size(), 34u);
}

TEST(ScoresRankTest, MoreLevelsWinThenTheSmallerAverage) {
  EXPECT_TRUE(HighScoreBetter(Place("", 900, 3), Place("", 10, 2)));
  EXPECT_FALSE(HighScoreBetter(Place("", 10, 2), Place("", 900, 3)));
  EXPECT_TRUE(HighScoreBetter(Place("", 21, 3), Place("", 16, 2)));   // average 7 below 8
  EXPECT_FALSE(HighScoreBetter(Place("", 16, 2), Place("", 21, 3)));  // more levels win
  EXPECT_TRUE(HighScoreBetter(Place("", 19.9, 2), Place("", 20, 2)));
  EXPECT_FALSE(HighScoreBetter(Place("", 20, 2), Place("", 19.9, 2)));
  EXPECT_FALSE(HighScoreBetter(Place("", 20, 2), Place("", 20, 2)));  // equal: neither
  // A place without levels has no average and ranks below every place with levels.
  EXPECT_TRUE(HighScoreBetter(Place("", 1e6, 1), Place("", 0, 0)));
  EXPECT_FALSE(HighScoreBetter(Place("", 0, 0), Place("", 1e6, 1)));
  // Without levels the time does not count: 0 s does not beat 5 s.
  EXPECT_FALSE(HighScoreBetter(Place("", 0, 0), Place("", 5, 0)));
}

// The first nine places have 50 levels, more than any result tried against them, so place ten
// alone decides. Slot eleven is left as it was.
void FillTable(uint16_t lastLevels, double lastTime) {
  for (int i = 0; i < 9; ++i) HighScoreTable[i] = Place("P" + std::to_string(i + 1), 1, 50);
  HighScoreTable[9] = Place("LAST", lastTime, lastLevels);
}

TEST(ScoresRankTest, AResultEntersWhenItBeatsPlaceTen) {
  FillTable(3, 30);  // average 10
  EXPECT_FALSE(HighScoreEnters(0, Real48{}));
  EXPECT_TRUE(HighScoreEnters(4, Real48FromDouble(1e6)));
  // An average of 0 does not help: two levels lose to three before averages are compared.
  EXPECT_FALSE(HighScoreEnters(2, Real48FromDouble(0)));
  EXPECT_FALSE(HighScoreEnters(3, Real48FromDouble(30)));  // equal average
  // 29.9 / 3 is about 9.97, just below the stored average of 10.
  EXPECT_TRUE(HighScoreEnters(3, Real48FromDouble(29.9)));
  FillTable(0, 0);  // a stored place without levels
  EXPECT_TRUE(HighScoreEnters(1, Real48FromDouble(1e6)));
}

TEST(ScoresSortTest, TheSortIsStableAndDropsTheWorstToPlaceEleven) {
  for (int i = 0; i < 10; ++i) HighScoreTable[i] = Place("S" + std::to_string(i + 1), 10, 1);
  // FAST and NONE replace S4 and S8, which is why those two names are absent from the expected
  // order.
  HighScoreTable[3] = Place("FAST", 2, 1);
  HighScoreTable[7] = Place("NONE", 0, 0);
  HighScoreTable[10] = Place("NEW", 10, 1);  // equal to the S places
  SortHighScores();
  const char* expected[] = {"FAST", "S1", "S2", "S3", "S5", "S6", "S7", "S9", "S10", "NEW", "NONE"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(HighScoreName(HighScoreTable[i]), expected[i]) << i;
}

TEST(ScoresSortTest, ATableStoredInReverseIsSortedWhole) {
  // A gets 0 levels and K gets 10, the exact reverse of the ranking, so every entry but the middle
  // one, F, has to move.
  for (int i = 0; i < 11; ++i)
    HighScoreTable[i] =
        Place(std::string(1, static_cast<char>('A' + i)), 5, static_cast<uint16_t>(i));
  SortHighScores();
  // A copy of the count: a reference to the packed field would be misaligned.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(uint16_t{HighScoreTable[i].Levels}, 10 - i);
}

}  // namespace
