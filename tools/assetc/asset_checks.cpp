/*
 * Each check takes data already parsed into memory, stops at the first rule it finds broken,
 * writes one reason into error and returns false; on success error is left as it was. The messages
 * name a cell, sprite, picture or line but not the file, so the caller puts the path in front.
 * Both picture checks end in CheckColours, which compares the pixels with the palette. The limits
 * kept here are also what the encoders rely on when they fill fixed-size fields.
 */
#include "tools/assetc/asset_checks.h"

#include <array>
#include <cctype>

namespace {

bool IsExplosion(int number) { return number >= 15 && number <= 17; }

std::string CellText(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

// A visible pixel (any index but 0) must use an entry the palette gives a colour: an all-black
// entry other than 0 is a spare one.
bool CheckColours(const PictureGrid& picture, const PaletteBytes& palette, std::string& error) {
  for (size_t i = 0; i < picture.Pixels.size(); ++i) {
    int index = picture.Pixels[i];
    // Three palette bytes belong to each index, so pixel value 5 looks at bytes 15 to 17. Index 0
    // is exempt and may be black.
    if (index != 0 && palette[index * 3] == 0 && palette[index * 3 + 1] == 0 && palette[index * 3 + 2] == 0) {
      error = "picture " + std::to_string(picture.Number) + " uses palette entry " + std::to_string(index) +
              ", which is unassigned (black)";
      return false;
    }
  }
  if (static_cast<long>(picture.Width) * picture.Height > 65535) {
    error = "picture " + std::to_string(picture.Number) + " has more than 65535 pixels";
    return false;
  }
  return true;
}

// The cast matters: isalnum is undefined for a negative value, which a plain char above 127 can
// be.
bool IsNameCharacter(char c) { return c == ' ' || std::isalnum(static_cast<unsigned char>(c)); }

// More levels win; with equal levels the lower average time per level wins, so 4 levels in 120 s
// (30 each) beat 4 in 160 s (40 each). Equal entries are not better than each other. Both Levels
// must be at least 1, because they are divisors.
bool Better(const ScoreEntry& a, const ScoreEntry& b) {
  if (a.Levels != b.Levels) return a.Levels > b.Levels;
  return a.Seconds / a.Levels < b.Seconds / b.Levels;
}

}  // namespace

bool CheckLevel(const BoardBytes& board, std::string& error) {
  // This goes first because the tests below treat every value other than 0 as open.
  for (int i = 0; i < BoardCells; ++i)
    if (board[i] > 2) {
      error = "cell value " + std::to_string(board[i]) + " outside 0..2";
      return false;
    }
  if (board[BoardIndex(StartColumn, StartRow)] == 0) {
    error = "the start cell (" + CellText(StartColumn, StartRow) + ") is blocked";
    return false;
  }
  // No pocket at the start: the marker must be able to leave the start cell every way, since
  // the side sentries fire along its row as soon as a life begins.
  const int around[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  // The neighbours are columns 16 to 18 and rows 7 to 9, all inside the 30 x 17 board, so no range
  // test is made here. A start cell on the edge would need one.
  for (const auto& step : around)
    if (board[BoardIndex(StartColumn + step[0], StartRow + step[1])] == 0) {
      error = "the start cell (" + CellText(StartColumn, StartRow) + ") is walled in: " +
              CellText(StartColumn + step[0], StartRow + step[1]) + " next to it is blocked";
      return false;
    }
  // A flood fill from the start cell through open cells, with pending as a stack. It ends because
  // a cell is pushed at most once.
  std::array<bool, BoardCells> reached{};
  std::vector<std::pair<int, int>> pending{{StartColumn, StartRow}};
  reached[BoardIndex(StartColumn, StartRow)] = true;
  while (!pending.empty()) {
    auto [column, row] = pending.back();
    pending.pop_back();
    const int steps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const auto& step : steps) {
      int c = column + step[0], r = row + step[1];
      // The range test has to come before BoardIndex, since a row past the end would silently name
      // a cell of the next column: column 3, row 18 gives 2 * 17 + 17 = 51, which is also column
      // 4, row 1.
      if (c < 1 || c > BoardColumns || r < 1 || r > BoardRows) continue;
      int index = BoardIndex(c, r);
      if (board[index] == 0 || reached[index]) continue;
      // Marked when pushed, not when popped, so that two neighbours cannot both queue the same
      // cell.
      reached[index] = true;
      pending.push_back({c, r});
    }
  }
  int marked = 0;
  for (int column = 1; column <= BoardColumns; ++column)
    for (int row = 1; row <= BoardRows; ++row) {
      if (board[BoardIndex(column, row)] != 2) continue;
      ++marked;
      if (!reached[BoardIndex(column, row)]) {
        error = "the marked cell at " + CellText(column, row) + " cannot be reached from the start cell";
        return false;
      }
    }
  if (marked == 0) {
    error = "no marked cell";
    return false;
  }
  return true;
}

bool CheckTitle(const PictureGrid& title, const PaletteBytes& palette, std::string& error) {
  if (title.Height > TitleMaxHeight || title.Width > ScreenWidth) {
    error = "title picture is " + std::to_string(title.Width) + " x " + std::to_string(title.Height) +
            ", at most 320 x 56 allowed";
    return false;
  }
  return CheckColours(title, palette, error);
}

bool CheckSpriteSet(const std::vector<PictureGrid>& sprites, const PaletteBytes& palette, std::string& error) {
  if (sprites.size() != SpriteCount) {
    error = std::to_string(sprites.size()) + " sprites, expected 19";
    return false;
  }
  for (size_t i = 0; i < sprites.size(); ++i) {
    const PictureGrid& sprite = sprites[i];
    int number = static_cast<int>(i) + 1;
    std::string where = "sprite " + std::to_string(number) + " (line " + std::to_string(sprite.Line) + ")";
    // Position and number must agree. Together with the count test this rules out gaps, duplicates
    // and a changed order.
    if (sprite.Number != number) {
      error = where + " is numbered " + std::to_string(sprite.Number);
      return false;
    }
    // Sprites 15 to 17 may be anything from 10 to 64 pixels on each side, not necessarily square;
    // the others are exactly one cell.
    if (IsExplosion(number) ? (sprite.Width < CellSize || sprite.Height < CellSize || sprite.Width > 64 ||
                               sprite.Height > 64)
                            : (sprite.Width != CellSize || sprite.Height != CellSize)) {
      error = where + " is " + std::to_string(sprite.Width) + " x " + std::to_string(sprite.Height) +
              (IsExplosion(number) ? ", expected 10 x 10 to 64 x 64" : ", expected 10 x 10");
      return false;
    }
    if (!CheckColours(sprite, palette, error)) return false;
  }
  return true;
}

bool CheckScores(const std::vector<ScoreEntry>& entries, std::string& error) {
  if (entries.size() != 10) {
    error = std::to_string(entries.size()) + " places, expected 10";
    return false;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const ScoreEntry& entry = entries[i];
    std::string where = "line " + std::to_string(entry.Line) + ": ";
    // Tested before Better is called, which divides by Levels. The entry above has passed the same
    // test in the previous round.
    if (entry.Levels < 1) {
      error = where + "a place needs at least one level";
      return false;
    }
    // Written as a negation so that a NaN, for which every comparison is false, is rejected too.
    if (!(entry.Seconds > 0) || entry.Seconds > 1e6) {
      error = where + "time outside 0..1000000 seconds";
      return false;
    }
    // EncodeHighScores copies the name into a 10-byte field without a length test of its own. An
    // empty name passes.
    if (entry.Name.size() > 10) {
      error = where + "name longer than 10 characters";
      return false;
    }
    for (char c : entry.Name)
      if (!IsNameCharacter(c)) {
        error = where + "name character '" + c + "' cannot be typed in the name field";
        return false;
      }
    // Only neighbours are compared, which is enough to prove the whole table sorted. Ties pass in
    // either order.
    if (i > 0 && Better(entry, entries[i - 1])) {
      error = where + "better than the place above it: the table must be sorted";
      return false;
    }
  }
  return true;
}
