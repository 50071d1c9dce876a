// The speed utility run whole on the virtual PC, headless, answered by scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A text capture: name.txt (25 lines of 80 UTF-8 characters) and name.attr.
struct TextCapture {
  // A cell is a string because a frame character takes three bytes in UTF-8; with whole characters
  // as elements, the index is the screen column.
  std::vector<std::vector<std::string>> cells;  // [row][column], 0-based, UTF-8 each
  std::vector<std::string> attributes;          // [row]: 160 hex digits

  // Adds to the vectors, so it needs a fresh object. A missing or incomplete capture gives false,
  // because both files must hold 25 lines; the width of the lines is not checked.
  bool Load(const std::string& folder, const std::string& name) {
    std::istringstream text(ReadFileBytes(folder + "/" + name + ".txt"));
    std::istringstream attr(ReadFileBytes(folder + "/" + name + ".attr"));
    std::string line;
    while (std::getline(text, line)) {
      std::vector<std::string> row;
      for (size_t at = 0; at < line.size();) {
        size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        // The first byte of a UTF-8 character tells its length. "■" begins with 0xE2, so three
        // bytes make one cell, while a plain ASCII letter stays at length 1.
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        row.push_back(line.substr(at, length));
        at += length;
      }
      cells.push_back(row);
    }
    while (std::getline(attr, line)) attributes.push_back(line);
    return cells.size() == 25 && attributes.size() == 25;
  }
  // Columns first to last of row, 1-based.
  std::string Text(int first, int last, int row) const {
    std::string out;
    for (int column = first; column <= last; ++column) out += cells[row - 1][column - 1];
    return out;
  }
  int Attribute(int column, int row) const {
    // Two hex digits stand for one column: column 27 starts at digit 52, and "5F" there gives
    // 0x5F.
    return std::stoi(attributes[row - 1].substr((column - 1) * 2, 2), nullptr, 16);
  }
  bool AttributesAre(int first, int last, int row, int attribute) const {
    for (int column = first; column <= last; ++column) {
      if (Attribute(column, row) != attribute) return false;
    }
    return true;
  }
  // Looks within single rows, so a text broken over two rows is not found.
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (Text(1, 80, row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The captures go into the same folder the program runs in, which is where the tests load them
// from.
ProgramRun RunSpeedset(const std::string& folder, const std::string& script) {
  return RunHeadless("speedset", folder, script, {}, {{"PC_CAPTURE", folder}});
}

// Shared by the first showing of the question and the one after Escape, so both must look the
// same.
void ExpectQuestionScreen(const TextCapture& screen) {
  // Title and message lines in white on blue, the patterned background in cyan on black.
  EXPECT_EQ(screen.Text(1, 30, 1), "ZANBREL speed setting program.");
  EXPECT_EQ(screen.Text(31, 59, 1), std::string(29, ' '));
  // What stands at the right end of the title line is left open; it must merely reach column 78,
  // with two blanks after it.
  EXPECT_NE(screen.Text(78, 78, 1), " ");
  EXPECT_EQ(screen.Text(79, 80, 1), "  ");
  EXPECT_TRUE(screen.AttributesAre(1, 80, 1, 0x1F));
  EXPECT_EQ(screen.Text(1, 50, 25), "■ Select YES to start the speed test, NO to exit !");
  EXPECT_TRUE(screen.AttributesAre(1, 80, 25, 0x1F));
  EXPECT_EQ(screen.Text(1, 80, 2), Repeat("▓", 80));
  EXPECT_TRUE(screen.AttributesAre(1, 80, 2, 0x03));
  // The Information window and its text.
  EXPECT_EQ(screen.Text(5, 7, 8), "┌──");
  EXPECT_EQ(screen.Text(32, 48, 8), "─┤ Information ├─");
  EXPECT_EQ(screen.Text(75, 75, 12), "┘");
  EXPECT_EQ(screen.Text(6, 64, 9), "■ This program will determine the correct speed setting to ");
  EXPECT_EQ(screen.Text(6, 69, 10),
            "  for Zanbrel !. It does this by generating 5000 Random Numbers ");
  EXPECT_EQ(screen.Text(6, 46, 11), "  and sorting them using a binary Tree ! ");
  EXPECT_TRUE(screen.AttributesAre(5, 75, 10, 0x1F));
  // The yes/no box from (25, 15) to (51, 18), Yes highlighted.
  EXPECT_EQ(screen.Text(25, 51, 15), "┌─┤ Start Speed Check ? ├─┐");
  EXPECT_EQ(screen.Text(25, 51, 16), "│ ■ Yes" + std::string(17, ' ') + "■ │");
  EXPECT_EQ(screen.Text(25, 51, 17), "│   No" + std::string(19, ' ') + " │");
  EXPECT_EQ(screen.Text(25, 51, 18), "└" + Repeat("─", 25) + "┘");
  // The bar covers columns 27 to 49, and the two columns on either side, frame included, stay
  // white on blue.
  EXPECT_TRUE(screen.AttributesAre(27, 49, 16, 0x5F));
  EXPECT_TRUE(screen.AttributesAre(25, 26, 16, 0x1F));
  EXPECT_TRUE(screen.AttributesAre(50, 51, 16, 0x1F));
  EXPECT_TRUE(screen.AttributesAre(25, 51, 17, 0x1F));
  // The pattern starts again right beside the box, so column 51 is its last.
  EXPECT_EQ(screen.Text(52, 52, 16), "▓");
}

// Numbers shown in the Data window, top to bottom; lines that are not a number are skipped.
std::vector<long> DataWindowNumbers(const TextCapture& screen) {
  std::vector<long> numbers;
  // Rows 4 to 20 are 17 rows, so a full window yields 17 numbers.
  for (int row = 4; row <= 20; ++row) {  // row 21 has the cursor, perhaps a number half written
    const std::string line = screen.Text(6, 14, row);
    const size_t digits = line.find_first_not_of("0123456789");
    // The row does not begin with a digit, as when it is still blank.
    if (digits == 0) continue;
    numbers.push_back(std::stol(line.substr(0, digits)));
    // After the digits nothing but blanks may follow, which catches remains of a longer line under
    // a shorter one.
    EXPECT_EQ(line.find_first_not_of(' ', digits), std::string::npos) << line;
  }
  return numbers;
}

// Expects a capture whose window is already full; the caller waits for 17 numbers before it comes
// here.
void ExpectDataScreen(const TextCapture& data) {
  EXPECT_EQ(data.Text(1, 17, 25), "■ Please Wait... ");
  EXPECT_EQ(data.Text(5, 15, 3), "┌┤ Data ├─┐");
  EXPECT_EQ(data.Text(5, 5, 22), "└");
  EXPECT_EQ(data.Text(15, 15, 22), "┘");
  EXPECT_TRUE(data.AttributesAre(5, 15, 12, 0x1F));
  // The numbers scroll by in ascending order, one a line.
  const std::vector<long> numbers = DataWindowNumbers(data);
  EXPECT_EQ(numbers.size(), 17u);
  // Equal neighbours pass as well, so a number drawn twice does no harm.
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
}

// The factor comes from the batch file. It is compared with the one on the screen and with one
// worked out afresh from the time shown, so all three must agree.
void ExpectResultsScreen(const TextCapture& results, const std::string& factor) {
  EXPECT_EQ(results.Text(15, 17, 16), "┌──");
  EXPECT_EQ(results.Text(32, 48, 16), "─┤ Information ├─");
  // Columns 16 to 64 are the 49 columns inside the frame, whose sides are 15 and 65.
  const std::string elapsed = results.Text(16, 64, 17);
  const std::string label = "Elapsed Time in 10's of a second: ";
  ASSERT_EQ(elapsed.substr(0, label.size()), label);
  // The time runs from the end of the label to the next blank.
  const std::string time = elapsed.substr(label.size(), elapsed.find(' ', label.size()) - label.size());
  // Times come in whole tenths but are shown with two decimals, so the last digit must be 0, as in
  // 7.10.
  ASSERT_TRUE(IsDecimalNumber(time, 2) && time.back() == '0') << elapsed;
  ASSERT_EQ(elapsed.find_first_not_of(' ', label.size() + time.size()), std::string::npos) << elapsed;
  const double seconds = std::stod(time);
  EXPECT_GT(seconds, 0.0);
  char expected[32];
  // The same reference time as in the program: 7.10 seconds give 1.00, and 3.50 give 2.03.
  std::snprintf(expected, sizeof expected, "%.2f", 7.1 / seconds);
  EXPECT_EQ(factor, expected);
  // The label takes 42 of the 49 columns, so a factor such as 1.00 leaves 49 - 42 - 4 = 3 blanks
  // to the frame.
  EXPECT_EQ(results.Text(16, 64, 18), "The Parameter delay for this computer is: " + factor +
                                          std::string(49 - 42 - factor.size(), ' '));
  EXPECT_EQ(results.Text(16, 42, 19), "Run GO.BAT to play ZANBREL ");
  EXPECT_TRUE(results.AttributesAre(15, 65, 18, 0x1F));
  EXPECT_EQ(results.Text(1, 27, 25), "■ Writing GO.BAT to Disk...");
  // The window's bottom edge is row 20.
  EXPECT_EQ(results.Text(15, 17, 20), "└──");
  EXPECT_EQ(results.Text(65, 65, 20), "┘");
  EXPECT_EQ(results.Text(15, 15, 21), "▓");
  // The Data window is gone, the question's window below it is still there.
  EXPECT_EQ(results.Text(5, 5, 3), "▓");
  EXPECT_EQ(results.Text(5, 7, 8), "┌──");
}

TEST(SpeedsetRun, YesRunsTheTestShowsTheFactorAndWritesGoBat) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  // An old file is planted so that a factor found afterwards can come only from a rewritten one.
  WriteFileBytes(folder + "/GO.BAT", "old contents\r\n");
  // The workload takes about seven seconds and the results stay up for seven: look every
  // half second.
  constexpr int Looks = 50;
  std::string script = "idle\ntext question\npress Enter\n";
  // 50 looks of 500 ms reach 25 seconds, well past the 14 or so the program needs. The looks after
  // its end leave no capture, and that ends the loop below.
  for (int look = 1; look <= Looks; ++look) script += "wait 500ms\ntext look" + std::to_string(look) + "\n";
  const ProgramRun run = RunSpeedset(folder, script);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  TextCapture question;
  ASSERT_TRUE(question.Load(folder, "question"));
  ExpectQuestionScreen(question);

  const std::string batch = ReadFileBytes(folder + "/GO.BAT");
  // An empty factor means the text is not a batch file of the expected form; the later checks
  // would then have nothing to compare with.
  const std::string factor = BatchFileFactor(batch);
  ASSERT_NE(factor, "") << batch;

  bool dataSeen = false, resultsSeen = false;
  int resultsLooks = 0;
  for (int look = 1; look <= Looks; ++look) {
    TextCapture screen;
    if (!screen.Load(folder, "look" + std::to_string(look))) break;  // the program has ended
    // Looks taken while the window is still filling show fewer numbers and are passed over. The
    // first full one is checked, and later ones are not checked again.
    if (!dataSeen && screen.Text(5, 15, 3) == "┌┤ Data ├─┐" && DataWindowNumbers(screen).size() == 17) {
      dataSeen = true;
      ExpectDataScreen(screen);
    }
    // This line marks a look as showing the results. Each such look is counted, but the screen is
    // checked in full just once.
    if (screen.Shows("Run GO.BAT to play ZANBREL")) {
      ++resultsLooks;
      if (!resultsSeen) ExpectResultsScreen(screen, factor);
      resultsSeen = true;
    }
  }
  EXPECT_TRUE(dataSeen);
  EXPECT_TRUE(resultsSeen);
  // The results stay for seven seconds: 14 looks half a second apart.
  EXPECT_EQ(resultsLooks, 14);
}

TEST(SpeedsetRun, NoLeavesGoBatAsItWas) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  WriteFileBytes(folder + "/Go.Bat", "@Echo Off\r\nZanbrel.Exe 3.21\r\n");
  // Down moves the bar from Yes to No, and the capture is taken before Enter closes the box.
  const ProgramRun run = RunSpeedset(folder, "idle\npress Down\nidle\ntext no\npress Enter\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(folder + "/Go.Bat"), "@Echo Off\r\nZanbrel.Exe 3.21\r\n");
  TextCapture screen;
  ASSERT_TRUE(screen.Load(folder, "no"));
  EXPECT_EQ(screen.Text(25, 51, 16), "│   Yes" + std::string(18, ' ') + " │");
  EXPECT_EQ(screen.Text(25, 51, 17), "│ ■ No" + std::string(18, ' ') + "■ │");
  EXPECT_TRUE(screen.AttributesAre(27, 49, 17, 0x5F));
}

// The first Escape must bring back the same question, captured as "again". After the second, Up
// wraps from Yes to No and Enter answers, so the program ends without running the test.
TEST(SpeedsetRun, EscapeAsksTheQuestionAgain) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const ProgramRun run = RunSpeedset(
      folder, "idle\npress Escape\nidle\ntext again\npress Escape\nidle\npress Up\npress Enter\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  TextCapture again;
  ASSERT_TRUE(again.Load(folder, "again"));
  ExpectQuestionScreen(again);
  EXPECT_EQ(ReadFileBytes(folder + "/Go.Bat"), "");  // answered No: no batch file
}

// The small heap set through PC_HEAP makes opening a window fail. The program then ends by itself
// with code 1, which is why the script is empty.
TEST(SpeedsetRun, NoRoomForAWindowStopsWithItsMessage) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const ProgramRun run =
      RunHeadless("speedset", folder, "", {}, {{"PC_CAPTURE", folder}, {"PC_HEAP", "512"}});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("No Room on heap for window"), std::string::npos) << run.output;
}

}  // namespace
