#include "machine/pit.h"

#include "machine/cpu.h"
#include "machine/events.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/ports.h"

void KeyboardAcknowledged();  // keyboard.cpp

namespace {
uint64_t TicksSincePowerOn = 0;
uint16_t Channel2Divisor = 0;
uint8_t Channel2LatchByte = 0;  // 0: next write is the low byte
uint8_t PortB = 0;              // port 61h

void TimerTickDue(VirtualTime) {
  ++TicksSincePowerOn;
  RaiseInterruptLine(0);
  // Counted from power-on rather than added to the last due time, so rounding never builds up.
  ScheduleEvent(TickTime(TicksSincePowerOn + 1), TimerTickDue);
}

// The BIOS timer handler behind vector 8: counts ticks, rolls over at midnight.
void BiosTimerHandler(Registers&) {
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  uint32_t count = PeekWord(low) | static_cast<uint32_t>(PeekWord(low + 2)) << 16;
  if (++count >= TicksPerDay) {
    count = 0;
    Memory[LinearAddress({BiosDataSegment, BiosMidnightFlag})] = 1;
  }
  PokeWord(low, static_cast<uint16_t>(count));
  PokeWord(low + 2, static_cast<uint16_t>(count >> 16));
  WritePort(0x20, 0x20);
}

uint8_t ReadTimerPorts(uint16_t port) {
  if (port == 0x61) return PortB;
  return 0;
}

void WriteTimerPorts(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) == 2) Channel2LatchByte = 0;  // channel 2, new mode: low byte first
  } else if (port == 0x42) {
    if (Channel2LatchByte == 0) {
      // A9h and then 04h give divisor 1193, a tone of about 1000 Hz.
      Channel2Divisor = static_cast<uint16_t>((Channel2Divisor & 0xFF00) | value);
      Channel2LatchByte = 1;
    } else {
      Channel2Divisor = static_cast<uint16_t>((Channel2Divisor & 0x00FF) | value << 8);
      Channel2LatchByte = 0;
    }
  } else if (port == 0x61) {
    // Bit 7 falling from 1 to 0 is the acknowledgement; PortB is stored before the keyboard is
    // told.
    const bool acknowledged = (PortB & 0x80) && !(value & 0x80);
    PortB = value;
    if (acknowledged) KeyboardAcknowledged();
  }
}
}  // namespace

VirtualTime TickTime(uint64_t n) {
  // n * 65536 s / 1193182, exactly: whole nanoseconds per tick plus the remainder's share.
  constexpr uint64_t TickNanoseconds = 65536ull * 1000000000ull / PitFrequency;
  constexpr uint64_t TickRemainder = 65536ull * 1000000000ull % PitFrequency;
  // A tick is 54925401 ns and 184018/1193182 of another, so tick 7 is the first to gain a
  // nanosecond. Multiplying n by the full product first would overflow 64 bits after 281474 ticks,
  // under five hours.
  return n * TickNanoseconds + n * TickRemainder / PitFrequency;
}

bool SpeakerOn() { return (PortB & 3) == 3 && Channel2Divisor != 1; }

double SpeakerFrequency() {
  // A divisor of 0 counts as 65536, the lowest tone, about 18.2 Hz.
  const uint32_t divisor = Channel2Divisor == 0 ? 65536u : Channel2Divisor;
  return static_cast<double>(PitFrequency) / divisor;
}

void ResetPit(uint32_t ticksAtPowerOn) {
  TicksSincePowerOn = 0;
  Channel2Divisor = 0;
  Channel2LatchByte = 0;
  PortB = 0;
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  PokeWord(low, static_cast<uint16_t>(ticksAtPowerOn));
  PokeWord(low + 2, static_cast<uint16_t>(ticksAtPowerOn >> 16));
  SetInterruptVector(8, NativeAddress(BiosTimerHandler));
  MapPorts(0x40, 0x43, ReadTimerPorts, WriteTimerPorts);
  MapPorts(0x61, 0x61, ReadTimerPorts, WriteTimerPorts);
  ScheduleEvent(TickTime(1), TimerTickDue);
}
