// DOS services other than files: standard output, the time of day, program end, and Ctrl-Break
// (a host's break request runs the program's vector 23h at its next call).
#include <cstdio>

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/dos/dos.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"

namespace {
constexpr uint8_t BreakVector = 0x23;
constexpr uint64_t HundredthsPerDay = 8640000;

int BreakCode = 0;
bool BreakPending = false;
bool BreakTaken = false;

// DOS's own Ctrl-Break handler: ends the program at once. The runtime replaces it with one
// that runs the program's exit chain.
void DefaultBreakHandler(Registers&) { PowerOff(BreakCode); }
}  // namespace

void DosWriteStandardOutput(const char* text, size_t length) {
  if (Host.StandardOutput) {
    Host.StandardOutput(text, length);
  } else {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  }
}

DosTime DosGetTime() {
  ChargeCost(CostItem::DosService);
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  const uint64_t ticks = PeekWord(low) | static_cast<uint32_t>(PeekWord(low + 2)) << 16;
  const uint64_t hundredths = ticks * HundredthsPerDay / TicksPerDay;
  DosTime time;
  time.hours = static_cast<uint8_t>(hundredths / 360000);
  time.minutes = static_cast<uint8_t>(hundredths / 6000 % 60);
  time.seconds = static_cast<uint8_t>(hundredths / 100 % 60);
  time.hundredths = static_cast<uint8_t>(hundredths % 100);
  return time;
}

void DosTerminate(int exitCode) { PowerOff(exitCode); }

void RequestBreak(int exitCode) {
  if (BreakPending || BreakTaken) return;
  BreakCode = exitCode;
  BreakPending = true;
  DeliverAtNextCall();
}

int PendingBreakCode() { return BreakCode; }

bool BreakRequested() { return BreakPending; }

bool StopRequested() { return BreakPending || BreakTaken; }

void DeliverBreakRequest() {
  if (!BreakPending || InInterruptHandler()) return;
  BreakPending = false;
  BreakTaken = true;
  Registers registers;
  CallFar(GetInterruptVector(BreakVector), registers);
}

void ResetDos() {
  BreakPending = BreakTaken = false;
  SetInterruptVector(BreakVector, NativeAddress(DefaultBreakHandler));
}
