#include "machine/hardware/soundblaster.h"

#include <cstring>
#include <vector>

#include "machine/cpu.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/hardware/mixer.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"

namespace {
// ---- The card -------------------------------------------------------------------------------

constexpr uint16_t DspReset = 0x6, DspReadData = 0xA, DspWrite = 0xC, DspReadStatus = 0xE;
constexpr uint8_t DspReady = 0xAA;

struct CardState {
  bool present = false;
  uint16_t port = 0x220;
  uint8_t irq = 7;
  uint8_t resetLatch = 0;    // last value written to the reset port
  bool answerWaiting = false;  // 0AAh waiting at the read-data port after a reset
};
CardState Card;

uint8_t ReadCard(uint16_t port) {
  switch (port - Card.port) {
    case DspReadData:
      if (!Card.answerWaiting) return 0xFF;
      Card.answerWaiting = false;
      return DspReady;
    case DspReadStatus:  // bit 7: data waiting; the read also acknowledges the interrupt
      return Card.answerWaiting ? 0xFF : 0x7F;
    case DspWrite:  // bit 7 clear: ready for a command
      return 0x7F;
    default:
      return 0xFF;
  }
}

void WriteCard(uint16_t port, uint8_t value) {
  if (port - Card.port == DspReset) {
    if (Card.resetLatch == 1 && value == 0) Card.answerWaiting = true;  // end of the reset pulse
    Card.resetLatch = value;
  }
}

// ---- The voice being played -----------------------------------------------------------------

// One stretch of a voice: samples read from Memory (or silence) at one rate.
struct VoiceSegment {
  uint32_t linear = 0;  // first sample in Memory
  uint32_t count = 0;
  VirtualTime period = 0;  // nanoseconds per sample: (256 - TC) microseconds
  VirtualTime start = 0;
  bool silent = false;
};
std::vector<VoiceSegment> Segments;  // kept after the end, until the next voice
VirtualTime VoiceStart = 0, VoiceEnd = 0;  // VoiceEnd is cut short by StopVoice
bool VoiceActive = false;                  // the card is playing (until the end or a stop)

constexpr int MaximumBlocks = 4096;  // guards against a chain of blocks that never ends

uint32_t Read24(uint32_t linear) {
  return Memory[linear] | Memory[linear + 1] << 8 | static_cast<uint32_t>(Memory[linear + 2]) << 16;
}

// Lays out the data blocks from `linear` on as segments starting at `start`; returns the end.
VirtualTime LayOutVoice(uint32_t linear, VirtualTime start) {
  Segments.clear();
  VirtualTime at = start;
  VirtualTime period = 0;
  for (int blocks = 0; blocks < MaximumBlocks && linear + 4 <= MemorySize; ++blocks) {
    const uint8_t type = Memory[linear];
    if (type == 0) break;
    const uint32_t length = Read24(linear + 1);
    const uint32_t body = linear + 4;
    if (body + length > MemorySize) break;
    VoiceSegment segment;
    segment.start = at;
    if (type == 1 && length >= 2) {
      period = (256 - Memory[body]) * Microseconds;
      if (Memory[body + 1] == 0) {  // 8-bit unsigned, not packed
        segment.linear = body + 2;
        segment.count = length - 2;
      }
    } else if (type == 2 && period != 0) {
      segment.linear = body;
      segment.count = length;
    } else if (type == 3 && length >= 3) {
      period = (256 - Memory[body + 2]) * Microseconds;
      segment.count = PeekWord(body) + 1u;
      segment.silent = true;
    }
    segment.period = period;
    if (segment.count != 0 && period != 0) {
      Segments.push_back(segment);
      at += segment.count * period;
    }
    linear = body + length;
  }
  return at;
}

// ---- The driver -----------------------------------------------------------------------------

struct DriverState {
  uint16_t basePort = 0x220;
  uint8_t irq = 7;
  bool ready = false;  // InitDriver succeeded and its interrupt handler is installed
  bool statusSet = false;
  uint32_t statusLinear = 0;
  FarPointer savedVector;
};
DriverState Driver;

constexpr uint16_t StatusPlaying = 0xFFFF;

void SetStatus(uint16_t value) {
  if (Driver.statusSet) PokeWord(Driver.statusLinear, value);
}

uint8_t VectorOfLine(uint8_t line) { return static_cast<uint8_t>(8 + (line & 7)); }

// The card signals the end of a voice: the driver clears the status word and ends the interrupt.
void VoiceInterruptHandler(Registers&) {
  ReadPort(static_cast<uint16_t>(Card.port + DspReadStatus));  // acknowledge the card
  SetStatus(0);
  WritePort(0x20, 0x20);
}

void VoiceEndDue(VirtualTime due) {
  if (!VoiceActive || due != VoiceEnd) return;  // the voice was stopped or replaced
  VoiceActive = false;
  if (Card.present) RaiseInterruptLine(Card.irq);
}

// Checks that a card answers at the base port: a reset pulse, then 0AAh at the read-data port.
bool CardAnswersAt(uint16_t base) {
  WritePort(static_cast<uint16_t>(base + DspReset), 1);
  WritePort(static_cast<uint16_t>(base + DspReset), 0);
  for (int tries = 0; tries < 8; ++tries)
    if (ReadPort(static_cast<uint16_t>(base + DspReadStatus)) & 0x80)
      return ReadPort(static_cast<uint16_t>(base + DspReadData)) == DspReady;
  return false;
}

uint16_t InitDriver(uint16_t version) {
  if (version != VoiceDriverVersion) return 4;
  if (!CardAnswersAt(Driver.basePort)) return 1;
  if (Driver.irq != Card.irq || Driver.irq > 7) return 3;  // one interrupt controller: lines 0-7
  if (!Driver.ready) {
    Driver.savedVector = GetInterruptVector(VectorOfLine(Driver.irq));
    SetInterruptVector(VectorOfLine(Driver.irq), NativeAddress(VoiceInterruptHandler));
    Driver.ready = true;
  }
  return 0;
}

void StopVoice() {
  if (!VoiceActive) return;
  MixUpTo(MachineTime());
  VoiceActive = false;
  VoiceEnd = MachineTime();
  SetStatus(0);
}

void PlayVoice(FarPointer data) {
  StopVoice();
  MixUpTo(MachineTime());
  VoiceStart = MachineTime();
  VoiceEnd = LayOutVoice(LinearAddress(data), VoiceStart);
  if (Segments.empty()) return;
  VoiceActive = true;
  SetStatus(StatusPlaying);
  ScheduleEvent(VoiceEnd, VoiceEndDue);
}

void TerminateDriver() {
  StopVoice();
  if (Driver.ready) SetInterruptVector(VectorOfLine(Driver.irq), Driver.savedVector);
  Driver.ready = false;
}

bool ServeVoiceDriver(FarPointer target, Registers& registers) {
  if (!HoldsVoiceDriver(target)) return false;
  const uint32_t linear = LinearAddress(target);
  const uint16_t version = PeekWord((linear + VoiceDriverSignatureLength) & (MemorySize - 1));
  ChargeCost(CostItem::Interrupt);
  uint16_t result = 0;
  switch (registers.bx) {
    case 0: result = VoiceDriverVersion; break;
    case 1: Driver.basePort = registers.ax; break;
    case 2: Driver.irq = LowByte(registers.ax); break;
    case 3: result = InitDriver(version); break;
    case 5:
      Driver.statusSet = true;
      Driver.statusLinear = LinearAddress({registers.es, registers.di});
      PokeWord(Driver.statusLinear, VoiceActive ? StatusPlaying : 0);
      break;
    case 6:
      if (Driver.ready) PlayVoice({registers.es, registers.di});
      else result = 1;
      break;
    case 8: StopVoice(); break;
    case 9: TerminateDriver(); break;
    default: break;  // speaker switch, pause and continue: accepted, nothing to do
  }
  registers.ax = result;
  return true;
}
}  // namespace

bool HoldsVoiceDriver(FarPointer block) {
  const uint32_t linear = LinearAddress(block);
  if (linear + VoiceDriverSignatureLength + 2 > MemorySize) return false;
  return IsVoiceDriverImage(Memory + linear);
}

void ResetSoundBlaster() {
  Card = CardState{};
  Card.present = Settings.soundBlaster;
  Card.port = Settings.soundBlasterPort;
  Card.irq = Settings.soundBlasterIrq;
  Driver = DriverState{};
  Segments.clear();
  VoiceStart = VoiceEnd = 0;
  VoiceActive = false;
  if (Card.present) MapPorts(Card.port, static_cast<uint16_t>(Card.port + 0xF), ReadCard, WriteCard);
  AddFarCallServer(ServeVoiceDriver);
}

float VoiceSampleAt(VirtualTime t) {
  if (t < VoiceStart || t >= VoiceEnd) return 0.0f;
  for (const VoiceSegment& segment : Segments) {
    const VirtualTime offset = t - segment.start;
    if (t < segment.start || offset >= segment.count * segment.period) continue;
    if (segment.silent) return 0.0f;
    // Linear interpolation between the two samples around t.
    const uint32_t index = static_cast<uint32_t>(offset / segment.period);
    const float fraction =
        static_cast<float>(offset % segment.period) / static_cast<float>(segment.period);
    const float here = Memory[segment.linear + index];
    const float next = index + 1 < segment.count ? Memory[segment.linear + index + 1] : here;
    return ((here + (next - here) * fraction) - 128.0f) / 128.0f;
  }
  return 0.0f;
}

bool VoiceSoundsBetween(VirtualTime from, VirtualTime to) { return from < VoiceEnd && to > VoiceStart; }

bool VoicePlaying() { return VoiceActive; }

VirtualTime VoiceEndTime() { return VoiceEnd; }
