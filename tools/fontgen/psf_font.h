// Reading a gzip-packed PC screen font (PSF version 1 or 2) with its Unicode table.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PsfFont {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // each height * bytesPerRow bytes
  std::map<char32_t, int> glyphOfCharacter;  // first glyph the Unicode table gives a character
};

// Reads the font; false with a message in `error` when the file is missing or not a PSF font.
bool LoadPsfFont(const std::string& path, PsfFont& font, std::string& error);
