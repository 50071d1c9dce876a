/*
 * Builds the input of the shell tests and reads back what a run leaves behind. A test sets the
 * command line, prepares a game folder with its own levels and score bytes, and afterwards
 * compares snaps and score places with what it expects. The two score functions share one 19-byte
 * record layout, so a change to one must be made in the other.
 */
#include "tests/game/shell_test_support.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

#include "machine/memory.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

void SetArguments(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ZANBREL.EXE");
  // The statics keep the strings and the pointer array alive after the return; the next call
  // replaces both.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts = arguments;
  pointers.clear();
  // The pointers are taken only once the strings are in their final place. The closing null
  // follows the argv convention and is not counted in the size passed on.
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  SetCommandLine(static_cast<int>(texts.size()), pointers.data());
}

namespace {
// An 8-bit indexed PNG from an open file into `snap`; false when libpng gives up on it.
bool ReadIndexedPng(FILE* file, Snap& snap) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a non-zero value, so it must be set
  // before the first read.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // Packing spreads pixels of less than 8 bits to one byte each, so a row holds one index per
  // byte.
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
      png_get_bit_depth(png, info) == 8) {
    snap.width = static_cast<int>(png_get_image_width(png, info));
    snap.height = static_cast<int>(png_get_image_height(png, info));
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < snap.height; ++y)
      snap.pixels.insert(snap.pixels.end(), rows[y], rows[y] + snap.width);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace

Snap ReadSnap(const std::string& path) {
  Snap snap;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return snap;
  if (!ReadIndexedPng(file, snap)) snap = Snap{};
  std::fclose(file);
  return snap;
}

int TextMismatches(const Snap& snap, int x, int y, const std::string& text, bool backgroundZero) {
  // The font of the machine's ROM (a test machine must be on).
  const uint8_t* font = RealPointer(RomFontSegment, RomFontOffset);
  static const int ramp[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
  int mismatches = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = font[8 * static_cast<uint8_t>(text[i]) + row];
      // The ramp runs on diagonally through the text: row 3 of the second character has (8 + 3) %
      // 10 = 1, so colour 245.
      const int colour = 244 + ramp[(8 * i + row) % 10];
      for (int k = 0; k < 8; ++k) {
        const int px = x + 8 * static_cast<int>(i) + k, py = y + row;
        // Pixels beyond the right or bottom edge are not counted, so an empty snap gives 0
        // mismatches.
        if (px >= snap.width || py >= snap.height) continue;
        const bool set = bits & (0x80 >> k);
        if (set && snap.At(px, py) != colour) ++mismatches;
        if (!set && backgroundZero && snap.At(px, py) != 0) ++mismatches;
      }
    }
  }
  return mismatches;
}

TempFolder MakeGameFolderWithoutLevels() {
  TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Four letters, four characters that are not checked, and the extension make 12.
    if (name.size() == 12 && (name.rfind("Zanb", 0) == 0 || name.rfind("ZANB", 0) == 0) &&
        (name.substr(8) == ".Rel" || name.substr(8) == ".REL"))
      std::filesystem::remove(entry.path());
  }
  return temp;
}

void WriteLevel(const std::string& folder, int level, uint8_t cell) {
  char name[32];
  std::snprintf(name, sizeof name, "/Zanb%04d.Rel", level);
  WriteFileBytes(folder + name, std::string(510, static_cast<char>(cell)));
}

std::string ScoreFileBytes(const std::vector<ScorePlace>& places) {
  std::string bytes;
  for (const ScorePlace& place : places) {
    // Byte 0 is the name's length, 1 to 10 the name, 11 to 16 the time and 17 to 18 the levels,
    // low byte first. An eleventh character of a name would be overwritten by the time.
    std::string record(19, '\0');
    record[0] = static_cast<char>(place.name.size());
    record.replace(1, place.name.size(), place.name);
    const Real48 time = Real48FromDouble(place.seconds);
    record.replace(11, 6, reinterpret_cast<const char*>(time.bytes), 6);
    record[17] = static_cast<char>(place.levels & 0xFF);
    record[18] = static_cast<char>(place.levels >> 8);
    bytes += record;
  }
  return bytes;
}

std::vector<ScorePlace> ScoreFilePlaces(const std::string& bytes) {
  std::vector<ScorePlace> places;
  // An incomplete record at the end is left out, and reading stops after ten places.
  for (size_t at = 0; at + 19 <= bytes.size() && places.size() < 10; at += 19) {
    ScorePlace place;
    place.name = bytes.substr(at + 1, static_cast<uint8_t>(bytes[at]));
    Real48 time;
    for (int i = 0; i < 6; ++i) time.bytes[i] = static_cast<uint8_t>(bytes[at + 11 + i]);
    place.seconds = Real48ToDouble(time);
    place.levels = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 17]) |
                                         static_cast<uint8_t>(bytes[at + 18]) << 8);
    places.push_back(place);
  }
  return places;
}
