/*
 * Loads a video BIOS image into memory and finds a character table in it by content, trying each
 * byte offset and testing a few glyphs whose shapes are known. The search works on the bytes the
 * read step stored, and both steps report failure as false with a message.
 */
#include "tools/fontgen/rom_tables.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The smiling face of code 1 at each height, as every PC draws it.
const uint8_t Smiley8[8] = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
const uint8_t Smiley14[14] = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x7E, 0x00, 0x00, 0x00};
const uint8_t Smiley16[16] = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD,
                              0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};

const uint8_t* SmileyOfHeight(int height) {
  return height == 8 ? Smiley8 : height == 14 ? Smiley14 : height == 16 ? Smiley16 : nullptr;
}

bool AllRowsAre(const uint8_t* rows, int height, uint8_t value) {
  for (int row = 0; row < height; ++row) {
    if (rows[row] != value) return false;
  }
  return true;
}

// Needs 256 * height readable bytes from `table`, since glyph DBh alone begins 219 * height bytes
// in. Where code 0 is not blank, && skips the other comparisons.
bool IsCharacterTable(const uint8_t* table, int height, const uint8_t* smiley) {
  auto glyph = [&](int code) { return table + code * height; };
  return AllRowsAre(glyph(0x00), height, 0x00) && std::memcmp(glyph(0x01), smiley, static_cast<size_t>(height)) == 0 &&
         AllRowsAre(glyph(0x20), height, 0x00) && AllRowsAre(glyph(0xDB), height, 0xFF);
}

}  // namespace

bool ReadRomImage(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the video BIOS image " + path;
    return false;
  }
  image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool FindCharacterTable(const std::vector<uint8_t>& image, int height, size_t& offset, std::string& error) {
  const uint8_t* smiley = SmileyOfHeight(height);
  const size_t tableSize = static_cast<size_t>(256 * height);
  int found = 0;
  // A height without a smiley skips the loop and ends in the "no" message, as does an image
  // shorter than one table.
  for (size_t at = 0; smiley != nullptr && at + tableSize <= image.size(); ++at) {
    if (!IsCharacterTable(&image[at], height, smiley)) continue;
    // The search goes on after the first match so that a second one is noticed.
    if (found++ == 0) offset = at;
  }
  if (found == 1) return true;
  error = "the image holds " + std::string(found == 0 ? "no" : "more than one") + " 8 x " + std::to_string(height) +
          " character table";
  return false;
}
