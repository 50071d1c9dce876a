// The asset compiler as the build runs it: what it writes for good sources and which faults in
// the sources it refuses, naming them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"

namespace {

struct CompileRun {
  // Stays -1 when the compiler could not be started or did not exit normally, so it matches
  // neither 0 nor 1.
  int ExitCode = -1;
  std::string Messages;
  std::string Output;  // the file written, empty when none
};

class AssetCompiler : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = temp_.path; }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Writes the sources, runs "assetc <command> <sources...> out" and reads what it wrote.
  CompileRun Compile(const std::string& command, const std::vector<std::pair<std::string, std::string>>& sources) {
    std::string line = std::string(ZANBREL_BINARY_DIR) + "/tools/assetc/assetc " + command;
    for (const auto& [name, text] : sources) {
      WriteFileBytes(Path(name), text);
      line += " " + Path(name);
    }
    // A test may compile several times in one folder. Without this, the output of an earlier run
    // could pass for that of a refused one.
    std::remove(Path("out").c_str());
    // popen reads standard output only, so the error stream is joined to it for the messages.
    line += " " + Path("out") + " 2>&1";
    CompileRun run;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) run.Messages += buffer;
    int status = pclose(pipe);
    // pclose returns a wait status, from which the exit code has to be extracted.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Having no output file is an expected result for faulty sources, so the file is probed before
    // it is read.
    FILE* out = std::fopen(Path("out").c_str(), "rb");
    if (out) {
      std::fclose(out);
      run.Output = ReadFileBytes(Path("out"));
    }
    return run;
  }

  TempFolder temp_;

  std::string folder_;
};

// An open board with one mark; edits are (column, row, character) with columns and rows from 1.
std::string LevelText(const std::vector<std::tuple<int, int, char>>& edits, int rows = 17) {
  std::vector<std::string> grid(rows, std::string(30, '.'));
  // A level without a mark is refused, so one is there by default. The edits come later and can
  // overwrite it, as the "nothing to clear" case does.
  grid[0][0] = 'o';
  // Edits name the column first, but the grid is indexed by row first. Their row must lie within
  // `rows`.
  for (auto [column, row, c] : edits) grid[row - 1][column - 1] = c;
  std::string text = "; a test level\n";
  for (const std::string& line : grid) text += line + "\n";
  return text;
}

// Every entry a dim grey, so that any index is a visible colour.
std::string PaletteText() {
  std::string text;
  // Entry 0 alone is 0 0 0, the value the sprite test gives entry 5 to make it count as
  // unassigned.
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " " + (i == 0 ? "0 0 0" : "20 20 20") + "\n";
  return text;
}

// Builds a picture source with one character per pixel. The legend gives 'a' a low value for runs,
// 'b' the value 200, which cannot be stored as a plain byte in packed data, and 'c' to 'f' four
// different low values that never form a run.
std::string PictureText(const std::vector<std::pair<int, std::vector<std::string>>>& pictures) {
  std::string text = "legend\n. 0\na 5\nb 200\nc 1\nd 2\ne 3\nf 4\nend\n";
  for (const auto& [number, rows] : pictures) {
    text += "picture " + std::to_string(number) + " test\n";
    for (const std::string& row : rows) text += row + "\n";
    text += "end\n";
  }
  return text;
}

std::vector<std::string> Square(int width, int height, char c) { return std::vector<std::string>(height, std::string(width, c)); }

TEST_F(AssetCompiler, LevelIsWrittenColumnAfterColumn) {
  CompileRun run = Compile("level", {{"level.txt", LevelText({{2, 1, '#'}, {1, 17, 'o'}})}});
  ASSERT_EQ(run.ExitCode, 0) << run.Messages;
  // 30 columns of 17 rows, one byte a cell.
  ASSERT_EQ(run.Output.size(), 510u);
  EXPECT_EQ(run.Output[0], 2);   // column 1, row 1
  EXPECT_EQ(run.Output[16], 2);  // column 1, row 17
  EXPECT_EQ(run.Output[17], 0);  // column 2, row 1
  EXPECT_EQ(run.Output[18], 1);
}

TEST_F(AssetCompiler, FaultyLevelsAreRefusedWithTheirReason) {
  // Each text has one kind of fault, and the reason must name it. The start cell is column 17, row
  // 8. One wall beside it is enough for a refusal, and where three sides are blocked the message
  // names the one above. The walled-in mark sits in the bottom right corner, so two walls cut it
  // off.
  struct Case {
    const char* What;
    std::string Text;
    const char* Reason;
  } cases[] = {
      {"blocked start", LevelText({{17, 8, '#'}}), "start cell"},
      {"start in a pocket", LevelText({{17, 7, '#'}, {18, 8, '#'}, {17, 9, '#'}}), "walled in: column 17, row 7"},
      {"start blocked on one side", LevelText({{16, 8, '#'}}), "walled in: column 16, row 8"},
      {"walled-in mark", LevelText({{30, 17, 'o'}, {29, 17, '#'}, {30, 16, '#'}}), "column 30, row 17 cannot be reached"},
      {"nothing to clear", LevelText({{1, 1, '.'}}), "no marked cell"},
      {"a row missing", LevelText({}, 16), "16 rows"},
      {"a row too many", LevelText({}, 18), "more than 17 rows"},
      {"unknown character", LevelText({{5, 5, 'x'}}), "not one of # . o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CompileRun run = Compile("level", {{"level.txt", c.Text}});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Messages.find(c.Reason), std::string::npos) << run.Messages;
    // A refused source must leave no file behind that a later build step could pick up.
    EXPECT_TRUE(run.Output.empty());
  }
}

TEST_F(AssetCompiler, TitleIsPackedWhereThatIsSmaller) {
  // In packed pixels a run is 0xC0 plus its length, at most 63, then the value. 70 equal pixels
  // become 63 + 7, so 0xFF and 0xC7. The value 200 is 0xC8, which would read as a run byte, so it
  // needs a run of one. Packing "cdef" would save nothing, so it stays plain.
  struct Case {
    const char* What;
    std::string Row;
    std::string Pixels;  // the bytes after the header and the palette
    bool Packed;
  } cases[] = {
      {"a run longer than 63 is split", std::string(70, 'a'), "\xFF\x05\xC7\x05", true},
      {"a high value alone is a run of one", "b" + std::string(9, 'a'), "\xC1\xC8\xC9\x05", true},
      {"no repeats stay plain", "cdef", "\x01\x02\x03\x04", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CompileRun run = Compile("title", {{"palette.txt", PaletteText()}, {"title.txt", PictureText({{0, {c.Row}}})}});
    ASSERT_EQ(run.ExitCode, 0) << run.Messages;
    // A 23-byte header, then 256 palette entries of three bytes, then the pixels.
    ASSERT_EQ(run.Output.size(), 23u + 768u + c.Pixels.size());
    // The file starts with its own size in four bytes, low byte first. 4 pixel bytes make 795, or
    // 0x031B, stored as 1B 03 00 00.
    EXPECT_EQ(run.Output.substr(0, 4), std::string(1, static_cast<char>(run.Output.size() & 0xFF)) +
                                           static_cast<char>(run.Output.size() >> 8) + std::string(2, '\0'));
    EXPECT_EQ(run.Output.substr(4, 4), "\x03SQU");
    EXPECT_EQ(run.Output[17] == '+', c.Packed);
    EXPECT_EQ(run.Output[18], '+');
    EXPECT_EQ(static_cast<uint8_t>(run.Output[19]), c.Row.size());
    EXPECT_EQ(run.Output[21], 1);
    EXPECT_EQ(run.Output.substr(23 + 768), c.Pixels);
  }
}

TEST_F(AssetCompiler, TitleTallerThanTheTopOfTheScreenIsRefused) {
  // One row over the limit and well within the width, so only the height can cause the refusal.
  CompileRun run = Compile("title", {{"palette.txt", PaletteText()}, {"title.txt", PictureText({{0, Square(20, 57, 'a')}})}});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Messages.find("at most 320 x 56"), std::string::npos) << run.Messages;
}

TEST_F(AssetCompiler, SpriteSetNeedsNineteenCellSizedPictures) {
  std::vector<std::pair<int, std::vector<std::string>>> sprites;
  // Picture 16 is the one of 24 x 24 pixels; the others are 10 x 10.
  for (int number = 1; number <= 19; ++number) sprites.push_back({number, Square(number == 16 ? 24 : 10, number == 16 ? 24 : 10, 'a')});
  CompileRun good = Compile("sprites", {{"palette.txt", PaletteText()}, {"sprites.txt", PictureText(sprites)}});
  ASSERT_EQ(good.ExitCode, 0) << good.Messages;
  // Sprites carry no palette, and runs continue across rows. 100 pixels are 63 + 37, two runs of
  // two bytes, and 576 are nine runs of 63 and one of 9, ten runs in all.
  EXPECT_EQ(good.Output.size(), 18u * (23 + 4) + (23 + 20));  // 100 pixels pack to 4 bytes, 576 to 20

  auto narrow = sprites;
  // Index 6 is picture 7, the number the message must give.
  narrow[6].second = Square(9, 10, 'a');
  auto missing = sprites;
  missing.pop_back();
  auto unassigned = sprites;
  std::string palette = PaletteText();
  // The leading line end keeps the search from matching entry 15 or 25. Entry 5 is the colour of
  // 'a', which the sprites are drawn with.
  palette.replace(palette.find("\n5 20 20 20\n"), 12, "\n5 0 0 0\n");
  struct Case {
    const char* What;
    std::vector<std::pair<int, std::vector<std::string>>> Sprites;
    std::string Palette;
    const char* Reason;
  } cases[] = {
      {"a marker 9 pixels wide", narrow, PaletteText(), "sprite 7 (line"},
      {"eighteen pictures", missing, PaletteText(), "18 sprites, expected 19"},
      {"a pixel in an unassigned colour", unassigned, palette, "palette entry 5, which is unassigned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CompileRun run = Compile("sprites", {{"palette.txt", c.Palette}, {"sprites.txt", PictureText(c.Sprites)}});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Messages.find(c.Reason), std::string::npos) << run.Messages;
  }
}

std::string ScoreText(const std::vector<std::string>& lines) {
  std::string text = "; levels seconds name\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> GoodScores() {
  std::vector<std::string> lines;
  // Place 1 has 10 levels in 1000 seconds and place 10 has 1 in 100. The average is 100 seconds
  // throughout, so the level count alone sets the order.
  for (int place = 1; place <= 10; ++place) lines.push_back(std::to_string(11 - place) + " " + std::to_string(100 * (11 - place)) + " Player " + std::to_string(place));
  return lines;
}

TEST_F(AssetCompiler, HighScoresAreTenRecordsOfNineteenBytes) {
  std::vector<std::string> lines = GoodScores();
  lines[9] = "1 10 Anna";
  CompileRun run = Compile("scores", {{"scores.txt", ScoreText(lines)}});
  ASSERT_EQ(run.ExitCode, 0) << run.Messages;
  // Ten records of 19 bytes: a length byte and ten for the name, six for a real number, two for
  // the levels.
  ASSERT_EQ(run.Output.size(), 190u);
  std::string last = run.Output.substr(9 * 19, 19);
  // The literal is split because 'A' is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(last.substr(0, 5), "\x04" "Anna");
  // The first byte less 129 is the exponent, 3, and 0x20 in the last byte adds a quarter to the
  // leading one: 8 * 1.25 = 10. The length is given because the zeros would end the string early.
  EXPECT_EQ(last.substr(11, 6), std::string("\x84\0\0\0\0\x20", 6));  // 10.0
  EXPECT_EQ(last.substr(17, 2), std::string("\x01\0", 2));
  EXPECT_EQ(run.Output.substr(0, 9), "\x08Player 1");
}

TEST_F(AssetCompiler, FaultyHighScoresAreRefused) {
  auto unsorted = GoodScores();
  std::swap(unsorted[3], unsorted[4]);
  auto noLevels = GoodScores();
  noLevels[9] = "0 50 Nobody";
  auto quickerTie = GoodScores();
  // Place 9 needs 200 seconds for 2 levels, 100 each; this entry needs 75 each and so belongs
  // above it.
  quickerTie[9] = "2 150 Quick";  // as many levels as place 9, with a better average
  auto badName = GoodScores();
  // Nine characters, within the limit of ten, so only the hyphen is at fault.
  badName[0] = "10 1000 Ann-Marie";
  auto longName = GoodScores();
  longName[0] = "10 1000 Maximiliana";
  auto nine = GoodScores();
  nine.pop_back();
  struct Case {
    const char* What;
    std::vector<std::string> Lines;
    const char* Reason;
  } cases[] = {
      {"out of order", unsorted, "must be sorted"},
      {"no levels", noLevels, "at least one level"},
      {"better average below", quickerTie, "must be sorted"},
      {"a character the name field refuses", badName, "character '-'"},
      {"eleven letters", longName, "longer than 10"},
      {"nine places", nine, "9 places, expected 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CompileRun run = Compile("scores", {{"scores.txt", ScoreText(c.Lines)}});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Messages.find(c.Reason), std::string::npos) << run.Messages;
  }
}

}  // namespace
