// The compiled game folder: every file the game reads at start-up and during play, checked in
// the exact formats the game's readers expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/real48.h"
#include "tests/support/test_support.h"

namespace {

const std::string GameDir = ZANBREL_GAME_DIR;
// A board has 30 x 17 = 510 cells, which is the exact size in bytes of a level file.
constexpr int Columns = 30;
constexpr int Rows = 17;

bool FileExists(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

// Pads the number to four digits: level 7 gives /Zanb0007.Rel under the game folder.
std::string LevelPath(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/Zanb%04d.Rel", level);
  return GameDir + name;
}

// The cast keeps bytes above 127 from turning negative where char is signed. at() throws past the
// end, so a short file fails the test instead of reading stray memory.
uint8_t Byte(const std::string& data, size_t offset) { return static_cast<uint8_t>(data.at(offset)); }
// Low byte first: the bytes 0x40 0x01 give 0x0140, or 320.
uint32_t Word(const std::string& data, size_t offset) { return Byte(data, offset) | Byte(data, offset + 1) << 8; }
uint32_t Long(const std::string& data, size_t offset) { return Word(data, offset) | Word(data, offset + 2) << 16; }

struct Picture {
  bool Packed = false;
  bool HasPalette = false;
  uint32_t Width = 0, Height = 0;
  std::string Palette;
  std::vector<uint8_t> Pixels;
};

// One picture record as the game reads it: header, optional palette, plain or packed pixels.
Picture ReadRecord(const std::string& record) {
  Picture picture;
  EXPECT_GE(record.size(), 23u);
  // EXPECT_GE records the failure but lets the function go on, so this return keeps the header
  // reads in range. The last of them takes bytes 21 and 22, hence 23.
  if (record.size() < 23) return picture;
  EXPECT_EQ(record.substr(4, 4), std::string("\x03SQU"));
  picture.Packed = record[17] == '+';
  picture.HasPalette = record[18] == '+';
  picture.Width = Word(record, 19);
  picture.Height = Word(record, 21);
  size_t offset = 23;
  if (picture.HasPalette) {
    // 256 colours of three bytes each.
    picture.Palette = record.substr(offset, 768);
    offset += 768;
  }
  if (!picture.Packed) {
    picture.Pixels.assign(record.begin() + static_cast<long>(offset), record.end());
    return picture;
  }
  // A code up to 192 is itself a pixel. A higher one repeats the next byte code - 192 times: 195,
  // 5 gives three pixels of 5. A single pixel of colour 200 therefore has to be stored as 193,
  // 200.
  while (offset < record.size()) {
    uint8_t code = Byte(record, offset++);
    if (code <= 192) {
      picture.Pixels.push_back(code);
      continue;
    }
    EXPECT_LT(offset, record.size()) << "a run code without its value at the end";
    if (offset == record.size()) break;
    picture.Pixels.insert(picture.Pixels.end(), code - 192, Byte(record, offset++));
  }
  return picture;
}

// Splits a file into records by the length in the first four bytes of each, which counts those
// four bytes too. One to three bytes left over at the end stop the loop and fail the final check
// on offset.
std::vector<Picture> ReadGroup(const std::string& file) {
  std::vector<Picture> pictures;
  size_t offset = 0;
  while (offset + 4 <= file.size()) {
    uint32_t length = Long(file, offset);
    EXPECT_GE(length, 23u) << "record " << pictures.size() + 1;
    EXPECT_LE(offset + length, file.size()) << "record " << pictures.size() + 1;
    // Must leave the loop here: a length of 0 would keep offset where it is and never end, and one
    // past the end would hand ReadRecord a cut record.
    if (length < 23 || offset + length > file.size()) break;
    pictures.push_back(ReadRecord(file.substr(offset, length)));
    offset += length;
  }
  EXPECT_EQ(offset, file.size()) << "the records do not end where the file ends";
  return pictures;
}

// Counts up from level 1 and stops at the first number without a file, so files after a gap are
// not counted.
int CountLevels() {
  int count = 0;
  while (FileExists(LevelPath(count + 1))) ++count;
  return count;
}

// Relative luminance of a palette colour as the screen shows it (six bits widened to eight).
double Luminance(const std::string& palette, int index) {
  double linear[3];
  for (int k = 0; k < 3; ++k) {
    int six = Byte(palette, index * 3 + k);
    // Copying the top two bits into the bottom makes the range full: 63 becomes 255 and 32 becomes
    // 130.
    double c = ((six << 2) | (six >> 4)) / 255.0;
    // Undoes the sRGB curve, because the weights below hold for linear light only.
    linear[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  // The weights add up to 1, so full white has luminance 1 and black 0.
  return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

// The lighter colour goes on top, so the order of a and b does not matter. Equal colours give 1,
// white on black 1.05 / 0.05 = 21. The 0.05 also keeps black from causing a division by zero.
double Contrast(const std::string& palette, int a, int b) {
  double la = Luminance(palette, a), lb = Luminance(palette, b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(GameData, LevelFilesAreNumberedWithoutGapsAndEnough) {
  int count = CountLevels();
  EXPECT_GE(count, 24);
  EXPECT_LE(count, 254);
  EXPECT_FALSE(FileExists(LevelPath(count + 1)));
}

TEST(GameData, EveryLevelIsPlayableFromTheStartCell) {
  int count = CountLevels();
  // Without this, an empty folder would pass, as the loop would have no level to look at.
  ASSERT_GT(count, 0);
  for (int level = 1; level <= count; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::string board = ReadFileBytes(LevelPath(level));
    ASSERT_EQ(board.size(), 510u);
    // Cells are stored column after column and counted from 1: the start cell (17, 8) is at 16 *
    // 17 + 7 = 279.
    auto cell = [&](int column, int row) { return Byte(board, (column - 1) * Rows + (row - 1)); };
    int marked = 0;
    for (size_t i = 0; i < board.size(); ++i) {
      ASSERT_LE(Byte(board, i), 2) << "at offset " << i;
      // The comparison adds 1 for a marked cell (2) and 0 for others.
      marked += Byte(board, i) == 2;
    }
    EXPECT_GT(marked, 0);
    ASSERT_NE(cell(17, 8), 0) << "the start cell is blocked";
    // All four neighbours must be open, not just one.
    for (auto [column, row] : {std::pair{17, 7}, {18, 8}, {17, 9}, {16, 8}})
      EXPECT_NE(cell(column, row), 0) << "the start cell is walled in at column " << column << ", row " << row;
    // A flood fill from the start cell over all cells that are not 0. The order of visits does not
    // matter, only which cells end up in reached.
    std::vector<bool> reached(510, false);
    std::vector<std::pair<int, int>> pending{{17, 8}};
    reached[16 * Rows + 7] = true;
    while (!pending.empty()) {
      auto [column, row] = pending.back();
      pending.pop_back();
      for (auto [dc, dr] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
        int c = column + dc, r = row + dr;
        // The range tests have to come first. Row 18 of column 1 would otherwise give offset 17,
        // which is row 1 of column 2, and the fill would leak across the edge.
        if (c < 1 || c > Columns || r < 1 || r > Rows || cell(c, r) == 0 || reached[(c - 1) * Rows + r - 1]) continue;
        // Marked when pushed, not when popped, so a cell enters the list once and the loop must
        // end.
        reached[(c - 1) * Rows + r - 1] = true;
        pending.push_back({c, r});
      }
    }
    for (int column = 1; column <= Columns; ++column) {
      for (int row = 1; row <= Rows; ++row) {
        if (cell(column, row) != 2) continue;
        EXPECT_TRUE(reached[(column - 1) * Rows + row - 1]) << "unreachable mark at column " << column << ", row " << row;
      }
    }
  }
}

TEST(GameData, SpriteGroupHoldsNineteenPicturesOfTheRightSizes) {
  std::string file = ReadFileBytes(GameDir + "/ZanbRel.SGP");
  std::vector<Picture> sprites = ReadGroup(file);
  // Stops the test on a wrong count, because the sprite numbers used below index straight into the
  // vector.
  ASSERT_EQ(sprites.size(), 19u);
  for (size_t i = 0; i < sprites.size(); ++i) {
    int number = static_cast<int>(i) + 1;
    SCOPED_TRACE("sprite " + std::to_string(number));
    const Picture& sprite = sprites[i];
    // For packed sprites this also proves that the runs unpack to the right number of pixels.
    EXPECT_EQ(sprite.Pixels.size(), sprite.Width * sprite.Height) << "pixel data is not width x height";
    if (number >= 15 && number <= 17) {
      EXPECT_GE(sprite.Width, 10u);
      EXPECT_GE(sprite.Height, 10u);
    } else {
      EXPECT_EQ(sprite.Width, 10u);
      EXPECT_EQ(sprite.Height, 10u);
    }
  }
  // Colour 0 is transparent: the shield must leave the marker visible, the marks the floor.
  for (int number : {10, 18, 19}) {
    int transparent = 0;
    // These three sprites are 10 x 10, so more than 30 of their 100 pixels must be colour 0.
    for (uint8_t pixel : sprites[number - 1].Pixels) transparent += pixel == 0;
    EXPECT_GT(transparent, 30) << "sprite " << number;
  }
  // The floor tile is drawn opaque: no pixel of it may be the black of a blocked cell.
  for (uint8_t pixel : sprites[0].Pixels) EXPECT_NE(pixel, 0);
}

TEST(GameData, TitlePictureCarriesThePaletteAndFitsTheTopOfTheScreen) {
  std::string file = ReadFileBytes(GameDir + "/ZanbRel.SQU");
  ASSERT_GE(file.size(), 23u + 768u);
  // The file is a single record, so its length field must cover all of it.
  EXPECT_EQ(Long(file, 0), file.size());
  Picture title = ReadRecord(file);
  ASSERT_TRUE(title.HasPalette);
  EXPECT_LE(title.Height, 56u);
  EXPECT_LE(title.Width, 320u);
  EXPECT_EQ(title.Pixels.size(), title.Width * title.Height);
  // Components have six bits; Luminance widens them on that assumption.
  for (uint8_t component : title.Palette) EXPECT_LE(component, 63);
  EXPECT_EQ(title.Palette.substr(0, 3), std::string(3, '\0')) << "colour 0 is the black of panels and blocked cells";
  // The text ramps (244-249 in play, to 250 on the loading screen) must stand out from the
  // black screen and from every colour of the floor tile.
  std::vector<Picture> sprites = ReadGroup(ReadFileBytes(GameDir + "/ZanbRel.SGP"));
  ASSERT_FALSE(sprites.empty());
  std::vector<int> uses(256, 0);
  for (uint8_t pixel : sprites[0].Pixels) ++uses[pixel];
  // The colour that fills most of the floor tile; on a tie the lowest index wins.
  int floorBase = static_cast<int>(std::max_element(uses.begin(), uses.end()) - uses.begin());
  for (int index = 244; index <= 250; ++index) {
    SCOPED_TRACE("text colour " + std::to_string(index));
    EXPECT_GE(Contrast(title.Palette, index, 0), 7.0);
    // The main floor colour has a stricter limit than the 3.0 asked of each colour the tile uses,
    // however rare.
    EXPECT_GE(Contrast(title.Palette, index, floorBase), 4.5);
    for (int floor = 0; floor < 256; ++floor) {
      if (uses[floor] == 0) continue;
      EXPECT_GE(Contrast(title.Palette, index, floor), 3.0) << "floor colour " << floor;
    }
  }
}

TEST(GameData, HighScoreTableHasTenSortedPlaces) {
  std::string table = ReadFileBytes(GameDir + "/Zanbrel.Hig");
  // Ten records of 19 bytes.
  ASSERT_EQ(table.size(), 190u);
  double previousAverage = 0;
  // Start values that let the first place pass with any level count below 65535.
  uint32_t previousLevels = 0xFFFF;
  for (int place = 0; place < 10; ++place) {
    SCOPED_TRACE("place " + std::to_string(place + 1));
    std::string record = table.substr(place * 19, 19);
    EXPECT_GE(Byte(record, 0), 1);
    EXPECT_LE(Byte(record, 0), 10);
    Real48 time;
    for (int k = 0; k < 6; ++k) time.bytes[k] = Byte(record, 11 + k);
    double seconds = Real48ToDouble(time);
    uint32_t levels = Word(record, 17);
    // Has to stop the test, since the average divides by this number.
    ASSERT_GE(levels, 1u);
    EXPECT_GT(seconds, 0);
    double average = seconds / levels;
    // More levels rank higher; with equal levels the lower average time does. Five levels in 100 s
    // (average 20) stand before five in 110 s (22), but after six levels at any speed. The average
    // is thus compared only within the same level count.
    EXPECT_TRUE(levels < previousLevels || (levels == previousLevels && average >= previousAverage))
        << "not sorted as the game ranks";
    previousLevels = levels;
    previousAverage = average;
  }
}

}  // namespace
