// SQU picture files: a 23-byte header, an optional 768-byte palette, and the pixels of one
// picture, plain or run-length packed. The same layout makes up each record of an SGP
// sprite-group file (sgp.h).
#pragma once
#include <cstdint>
#include <string>

#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "runtime/files.h"

constexpr uint16_t SquHeaderBytes = 23;
constexpr uint8_t SquFlagSet = '+';  // packing and palette flags

struct SquHeader {
  uint32_t RecordLength = 0;         // bytes 0-3: size of the whole record (group files)
  uint8_t Identification[13] = {};   // bytes 4-16: length byte and up to 12 characters, "SQU"
  uint8_t PackingFlag = 0;           // byte 17: '+' when the pixels are run-length packed
  uint8_t PaletteFlag = 0;           // byte 18: '+' when a palette follows the header
  uint16_t Width = 0;                // bytes 19-20
  uint16_t Height = 0;               // bytes 21-22
};

SquHeader DecodeSquHeader(const uint8_t bytes[SquHeaderBytes]);
bool HasSquIdentification(const SquHeader& header);  // exactly the text "SQU"

// Packed pixel data: codes 0..192 are one pixel of that value, 193..255 repeat the next byte
// (code - 192) times.
constexpr uint8_t PackedLastPlainCode = 192;
constexpr uint16_t PackedBufferBytes = 10000;

// Buffered reading of packed data, local to one load. The data ends with the file, or, in a
// group file, with its record (Remaining counts the bytes of the record not yet read).
struct PackedInput {
  FileRecord* File = nullptr;
  uint32_t Remaining = 0;
  uint8_t Buffer[PackedBufferBytes];
  uint16_t Position = 1;  // 1-based
  uint16_t Count = 0;     // valid bytes in Buffer
  bool EndReached = false;
};

// The palette that LoadPicture reads a file's palette into.
extern Palette PicturePalette;

// Reads name + ".SQU" into the sprite with a save buffer, then loads PicturePalette into the
// colour registers when applyPalette is true (also when the file had no palette).
void LoadPicture(const std::string& name, Sprite& sprite, bool applyPalette);
// Reads name + ".SQU" into the sprite; the file's palette, if any, into palette.
void ReadPicture(const std::string& name, Sprite& sprite, Palette& palette, bool withSave);

// Fills the buffer for the first time: up to 10000 bytes, position 1.
void StartPackedInput(PackedInput& input, FileRecord& file, uint32_t limit);
// The next byte of packed data; refills the buffer when it is used up, and sets EndReached on
// the call that returns the last byte.
uint8_t NextPackedByte(PackedInput& input);
// Decodes into the sprite's Pixels until the data ends, never past Width * Height bytes.
void UnpackPixels(PackedInput& input, const Sprite& sprite);

// Shared by the picture and group readers, for a file positioned just after the header: checks
// the size and the memory, allocates the sprite's buffers, reads the palette and the pixels.
// Packed data is read for at most packedLimit bytes.
void ReadPictureBody(FileRecord& file, const SquHeader& header, Sprite& sprite, Palette& palette,
                     bool withSave, uint32_t packedLimit);
