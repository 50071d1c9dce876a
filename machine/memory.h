// The 1 MiB real-mode address space as one byte array. Program code gets plain pointers into it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t MemorySize = 0x100000;
extern uint8_t Memory[MemorySize];

// A real-mode far address, segment in the high half and offset in the low half.
struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(FarPointer, FarPointer) = default;
};

inline uint32_t LinearAddress(FarPointer p) {
  return ((static_cast<uint32_t>(p.segment) << 4) + p.offset) & (MemorySize - 1);
}
inline uint8_t* RealPointer(uint16_t segment, uint16_t offset) {
  return Memory + LinearAddress({segment, offset});
}
// The far address of a pointer into Memory (normalised: offset below 16). A pointer outside
// the PC's memory has no far address: the machine stops with a fault.
FarPointer FarAddressOf(const void* pointer);

// Little-endian access to Memory without charging time (machine-internal and tests).
inline uint16_t PeekWord(uint32_t linear) {
  return static_cast<uint16_t>(Memory[linear] | (Memory[linear + 1] << 8));
}
inline void PokeWord(uint32_t linear, uint16_t value) {
  Memory[linear] = static_cast<uint8_t>(value);
  Memory[linear + 1] = static_cast<uint8_t>(value >> 8);
}

// A word read by the program as one instruction: charged, and due events are delivered before
// it, so a timer tick can land between two such reads.
uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset);

// Fixed places of the memory map.
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t BiosTickCountLow = 0x006C;   // 32-bit tick count at 0040:006C
constexpr uint16_t BiosTickCountHigh = 0x006E;
constexpr uint16_t BiosMidnightFlag = 0x0070;
constexpr uint16_t BiosBufferHead = 0x001A;     // keyboard buffer: next word to read
constexpr uint16_t BiosBufferTail = 0x001C;     // keyboard buffer: next free word (the head when empty)
constexpr uint16_t BiosVideoMode = 0x0049;      // current video mode
constexpr uint16_t BiosScreenColumns = 0x004A;  // columns of the text screen
constexpr uint16_t BiosCursorColumn = 0x0050;   // cursor of page 0
constexpr uint16_t BiosCursorRow = 0x0051;
constexpr uint16_t BiosCursorEnd = 0x0060;      // cursor shape: last and first scan line
constexpr uint16_t BiosCursorStart = 0x0061;
// The program's own data that devices must reach (voice data, status words): 0100:0000 up to
// the heap, which begins at 1000:0000.
constexpr uint16_t ProgramDataSegment = 0x0100;
constexpr uint32_t ProgramDataSize = 0x10000 - 0x1000;
constexpr uint16_t GraphicsSegment = 0xA000;    // mode 13h display memory
constexpr uint16_t TextSegment = 0xB800;        // colour text memory
constexpr uint16_t RomFontSegment = 0xF000;     // 8 x 8 font, codes 0 to 127
constexpr uint16_t RomFontOffset = 0xFA6E;
