// Finding the PC's character tables in a video BIOS ROM image. Each table is 256 glyphs of one
// row byte each from the top, bit 7 the leftmost pixel: 256 x height bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole image; false with a message in `error` when it cannot be read.
bool ReadRomImage(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// The offset of the table of `height` rows (8, 14 or 16): the one place where code 0 and the
// space are blank, code 1 is the smiling face and code DBh the full block of that height. False
// with a message in `error` when no place, or more than one, fits.
bool FindCharacterTable(const std::vector<uint8_t>& image, int height, size_t& offset, std::string& error);
