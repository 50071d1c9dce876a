#include "game/images/sgp.h"

#include "game/images/squ.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/system.h"

namespace {

constexpr uint32_t RecordLengthBytes = 4;

[[noreturn]] void RefuseGroupFile() {
  WriteLine("Not a SGP/SQU file");
  Halt(1);
}

uint32_t ReadRecordLength(FileRecord& file) {
  uint8_t bytes[RecordLengthBytes];
  BlockRead(file, bytes, RecordLengthBytes);
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

// Walks the records from the start of the file, one length read and one seek per record before
// the wanted one. Picture 0, or one past the last, walks on until a read runs past the end of
// the file, which is a run-time error of the file layer.
void LoadGroupSprite(const std::string& name, uint16_t number, Sprite& sprite, Palette& palette) {
  FileRecord file;
  Assign(file, name + ".SGP");
  Reset(file, 1);
  uint64_t position = 0;  // of the file, just after the length field just read
  uint32_t length = 0;
  uint32_t picture = 0;
  for (;;) {
    length = ReadRecordLength(file);
    position += RecordLengthBytes;
    // A length below its own field would move the walk backwards.
    if (length < RecordLengthBytes) RefuseGroupFile();
    ++picture;
    if (picture == number) break;
    position += length - RecordLengthBytes;
    // Beyond any file: the next length read runs past the end.
    Seek(file, position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(position));
  }
  Seek(file, static_cast<uint32_t>(position - RecordLengthBytes));

  uint8_t bytes[SquHeaderBytes];
  BlockRead(file, bytes, SquHeaderBytes);
  const SquHeader header = DecodeSquHeader(bytes);
  if (!HasSquIdentification(header)) RefuseGroupFile();
  const uint32_t dataBytes = length > SquHeaderBytes ? length - SquHeaderBytes : 0;
  ReadPictureBody(file, header, sprite, palette, true, dataBytes);
  Close(file);
}
