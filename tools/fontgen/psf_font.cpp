/*
 * Loads a console font in either PSF version and records which glyph shows which Unicode
 * character. The whole file is unpacked into memory, the header is reduced to a common set of
 * sizes and offsets, and the glyph bitmaps are cut out. The table after the bitmaps is then walked
 * once, in glyph order. The two versions differ in the header and in how the table is encoded, but
 * share everything between.
 */
#include "tools/fontgen/psf_font.h"

#include <zlib.h>

namespace {

constexpr uint8_t Psf1Magic0 = 0x36, Psf1Magic1 = 0x04;
constexpr uint8_t Psf1Mode512 = 0x01, Psf1ModeHasTable = 0x02, Psf1ModeSequences = 0x04;
constexpr uint32_t Psf2Magic = 0x864AB572;
constexpr uint32_t Psf2HasTable = 0x01;

// gzread passes uncompressed files through unchanged, so plain fonts load too. It returns 0 at the
// end of the data and a negative count on an error, which is what ok tells apart.
bool ReadGzipFile(const std::string& path, std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t buffer[16384];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
  bool ok = count == 0;
  gzclose(file);
  return ok;
}

// The top byte is widened before its shift, because shifting it as an int could reach the sign
// bit. The caller must make sure that four bytes are there.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// One UTF-8 character at `at`, advancing it; 0xFFFFFFFF on a malformed sequence.
char32_t NextUtf8(const std::vector<uint8_t>& bytes, size_t& at) {
  uint8_t lead = bytes[at++];
  int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t character = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so a 0xFF terminator that cuts a character short is
    // still seen by the caller's loop. The lead byte is always consumed, so that loop moves on.
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return 0xFFFFFFFF;
    character = character << 6 | (bytes[at++] & 0x3F);
  }
  return character;
}

void MapCharacter(PsfFont& font, char32_t character, int glyph) {
  font.glyphOfCharacter.emplace(character, glyph);  // the first mapping stays
}

}  // namespace

bool LoadPsfFont(const std::string& path, PsfFont& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadGzipFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  size_t tableAt = 0;
  size_t glyphCount = 0;
  size_t glyphBytes = 0;
  size_t glyphsAt = 0;
  bool hasTable = false;
  bool psf2 = false;
  if (bytes.size() >= 4 && bytes[0] == Psf1Magic0 && bytes[1] == Psf1Magic1) {
    font.width = 8;
    font.height = bytes[3];
    glyphCount = (bytes[2] & Psf1Mode512) ? 512 : 256;
    // Either flag means that a table follows the glyphs.
    hasTable = (bytes[2] & (Psf1ModeHasTable | Psf1ModeSequences)) != 0;
    glyphsAt = 4;
    glyphBytes = font.height;
  } else if (bytes.size() >= 32 && Little32(bytes, 0) == Psf2Magic) {
    psf2 = true;
    glyphsAt = Little32(bytes, 8);
    hasTable = (Little32(bytes, 12) & Psf2HasTable) != 0;
    glyphCount = Little32(bytes, 16);
    glyphBytes = Little32(bytes, 20);
    font.height = static_cast<int>(Little32(bytes, 24));
    font.width = static_cast<int>(Little32(bytes, 28));
  } else {
    error = path + " is not a PSF font";
    return false;
  }
  // Rows are padded to whole bytes: a width of 9 takes 2 bytes, so a glyph 16 rows high must have
  // 32.
  font.bytesPerRow = (font.width + 7) / 8;
  tableAt = glyphsAt + glyphCount * glyphBytes;
  if (font.height <= 0 || glyphBytes != static_cast<size_t>(font.height * font.bytesPerRow) ||
      tableAt > bytes.size()) {
    error = path + " is a damaged PSF font";
    return false;
  }
  // Glyphs are appended, so the glyph numbers stored in the map match their positions only if font
  // arrives empty.
  for (size_t i = 0; i < glyphCount; ++i) {
    font.glyphs.emplace_back(bytes.begin() + static_cast<long>(glyphsAt + i * glyphBytes),
                             bytes.begin() + static_cast<long>(glyphsAt + (i + 1) * glyphBytes));
  }
  // Without the table no character could be matched to a glyph, so this counts as a failure
  // although the bitmaps were read.
  if (!hasTable) {
    error = path + " has no Unicode table";
    return false;
  }
  // The table: for each glyph its characters, then (after a sequence mark) multi-character
  // sequences, which are skipped, then the glyph's terminator.
  size_t at = tableAt;
  for (size_t glyph = 0; glyph < glyphCount && at < bytes.size(); ++glyph) {
    // Reset for each glyph, as a sequence mark holds only up to that glyph's terminator.
    bool inSequence = false;
    if (psf2) {
      while (at < bytes.size() && bytes[at] != 0xFF) {
        if (bytes[at] == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        char32_t character = NextUtf8(bytes, at);
        if (!inSequence && character != 0xFFFFFFFF) MapCharacter(font, character, static_cast<int>(glyph));
      }
      // Steps over the 0xFF terminator to the next glyph's list.
      ++at;
    } else {
      // This version stores 16-bit units, low byte first, so both bytes must be present before
      // reading.
      while (at + 1 < bytes.size()) {
        char32_t character = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        if (character == 0xFFFF) break;
        if (character == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) MapCharacter(font, character, static_cast<int>(glyph));
      }
    }
  }
  return true;
}
