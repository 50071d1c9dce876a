/*
 * Turns the hand-written asset texts into arrays and structures. Every reader first loads the
 * whole file through LoadLines, then walks the lines by index, so that Fail can name the place of
 * an error. The readers judge form only: field counts, value ranges, row lengths and known
 * characters. Whether a level can be played or a score table is sorted is left to the checks that
 * run afterwards. After a failure the output may be partly filled and should not be used.
 */
#include "tools/assetc/asset_text.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

struct TextLines {
  std::vector<std::string> Lines;
  std::string Path;
};

bool LoadLines(const std::string& path, TextLines& text, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  text.Path = path;
  std::string line;
  while (std::getline(in, line)) {
    // Removes the carriage return of a CRLF file. Left in, it would make grid rows one character
    // too long and stop "end" and "legend" from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text.Lines.push_back(line);
  }
  return true;
}

// The index counts from 0 and the message from 1. It always returns false, so a reader can report
// and leave in one statement.
bool Fail(const TextLines& text, size_t index, const std::string& reason, std::string& error) {
  error = text.Path + ":" + std::to_string(index + 1) + ": " + reason;
  return false;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool IsComment(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == ';';
}

// Without a ';' find gives npos, and substr then keeps the whole line. Only the palette reader
// cuts comments off the end of a line; the others skip lines that begin with ';'.
std::string StripComment(const std::string& line) { return line.substr(0, line.find(';')); }

}  // namespace

bool ReadPaletteText(const std::string& path, PaletteBytes& palette, std::string& error) {
  TextLines text;
  if (!LoadLines(path, text, error)) return false;
  std::array<bool, 256> seen{};
  for (size_t i = 0; i < text.Lines.size(); ++i) {
    std::string content = StripComment(text.Lines[i]);
    if (IsBlank(content)) continue;
    std::istringstream fields(content);
    int index, red, green, blue;
    std::string rest;
    // The second half tries to read a fifth field and treats success as an error, so "3 0 0 0 0"
    // is refused.
    if (!(fields >> index >> red >> green >> blue) || (fields >> rest))
      return Fail(text, i, "expected: index red green blue", error);
    // The range test must come before seen[index] and the palette are indexed.
    if (index < 0 || index > 255) return Fail(text, i, "index outside 0..255", error);
    if (seen[index]) return Fail(text, i, "index " + std::to_string(index) + " given twice", error);
    for (int value : {red, green, blue})
      if (value < 0 || value > 63) return Fail(text, i, "colour value outside 0..63", error);
    seen[index] = true;
    palette[index * 3] = static_cast<uint8_t>(red);
    palette[index * 3 + 1] = static_cast<uint8_t>(green);
    palette[index * 3 + 2] = static_cast<uint8_t>(blue);
  }
  // Duplicates were refused above, so this completes the rule of one line per entry. It also means
  // that on success all 768 bytes have been written, even if the caller passed an uninitialised
  // array.
  for (int index = 0; index < 256; ++index)
    if (!seen[index]) {
      error = path + ": palette entry " + std::to_string(index) + " is missing";
      return false;
    }
  return true;
}

bool ReadPictureText(const std::string& path, std::vector<PictureGrid>& pictures, std::string& error) {
  TextLines text;
  if (!LoadLines(path, text, error)) return false;
  // One legend serves every picture in the file, so it must come before the first of them.
  std::map<char, uint8_t> legend;
  bool haveLegend = false;
  size_t i = 0;
  while (i < text.Lines.size()) {
    const std::string& line = text.Lines[i];
    if (IsBlank(line) || IsComment(line)) {
      ++i;
      continue;
    }
    // The keyword lines are compared exactly; "legend" or "end" with a trailing space does not
    // match.
    if (line == "legend") {
      if (haveLegend) return Fail(text, i, "a second legend", error);
      haveLegend = true;
      // Stops on the "end" line or past the last line. The test after the loop tells the two apart
      // and reports the last line of the file if "end" was missing.
      for (++i; i < text.Lines.size() && text.Lines[i] != "end"; ++i) {
        const std::string& entry = text.Lines[i];
        if (IsBlank(entry) || IsComment(entry)) continue;
        // The first character is the symbol itself and the number follows: "# 12 wall" maps '#' to
        // 12 and the description is not read. A space cannot be a symbol, and neither can ';',
        // because such a line was skipped as a comment.
        std::istringstream fields(entry.substr(1));
        int index;
        if (entry[0] == ' ' || !(fields >> index) || index < 0 || index > 255)
          return Fail(text, i, "expected: <character> <palette index 0..255> [description]", error);
        if (legend.count(entry[0])) return Fail(text, i, std::string("character '") + entry[0] + "' given twice", error);
        legend[entry[0]] = static_cast<uint8_t>(index);
      }
      if (i == text.Lines.size()) return Fail(text, i - 1, "legend without \"end\"", error);
      ++i;
      continue;
    }
    if (line.rfind("picture ", 0) != 0) return Fail(text, i, "expected \"legend\" or \"picture <number> <name>\"", error);
    if (!haveLegend) return Fail(text, i, "picture before the legend", error);
    PictureGrid picture;
    picture.Line = static_cast<int>(i + 1);
    // Skips the 8 characters of "picture ".
    std::istringstream fields(line.substr(8));
    if (!(fields >> picture.Number)) return Fail(text, i, "picture without a number", error);
    // The name is the rest of the line with inner spaces kept; it stays empty if nothing follows
    // the number.
    std::getline(fields >> std::ws, picture.Name);
    // Inside a grid nothing is skipped: a blank or comment line is taken as a row and has to meet
    // the same rules.
    for (++i; i < text.Lines.size() && text.Lines[i] != "end"; ++i) {
      const std::string& row = text.Lines[i];
      // The first row sets the width for the others. The explicit test for an empty row is needed
      // because an empty first row would match its own width of 0.
      if (picture.Height == 0) picture.Width = static_cast<int>(row.size());
      if (row.empty() || static_cast<int>(row.size()) != picture.Width)
        return Fail(text, i, "grid row of " + std::to_string(row.size()) + " characters, expected " +
                                 std::to_string(picture.Width), error);
      for (char c : row) {
        auto found = legend.find(c);
        if (found == legend.end()) return Fail(text, i, std::string("character '") + c + "' is not in the legend", error);
        picture.Pixels.push_back(found->second);
      }
      ++picture.Height;
    }
    if (i == text.Lines.size()) return Fail(text, i - 1, "picture without \"end\"", error);
    if (picture.Height == 0) return Fail(text, i, "empty picture", error);
    pictures.push_back(std::move(picture));
    ++i;
  }
  return true;
}

bool ReadLevelText(const std::string& path, BoardBytes& board, std::string& error) {
  TextLines text;
  if (!LoadLines(path, text, error)) return false;
  int row = 0;
  for (size_t i = 0; i < text.Lines.size(); ++i) {
    const std::string& line = text.Lines[i];
    // Blank lines are accepted before the first row and after the last. Between rows a blank line
    // falls through to the tests below and fails, so a gap in the grid is noticed.
    if (IsComment(line) || (IsBlank(line) && (row == 0 || row == BoardRows))) continue;
    if (row == BoardRows) return Fail(text, i, "more than 17 rows", error);
    if (static_cast<int>(line.size()) != BoardColumns)
      return Fail(text, i, "row of " + std::to_string(line.size()) + " characters, expected 30", error);
    // Counted up before the cells are stored, because BoardIndex takes rows and columns from 1.
    // The text runs row by row but the board column by column: the second character of the first
    // line lands at byte 17.
    ++row;
    for (int column = 1; column <= BoardColumns; ++column) {
      uint8_t value;
      switch (line[column - 1]) {
        case '#': value = 0; break;
        case '.': value = 1; break;
        case 'o': value = 2; break;
        default:
          return Fail(text, i, std::string("character '") + line[column - 1] + "' is not one of # . o", error);
      }
      board[BoardIndex(column, row)] = value;
    }
  }
  // Too many rows were caught in the loop, so only too few can get here.
  if (row != BoardRows) {
    error = path + ": " + std::to_string(row) + " rows, expected 17";
    return false;
  }
  return true;
}

bool ReadScoreText(const std::string& path, std::vector<ScoreEntry>& entries, std::string& error) {
  TextLines text;
  if (!LoadLines(path, text, error)) return false;
  for (size_t i = 0; i < text.Lines.size(); ++i) {
    const std::string& line = text.Lines[i];
    if (IsBlank(line) || IsComment(line)) continue;
    std::istringstream fields(line);
    ScoreEntry entry;
    // Read as a long so that the range can be tested before narrowing; 70000 would otherwise wrap
    // to 4464. Zero passes here and is refused by CheckScores.
    long levels;
    if (!(fields >> levels >> entry.Seconds)) return Fail(text, i, "expected: levels seconds name", error);
    if (levels < 0 || levels > 65535) return Fail(text, i, "level count outside 0..65535", error);
    entry.Levels = static_cast<uint16_t>(levels);
    // From "12 340.5 RED FOX" this takes "RED FOX", inner space included. Trailing blanks are
    // removed next, since they would count towards the name's length.
    std::getline(fields >> std::ws, entry.Name);
    while (!entry.Name.empty() && (entry.Name.back() == ' ' || entry.Name.back() == '\t')) entry.Name.pop_back();
    entry.Line = static_cast<int>(i + 1);
    entries.push_back(entry);
  }
  return true;
}
