/*
 * Turns an SQU picture, alone in its file or as a record of a group file, into a sprite with heap
 * buffers. Control runs from the header check through ReadPictureBody, which settles size and
 * memory before it allocates, then takes the palette and the pixels in file order. Packed pixels
 * pass through a PackedInput, whose refills stop at the byte limit or the end of the file,
 * whichever comes first. The file must stand just after the header when ReadPictureBody is called,
 * and the caller closes it afterwards.
 */
#include "game/images/squ.h"

#include "game/graphics/graphics.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/system.h"

Palette PicturePalette;

namespace {

constexpr uint32_t UnlimitedData = 0xFFFFFFFF;
constexpr uint32_t LargestPicture = 0xFFFF;  // pixels: the buffers are indexed in 16 bits

// Leaves Count at 0 when nothing is left, which the callers take as the end of the data. With a
// limit of 12000 the refills deliver 10000, then 2000, then 0 bytes, the last without touching the
// file.
void RefillPackedInput(PackedInput& input) {
  uint16_t wanted = PackedBufferBytes;
  if (input.Remaining < wanted) wanted = static_cast<uint16_t>(input.Remaining);
  uint16_t done = 0;
  if (wanted > 0) BlockRead(*input.File, input.Buffer, wanted, &done);
  input.Remaining -= done;
  input.Count = done;
  input.Position = 1;
}

}  // namespace

SquHeader DecodeSquHeader(const uint8_t bytes[SquHeaderBytes]) {
  SquHeader header;
  header.RecordLength = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16 |
                        static_cast<uint32_t>(bytes[3]) << 24;
  for (int i = 0; i < 13; ++i) header.Identification[i] = bytes[4 + i];
  header.PackingFlag = bytes[17];
  header.PaletteFlag = bytes[18];
  header.Width = static_cast<uint16_t>(bytes[19] | bytes[20] << 8);
  header.Height = static_cast<uint16_t>(bytes[21] | bytes[22] << 8);
  return header;
}

bool HasSquIdentification(const SquHeader& header) {
  return header.Identification[0] == 3 && header.Identification[1] == 'S' &&
         header.Identification[2] == 'Q' && header.Identification[3] == 'U';
}

void LoadPicture(const std::string& name, Sprite& sprite, bool applyPalette) {
  ReadPicture(name, sprite, PicturePalette, true);
  if (applyPalette) SetPalette(PicturePalette);
}

void ReadPicture(const std::string& name, Sprite& sprite, Palette& palette, bool withSave) {
  FileRecord file;
  Assign(file, name + ".SQU");
  Reset(file, 1);
  uint8_t bytes[SquHeaderBytes];
  BlockRead(file, bytes, SquHeaderBytes);
  const SquHeader header = DecodeSquHeader(bytes);
  if (!HasSquIdentification(header)) {
    WriteLine("Not a SQU file");
    Halt(1);
  }
  ReadPictureBody(file, header, sprite, palette, withSave, UnlimitedData);
  Close(file);
}

void ReadPictureBody(FileRecord& file, const SquHeader& header, Sprite& sprite, Palette& palette,
                     bool withSave, uint32_t packedLimit) {
  sprite.Width = header.Width;
  sprite.Height = header.Height;
  // The cast makes the product unsigned 32-bit; two large uint16_t factors would otherwise
  // overflow int. 320 x 200 gives 64000 and passes, 256 x 256 gives 65536 and is refused.
  const uint32_t pixels = static_cast<uint32_t>(header.Width) * header.Height;
  if (pixels == 0 || pixels > LargestPicture) {
    // RaiseSpriteError does not return, so the file has to be closed first.
    Close(file);
    RaiseSpriteError(SpriteErrorOutOfBounds);
  }
  const uint32_t needed = withSave ? 2 * pixels : pixels;
  if (MaxAvail() < needed) {
    Close(file);
    RaiseSpriteError(SpriteErrorNoMemory);
  }
  sprite.Pixels = GetMem(pixels);
  sprite.SaveBuffer = nullptr;
  if (withSave) {
    // The two blocks are rounded up by the heap; check again rather than fail inside GetMem.
    if (MaxAvail() < pixels) {
      Close(file);
      RaiseSpriteError(SpriteErrorNoMemory);
    }
    sprite.SaveBuffer = GetMem(pixels);
  }
  // Packed data may end before the picture is full; the pixels it does not reach stay 0.
  for (uint32_t i = 0; i < pixels; ++i) sprite.Pixels[i] = 0;

  if (header.PaletteFlag == SquFlagSet) {
    BlockRead(file, palette.bytes, PaletteBytes);
    // The palette counts against the record's bytes: of 1000 left after the header, 232 remain for
    // packed pixels.
    packedLimit = packedLimit > PaletteBytes ? packedLimit - PaletteBytes : 0;
  }
  if (header.PackingFlag == SquFlagSet) {
    PackedInput input;
    StartPackedInput(input, file, packedLimit);
    UnpackPixels(input, sprite);
  } else {
    BlockRead(file, sprite.Pixels, static_cast<uint16_t>(pixels));
  }
}

void StartPackedInput(PackedInput& input, FileRecord& file, uint32_t limit) {
  input.File = &file;
  input.Remaining = limit;
  RefillPackedInput(input);
  input.EndReached = input.Count == 0;  // empty packed data decodes to nothing
}

uint8_t NextPackedByte(PackedInput& input) {
  if (input.Position > input.Count) return 0;  // only after the end
  const uint8_t byte = input.Buffer[input.Position - 1];
  ++input.Position;
  if (input.Position > input.Count) {
    // Refilling as soon as the last byte is taken lets EndReached rise together with that byte, so
    // UnpackPixels can test it before each read.
    RefillPackedInput(input);
    if (input.Count == 0) input.EndReached = true;
  }
  return byte;
}

void UnpackPixels(PackedInput& input, const Sprite& sprite) {
  const uint32_t pixels = static_cast<uint32_t>(sprite.Width) * sprite.Height;
  uint32_t index = 0;
  while (!input.EndReached) {
    const uint8_t code = NextPackedByte(input);
    uint8_t count = 1;
    uint8_t value = code;
    if (code > PackedLastPlainCode) {
      if (input.EndReached) return;  // a run code without its value byte ends the picture
      // Code 195 repeats the next byte 3 times; 255 gives the longest run, 63.
      count = static_cast<uint8_t>(code - PackedLastPlainCode);
      value = NextPackedByte(input);
    }
    for (uint8_t n = 0; n < count; ++n, ++index) {
      // Surplus pixels are dropped, but decoding still runs to the end of the data.
      if (index < pixels) sprite.Pixels[index] = value;
    }
  }
}
