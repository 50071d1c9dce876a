#include "game/graphics/palette.h"

#include <cstdint>

#include "game/graphics/graphics.h"
#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/memory.h"
#include "runtime/heap.h"

namespace {

constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

void LoadColourRegisters(const Palette& palette) {
  WaitVerticalRetrace();
  WritePort(DacWriteIndexPort, 0);
  for (uint16_t i = 0; i < PaletteBytes; ++i) WritePort(DacDataPort, palette.bytes[i]);
}

void ReadColourRegisters(uint8_t* buffer) {
  Registers registers;
  registers.ax = MakeWord(VideoDac, DacReadBlock);
  registers.bx = 0;
  registers.cx = 256;
  const FarPointer address = FarAddressOf(buffer);
  registers.es = address.segment;
  registers.dx = address.offset;
  Intr(VideoInterrupt, registers);
}

}  // namespace

void SetPalette(const Palette& palette) { LoadColourRegisters(palette); }

// The BIOS writes into the PC's memory, where the program's variables do not live: the palette
// is read through a buffer on the heap, given back at once, or straight from the DAC's ports
// when the heap has no room for one.
void GetPalette(Palette& palette) {
  if (MaxAvail() < PaletteBytes) {
    WritePort(DacReadIndexPort, 0);
    for (uint16_t i = 0; i < PaletteBytes; ++i) palette.bytes[i] = ReadPort(DacDataPort);
    return;
  }
  uint8_t* buffer = GetMem(PaletteBytes);
  ReadColourRegisters(buffer);
  for (uint16_t i = 0; i < PaletteBytes; ++i) palette.bytes[i] = buffer[i];
  FreeMem(buffer, PaletteBytes);
}

void BlackPalette(Palette& palette) {
  for (uint16_t i = 0; i < PaletteBytes; ++i) palette.bytes[i] = 0;
}

void FadePalette(const Palette& from, const Palette& to, Palette& work) {
  work = from;
  uint16_t equal = 0;
  while (equal != PaletteBytes) {
    equal = 0;
    for (uint16_t i = 0; i < PaletteBytes; ++i) {
      const auto current = static_cast<int8_t>(work.bytes[i]);
      const auto target = static_cast<int8_t>(to.bytes[i]);
      if (current > target) {
        --work.bytes[i];
      } else if (current == target) {
        ++equal;
      } else {
        ++work.bytes[i];
      }
    }
    LoadColourRegisters(work);
  }
}
