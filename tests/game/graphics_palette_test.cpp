// Palettes: loading and reading the colour registers, black, and the fade with its number of
// loads, the contents of each load and its pace of one load per vertical retrace.
#include <array>
#include <map>

#include "game/graphics/palette.h"
#include "graphics_fixture.h"
#include "machine/internal.h"
#include "runtime/heap.h"

namespace {

using Registers768 = std::array<uint8_t, PaletteBytes>;

Registers768 ColourRegisters() {
  Registers768 registers;
  for (int i = 0; i < PaletteBytes; ++i) registers[i] = Vga.dac[i / 3][i % 3];
  return registers;
}

Registers768 Bytes(const Palette& palette) {
  Registers768 bytes;
  for (int i = 0; i < PaletteBytes; ++i) bytes[i] = palette.bytes[i];
  return bytes;
}

// Every component of a different value from 0 to 63.
Palette Ramp() {
  Palette palette;
  for (int i = 0; i < PaletteBytes; ++i) palette.bytes[i] = static_cast<uint8_t>(i % 64);
  return palette;
}

// The colour registers as the host was shown them at the start of each retrace, by frame.
std::map<uint64_t, Registers768> Shown;
void RecordFrame(const Frame& frame) { Shown[frame.number] = ColourRegisters(); }

class Palettes : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Shown.clear();
    static HostInterface recorder;
    recorder.name = "frame recorder";
    recorder.ShowFrame = RecordFrame;
    PowerOn(recorder, TestMachineSettings());
    InitGraphics();
    SetVideoMode(0x13);
  }
};

TEST_F(Palettes, SetPaletteLoadsAllRegistersAfterTheNextRetraceBegins) {
  const uint64_t frame = PassToEndOfRetrace();
  const Palette ramp = Ramp();
  SetPalette(ramp);
  EXPECT_EQ(ColourRegisters(), Bytes(ramp));
  EXPECT_EQ(FrameAt(MachineTime()), frame + 1);
  EXPECT_EQ(Shown.at(frame + 1), Shown.at(frame));  // not yet loaded when the retrace began
}

TEST_F(Palettes, GetPaletteReadsTheRegistersWhereverThePaletteLives) {
  const Palette ramp = Ramp();
  SetPalette(ramp);
  static Palette outside;  // outside the PC's memory: read through a heap buffer
  const uint32_t free = MaxAvail();
  GetPalette(outside);
  EXPECT_EQ(Bytes(outside), Bytes(ramp));
  EXPECT_EQ(MaxAvail(), free);

  auto* inside = reinterpret_cast<Palette*>(GetMem(PaletteBytes));
  GetPalette(*inside);
  EXPECT_EQ(Bytes(*inside), Bytes(ramp));

  GetMem(MaxAvail());  // no room for a buffer: read from the DAC's ports
  static Palette withoutHeap;
  GetPalette(withoutHeap);
  EXPECT_EQ(Bytes(withoutHeap), Bytes(ramp));
}

TEST_F(Palettes, BlackPaletteClearsEveryByte) {
  Palette palette = Ramp();
  BlackPalette(palette);
  EXPECT_EQ(Bytes(palette), Registers768{});
}

TEST_F(Palettes, FadeFromBlackToAFullPaletteLoads64TimesInStepWithTheRetrace) {
  Palette black, work;
  const Palette ramp = Ramp();
  SetPalette(black);
  const uint64_t frame = PassToEndOfRetrace();
  FadePalette(black, ramp, work);
  EXPECT_EQ(FrameAt(MachineTime()), frame + 64);  // 64 loads, one per frame
  EXPECT_EQ(Bytes(work), Bytes(ramp));
  EXPECT_EQ(ColourRegisters(), Bytes(ramp));

  // Load k, shown at the retrace after it, holds min(k, target) in every component; the 64th
  // repeats the target.
  PassTo(RetraceStart(frame + 66) + 1000);
  for (int k = 1; k <= 64; ++k) {
    Registers768 expected;
    for (int i = 0; i < PaletteBytes; ++i) expected[i] = std::min<uint8_t>(k, ramp.bytes[i]);
    ASSERT_EQ(Shown.at(frame + k + 1), expected) << "load " << k;
  }
  EXPECT_EQ(Shown.at(frame + 66), Bytes(ramp));
}

TEST_F(Palettes, FadeDownToBlackAlsoTakesTheLargestDifferencePlusOneLoads) {
  Palette black, work;
  const Palette ramp = Ramp();
  const uint64_t frame = PassToEndOfRetrace();
  FadePalette(ramp, black, work);
  EXPECT_EQ(FrameAt(MachineTime()), frame + 64);
  EXPECT_EQ(ColourRegisters(), Registers768{});

  Palette near = black;
  near.bytes[5] = 3;
  const uint64_t later = PassToEndOfRetrace();
  FadePalette(black, near, work);
  EXPECT_EQ(FrameAt(MachineTime()), later + 4);
}

TEST_F(Palettes, FadeBetweenEqualPalettesLoadsOnce) {
  Palette work;
  const Palette ramp = Ramp();
  const uint64_t frame = PassToEndOfRetrace();
  FadePalette(ramp, ramp, work);
  EXPECT_EQ(FrameAt(MachineTime()), frame + 1);
  EXPECT_EQ(ColourRegisters(), Bytes(ramp));
}

}  // namespace
