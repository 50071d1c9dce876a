// The BIOS timer services: the handler behind vector 8 (IRQ 0) counts ticks at 0040:006C and
// rolls over at midnight; int 1Ah AH=00h reads the count.
#include "machine/bios/bios.h"
#include "machine/bios/data_area.h"
#include "machine/cpu.h"
#include "machine/internal.h"

namespace {
constexpr uint8_t TimerVector = 0x08;
constexpr uint8_t ReadTickCount = 0x00;
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;

uint32_t TickCount() {
  const uint32_t low = BiosLinear(BiosTickCountLow);
  return PeekWord(low) | static_cast<uint32_t>(PeekWord(low + 2)) << 16;
}

void StoreTickCount(uint32_t count) {
  const uint32_t low = BiosLinear(BiosTickCountLow);
  PokeWord(low, static_cast<uint16_t>(count));
  PokeWord(low + 2, static_cast<uint16_t>(count >> 16));
}

void BiosTimerHandler(Registers&) {
  uint32_t count = TickCount();
  if (++count >= TicksPerDay) {
    count = 0;
    BiosByte(BiosMidnightFlag) = 1;
  }
  StoreTickCount(count);
  WritePort(PicCommandPort, EndOfInterrupt);
}

// int 1Ah 00h: the tick count in CX:DX, the midnight flag in AL (cleared by reading).
void TimeOfDayService(Registers& r) {
  if (HighByte(r.ax) != ReadTickCount) return;
  const uint32_t count = TickCount();
  r.dx = static_cast<uint16_t>(count);
  r.cx = static_cast<uint16_t>(count >> 16);
  uint8_t& flag = BiosByte(BiosMidnightFlag);
  r.ax = flag;
  flag = 0;
}
}  // namespace

bool BiosTimerHandlesTicks() { return GetInterruptVector(TimerVector) == NativeAddress(BiosTimerHandler); }

void ResetBiosTimer(uint32_t ticksAtPowerOn) {
  SetInterruptVector(TimeOfDayInterrupt, NativeAddress(TimeOfDayService));
  StoreTickCount(ticksAtPowerOn);
  SetInterruptVector(TimerVector, NativeAddress(BiosTimerHandler));
}
