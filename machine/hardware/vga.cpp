#include "machine/hardware/vga.h"

#include <cstring>

#include "machine/bios/fonts.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"
#include "machine/memory.h"

VgaState Vga;

const uint8_t TextColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

bool EgaText() { return Vga.adapter == VideoAdapter::Ega || Vga.adapter == VideoAdapter::TextOnly; }
int TextCellWidth() { return EgaText() ? 8 : 9; }
int TextCellHeight() { return EgaText() ? 14 : 16; }

namespace {
constexpr uint8_t GraphicsModeNumber = 0x13;
constexpr uint8_t CursorOffBit = 0x20;
Frame ShownFrame;  // the frame handed to the host at the last retrace

// Where the beam is: the start of the frame and of the scan line that a time lies in, kept from
// one status read to the next. Time only moves forward, mostly by less than a line between
// reads, so the starts move on by addition; a long jump is worked out afresh.
struct BeamPosition {
  VirtualTime frameStart = 0, lineStart = 0;
};
BeamPosition Beam;
constexpr VirtualTime LongJump = 16 * LineLength;

void LocateBeam(VirtualTime t) {
  if (t < Beam.frameStart || t - Beam.frameStart >= 2 * FrameLength) {
    Beam.frameStart = t - t % FrameLength;
    Beam.lineStart = Beam.frameStart;
  }
  if (t - Beam.frameStart >= FrameLength) {
    Beam.frameStart += FrameLength;
    Beam.lineStart = Beam.frameStart;
  }
  if (t < Beam.lineStart) Beam.lineStart = Beam.frameStart;
  if (t - Beam.lineStart >= LongJump) Beam.lineStart += (t - Beam.lineStart) / LineLength * LineLength;
  while (t - Beam.lineStart >= LineLength) Beam.lineStart += LineLength;
}

// Input status 1: bit 3 in the vertical retrace, bit 0 in any blanking.
uint8_t InputStatus(uint16_t, VirtualTime t) {
  LocateBeam(t);
  const bool retrace = t - Beam.frameStart < RetraceLength;
  const bool blanking = retrace || t - Beam.lineStart < LineBlankLength;
  return static_cast<uint8_t>((retrace ? 8 : 0) | (blanking ? 1 : 0));
}

// The next edge of the retrace or of a line's blanking after `t`.
VirtualTime NextInputStatusChange(uint16_t, VirtualTime t) {
  LocateBeam(t);
  const VirtualTime frameEnd = Beam.frameStart + FrameLength;
  if (t - Beam.frameStart < RetraceLength) return Beam.frameStart + RetraceLength;
  const VirtualTime blankEnd = Beam.lineStart + LineBlankLength;
  const VirtualTime edge = t < blankEnd ? blankEnd : Beam.lineStart + LineLength;
  return edge < frameEnd ? edge : frameEnd;
}
// Outside the retrace the answer is blanking or not, line after line: a wait that goes on after
// both goes on to the next retrace.
VirtualTime InputStatusLeaves(uint16_t port, VirtualTime t, const AnswerSet& answers) {
  LocateBeam(t);
  if (t - Beam.frameStart >= RetraceLength && answers.test(0) && answers.test(1)) return Beam.frameStart + FrameLength;
  return NextInputStatusChange(port, t);
}
const PolledPort InputStatusPort{InputStatus, NextInputStatusChange, InputStatusLeaves};

uint8_t ReadVgaPort(uint16_t port) {
  switch (port) {
    case 0x3DA:
      return InputStatus(0x3DA, MachineTime());
    case 0x3C9: {
      uint8_t value = Vga.dac[Vga.dacReadIndex][Vga.dacReadComponent];
      if (++Vga.dacReadComponent == 3) {
        Vga.dacReadComponent = 0;
        ++Vga.dacReadIndex;
      }
      return value;
    }
    case 0x3C8:
      return Vga.dacWriteIndex;
    default:
      return 0;
  }
}

void WriteVgaPort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      Vga.dacReadIndex = value;
      Vga.dacReadComponent = 0;
      break;
    case 0x3C8:
      Vga.dacWriteIndex = value;
      Vga.dacWriteComponent = 0;
      break;
    case 0x3C9:
      Vga.dac[Vga.dacWriteIndex][Vga.dacWriteComponent] = value & 63;
      if (++Vga.dacWriteComponent == 3) {
        Vga.dacWriteComponent = 0;
        ++Vga.dacWriteIndex;
      }
      break;
    default:
      break;
  }
}

// The DAC's 6-bit values as 8-bit colours ((c << 2) | (c >> 4)).
void DacAsRgb(uint8_t rgb[256][3]) {
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = Vga.dac[i][c] & 63;
      rgb[i][c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
}

// The cursor as the CRT controller shows it: its shape scaled from the 8-line form to the cell
// (lines 6 and 7 become 13 and 14 of 16, 11 and 12 of 14).
TextCursor ScannedCursor() {
  TextCursor cursor;
  cursor.column = Vga.cursorColumn;
  cursor.row = Vga.cursorRow;
  cursor.enabled = (Vga.cursorStart & CursorOffBit) == 0 && Vga.cursorRow < TextRows &&
                   Vga.cursorColumn < TextColumns;
  int start = Vga.cursorStart & 0x1F, end = Vga.cursorEnd & 0x1F;
  if (start > end) {
    cursor.top = 1;
    cursor.bottom = 0;
    return cursor;
  }
  const int cellHeight = TextCellHeight();
  if (end < 8) {
    const int shift = cellHeight == 16 ? 1 : -1;
    start = start * 2 + shift;
    end = end * 2 + shift - 1;
  }
  if (start < 0) start = 0;
  if (end > cellHeight - 1) end = cellHeight - 1;
  cursor.top = static_cast<uint8_t>(start);
  cursor.bottom = static_cast<uint8_t>(end);
  return cursor;
}

void ScanOut(Frame& frame, VirtualTime now) {
  frame.number = now / FrameLength;
  frame.time = now;
  std::memset(frame.palette, 0, sizeof frame.palette);
  if (Vga.mode == GraphicsModeNumber) {
    frame.mode = FrameMode::Graphics;
    DacAsRgb(frame.palette);
    std::memcpy(frame.pixels, RealPointer(GraphicsSegment, 0), sizeof frame.pixels);
  } else {
    frame.mode = FrameMode::Text;
    std::memcpy(frame.palette, TextColours, sizeof TextColours);
  }
  // Text memory is there in either mode (text captures read it whatever is shown).
  static_assert(sizeof(TextCell) == 2, "a cell as text memory holds it: character, attribute");
  std::memcpy(frame.cells, RealPointer(TextSegment, 0), sizeof frame.cells);
  frame.cursor = ScannedCursor();
  frame.cellWidth = static_cast<uint8_t>(TextCellWidth());
  frame.cellHeight = static_cast<uint8_t>(TextCellHeight());
  frame.font = EgaText() ? EgaFont8x14 : VgaFont8x16;
}

// A frame runs none of the program's code.
bool FramesAreQuiet() { return true; }

void FrameDue(VirtualTime due) {
  const uint64_t frame = due / FrameLength;
  ScheduleEvent(RetraceStart(frame + 1), FrameDue, FramesAreQuiet);
  ScanOut(ShownFrame, due);
  Host.ShowFrame(ShownFrame);
}
}  // namespace

VirtualTime RetraceStart(uint64_t frame) { return frame * FrameLength; }
bool InVerticalRetrace(VirtualTime t) { return t % FrameLength < RetraceLength; }
bool InBlanking(VirtualTime t) {
  return InVerticalRetrace(t) || t % FrameLength % LineLength < LineBlankLength;
}

void ScanOutFrame(Frame& frame) { ScanOut(frame, MachineTime()); }

void ResetVga(VideoAdapter adapter) {
  Vga = VgaState{};
  Vga.adapter = adapter;
  Beam = BeamPosition{};
  MapPorts(0x3C7, 0x3C9, ReadVgaPort, WriteVgaPort);
  MapPorts(0x3DA, 0x3DA, ReadVgaPort, nullptr, &InputStatusPort);
  if (Host.ShowFrame) ScheduleEvent(RetraceStart(1), FrameDue, FramesAreQuiet);
}
