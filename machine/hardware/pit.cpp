/*
 * Turns virtual time into timer interrupts and port writes into a speaker tone. Each tick raises
 * its line and schedules the next, while two-byte writes build the divisor that the speaker
 * functions combine with the system port on demand.
 */
#include "machine/hardware/pit.h"

#include "machine/hardware/events.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"

namespace {
constexpr uint16_t ChannelPorts = 0x40, ModePort = 0x43, Channel2Port = 0x42;
constexpr uint8_t TimerLine = 0;

uint64_t TicksSincePowerOn = 0;
uint16_t Channel2Divisor = 0;
uint8_t Channel2LatchByte = 0;  // 0: next write is the low byte

void TimerTickDue(VirtualTime) {
  ++TicksSincePowerOn;
  RaiseInterruptLine(TimerLine);
  // Counting from power-on, not from the last due time, keeps rounding from adding up.
  ScheduleEvent(TickTime(TicksSincePowerOn + 1), TimerTickDue, BiosTimerHandlesTicks);
}

uint8_t ReadTimerPorts(uint16_t) { return 0; }

void WriteTimerPorts(uint16_t port, uint8_t value) {
  if (port == ModePort) {
    if ((value >> 6) == 2) Channel2LatchByte = 0;  // channel 2, new mode: low byte first
  } else if (port == Channel2Port) {
    if (Channel2LatchByte == 0) {
      Channel2Divisor = static_cast<uint16_t>((Channel2Divisor & 0xFF00) | value);
      Channel2LatchByte = 1;
    } else {
      // Low byte A9h, then high byte 04h, gives 04A9h = 1193, about 1000 Hz.
      Channel2Divisor = static_cast<uint16_t>((Channel2Divisor & 0x00FF) | value << 8);
      Channel2LatchByte = 0;
    }
  }
}
}  // namespace

VirtualTime TickTime(uint64_t n) {
  // n * 65536 s / 1193182, exactly: whole nanoseconds per tick plus the remainder's share.
  constexpr uint64_t TickNanoseconds = 65536ull * 1000000000ull / PitFrequency;
  constexpr uint64_t TickRemainder = 65536ull * 1000000000ull % PitFrequency;
  // The remainder is 184018, so tick 7 is the first to gain a nanosecond.
  return n * TickNanoseconds + n * TickRemainder / PitFrequency;
}

// Divisor 1 counts as off even with both gate bits set.
bool SpeakerOn() { return (SystemPortValue() & 3) == 3 && Channel2Divisor != 1; }

double SpeakerFrequency() {
  // Zero stands for 65536, the lowest tone, about 18.2 Hz.
  const uint32_t divisor = Channel2Divisor == 0 ? 65536u : Channel2Divisor;
  return static_cast<double>(PitFrequency) / divisor;
}

// Must follow ResetPorts, which would clear this mapping.
void ResetPit() {
  TicksSincePowerOn = 0;
  Channel2Divisor = 0;
  Channel2LatchByte = 0;
  MapPorts(ChannelPorts, ModePort, ReadTimerPorts, WriteTimerPorts);
  ScheduleEvent(TickTime(1), TimerTickDue, BiosTimerHandlesTicks);
}
