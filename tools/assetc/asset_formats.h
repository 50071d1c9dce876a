// The binary files of the game folder: SQU pictures (23-byte header, optional 768-byte palette,
// plain or run-length packed pixels), SGP groups (a sequence of SQU records), level files and the
// high-score file. Encoders for the compiler, decoders for the preview and the checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetc/asset_text.h"

using Bytes = std::vector<uint8_t>;

constexpr size_t SquHeaderSize = 23;
constexpr size_t HighScoreRecordSize = 19;
constexpr size_t HighScorePlaces = 10;
constexpr size_t HighScoreNameLength = 10;

// Codes 0..192 are single pixels; 193..255 followed by a value repeat it (code - 192) times.
Bytes PackPixels(const std::vector<uint8_t>& pixels);
// Decodes exactly count pixels; false when the data runs short, overruns or ends inside a run.
bool UnpackPixels(const uint8_t* data, size_t size, size_t count, std::vector<uint8_t>& pixels);

// One complete SQU record, with the record length in its first four bytes; the pixels are
// stored packed when that is smaller than plain.
Bytes EncodePicture(const PictureGrid& picture, const PaletteBytes* palette);

struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  bool Packed = false;
  bool HasPalette = false;
  uint32_t RecordLength = 0;
  PaletteBytes Palette{};
  std::vector<uint8_t> Pixels;
};

// Decodes one record of size bytes (the pixel data runs to its end).
bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& picture, std::string& error);
// Splits a group file at its record lengths and decodes every record.
bool DecodeGroup(const Bytes& file, std::vector<DecodedPicture>& pictures, std::string& error);

// Ten 19-byte records: name length, 10 name bytes, Real48 seconds, 16-bit levels.
Bytes EncodeHighScores(const std::vector<ScoreEntry>& entries);

bool ReadBinaryFile(const std::string& path, Bytes& bytes);
bool WriteBinaryFile(const std::string& path, const Bytes& bytes);
