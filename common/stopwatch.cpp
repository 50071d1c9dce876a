#include "common/stopwatch.h"

#include "machine/bios/bios.h"
#include "machine/memory.h"

int32_t StartTicks = 0;
int32_t ElapsedTicks = 0;
Real48 LevelTime;
Real48 TotalTime;

namespace {
// Tenths of a second per tick as the fraction 2470 / 4497 (0.549255, for 18.2065 ticks a second).
constexpr uint32_t TenthsNumerator = 2470;
constexpr int32_t TenthsDenominator = 4497;
}  // namespace

int32_t ReadBiosTicks() {
  // The timer may tick between the two halves. Reading the low half again tells: if it did not
  // go backwards, no carry into the high half (and no midnight reset) came between, and the
  // high half read in between belongs to it.
  for (;;) {
    uint16_t low = ReadMemoryWord(BiosDataSegment, BiosTickCountLow);
    uint16_t high = ReadMemoryWord(BiosDataSegment, BiosTickCountHigh);
    uint16_t lowAgain = ReadMemoryWord(BiosDataSegment, BiosTickCountLow);
    if (lowAgain >= low) {
      return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | lowAgain);
    }
  }
}

void StartStopwatch() {
  StartTicks = ReadBiosTicks();
  while (ReadBiosTicks() == StartTicks) {
  }
  StartTicks = ReadBiosTicks();
}

void StopStopwatch() {
  uint32_t elapsed = static_cast<uint32_t>(ReadBiosTicks()) - static_cast<uint32_t>(StartTicks);
  ElapsedTicks = static_cast<int32_t>(elapsed);
  if (ElapsedTicks < 0) ElapsedTicks += static_cast<int32_t>(TicksPerDay);
}

Real48 ElapsedSeconds() {
  int32_t product = static_cast<int32_t>(static_cast<uint32_t>(ElapsedTicks) * TenthsNumerator);
  int32_t tenths = product / TenthsDenominator;
  return Real48Divide(Real48FromInteger(tenths), Real48FromInteger(10));
}
