/*
 * Converts between parsed pictures or scores and their byte layouts, with every multi-byte integer
 * stored low byte first. EncodePicture builds a record around the output of PackPixels, and
 * DecodePicture reverses it through UnpackPixels. DecodeGroup finds the records of a group solely
 * by the length each one starts with, so that length has to count the whole record. The encoders
 * expect input that has passed the asset checks, while the decoders test sizes before they read.
 */
#include "tools/assetc/asset_formats.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/real48.h"

namespace {

constexpr uint8_t FlagSet = '+';
constexpr uint8_t FlagClear = '-';
constexpr int LargestPlainCode = 192;
constexpr int LongestRun = 63;

void PutWord(Bytes& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const uint8_t* data) { return static_cast<uint16_t>(data[0] | data[1] << 8); }

uint32_t GetLong(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

}  // namespace

// Runs are cut at 63 because 192 + 63 = 255 is the largest code: 100 pixels of value 7 become 255,
// 7, 229, 7.
Bytes PackPixels(const std::vector<uint8_t>& pixels) {
  Bytes packed;
  size_t i = 0;
  while (i < pixels.size()) {
    uint8_t value = pixels[i];
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == value && run < LongestRun) ++run;
    // A lone value above 192 would be read as a run code, so it is written as a run of one: 200
    // becomes 193, 200. Such pixels double in size, which is why packing can make a picture
    // larger.
    if (run == 1 && value <= LargestPlainCode) {
      packed.push_back(value);
    } else {
      packed.push_back(static_cast<uint8_t>(LargestPlainCode + run));
      packed.push_back(value);
    }
    i += run;
  }
  return packed;
}

bool UnpackPixels(const uint8_t* data, size_t size, size_t count, std::vector<uint8_t>& pixels) {
  pixels.clear();
  size_t i = 0;
  while (i < size) {
    uint8_t code = data[i++];
    size_t run = 1;
    uint8_t value = code;
    if (code > LargestPlainCode) {
      // A run code as the last byte has no value to repeat.
      if (i == size) return false;
      run = code - LargestPlainCode;
      value = data[i++];
    }
    // Tested before inserting, so damaged data cannot grow pixels beyond count.
    if (pixels.size() + run > count) return false;
    pixels.insert(pixels.end(), run, value);
  }
  return pixels.size() == count;
}

// Passing a null palette leaves the palette out and clears its flag. Width and height are cut to
// 16 bits, so they must fit.
Bytes EncodePicture(const PictureGrid& picture, const PaletteBytes* palette) {
  Bytes packed = PackPixels(picture.Pixels);
  // On a tie the plain form is kept. The reference below then binds to one of the two buffers
  // without copying it.
  bool usePacked = packed.size() < picture.Pixels.size();
  const Bytes& pixels = usePacked ? packed : picture.Pixels;
  Bytes record(SquHeaderSize, 0);
  record.reserve(SquHeaderSize + (palette ? palette->size() : 0) + pixels.size());
  record[4] = 3;
  record[5] = 'S';
  record[6] = 'Q';
  record[7] = 'U';
  record[17] = usePacked ? FlagSet : FlagClear;
  record[18] = palette ? FlagSet : FlagClear;
  PutWord(record, 19, static_cast<uint16_t>(picture.Width));
  PutWord(record, 21, static_cast<uint16_t>(picture.Height));
  if (palette) record.insert(record.end(), palette->begin(), palette->end());
  record.insert(record.end(), pixels.begin(), pixels.end());
  // The length is filled in last, when all parts are in place, and includes the header and its own
  // four bytes: a plain 10 x 10 sprite without palette gives 23 + 100 = 123.
  uint32_t length = static_cast<uint32_t>(record.size());
  for (int k = 0; k < 4; ++k) record[k] = static_cast<uint8_t>(length >> (8 * k));
  return record;
}

bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& picture, std::string& error) {
  if (size < SquHeaderSize) {
    error = "record shorter than its header";
    return false;
  }
  if (data[4] != 3 || data[5] != 'S' || data[6] != 'Q' || data[7] != 'U') {
    error = "identification is not \"SQU\"";
    return false;
  }
  picture.RecordLength = GetLong(data);
  // Any flag byte other than '+' counts as not set.
  picture.Packed = data[17] == FlagSet;
  picture.HasPalette = data[18] == FlagSet;
  picture.Width = GetWord(data + 19);
  picture.Height = GetWord(data + 21);
  size_t offset = SquHeaderSize;
  if (picture.HasPalette) {
    if (size < offset + 768) {
      error = "palette cut short";
      return false;
    }
    std::copy(data + offset, data + offset + 768, picture.Palette.begin());
    offset += 768;
  }
  // The pixel data must give exactly this many pixels, packed or plain; spare bytes at the end are
  // an error as well.
  size_t count = static_cast<size_t>(picture.Width) * picture.Height;
  if (picture.Packed) {
    if (!UnpackPixels(data + offset, size - offset, count, picture.Pixels)) {
      error = "packed pixels do not decode to width x height";
      return false;
    }
  } else {
    if (size - offset != count) {
      error = "plain pixels are not width x height bytes";
      return false;
    }
    picture.Pixels.assign(data + offset, data + size);
  }
  return true;
}

bool DecodeGroup(const Bytes& file, std::vector<DecodedPicture>& pictures, std::string& error) {
  size_t offset = 0;
  while (offset < file.size()) {
    if (file.size() - offset < 4) {
      error = "record length cut short at offset " + std::to_string(offset);
      return false;
    }
    uint32_t length = GetLong(file.data() + offset);
    // The lower bound guarantees a full header and that offset moves on. The upper bound is
    // compared with the bytes left, not added to offset, so a huge length cannot wrap round.
    if (length < SquHeaderSize || length > file.size() - offset) {
      error = "bad record length " + std::to_string(length) + " at offset " + std::to_string(offset);
      return false;
    }
    DecodedPicture picture;
    if (!DecodePicture(file.data() + offset, length, picture, error)) {
      // Adds the position in the group, counted from 1. Pictures decoded before the failure stay
      // in the vector.
      error = "picture " + std::to_string(pictures.size() + 1) + ": " + error;
      return false;
    }
    pictures.push_back(std::move(picture));
    offset += length;
  }
  return true;
}

Bytes EncodeHighScores(const std::vector<ScoreEntry>& entries) {
  Bytes file;
  for (const ScoreEntry& entry : entries) {
    // Zero filling pads short names. The fields sit at 0 (name length), 1 to 10 (name), 11 to 16
    // (time) and 17 to 18 (levels); a longer name would run into the time.
    Bytes record(HighScoreRecordSize, 0);
    record[0] = static_cast<uint8_t>(entry.Name.size());
    std::copy(entry.Name.begin(), entry.Name.end(), record.begin() + 1);
    Real48 time = Real48FromDouble(entry.Seconds);
    std::copy(time.bytes, time.bytes + 6, record.begin() + 11);
    PutWord(record, 17, entry.Levels);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

bool ReadBinaryFile(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The bytes go to a temporary file beside the target, which is renamed only after the write. If
// opening or writing fails, the function returns before the rename and an existing target keeps
// its content.
bool WriteBinaryFile(const std::string& path, const Bytes& bytes) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  // The stream's scope has ended by now, so its buffer has been flushed and the file closed before
  // it changes name.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}
