#include "machine/hardware/pic.h"

#include "machine/cpu.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"

namespace {
uint8_t Requested = 0;  // lines raised and not yet delivered
uint8_t InService = 0;  // lines delivered and not yet ended
bool InHandler = false;
uint32_t EndOfInterrupts = 0;

uint8_t ReadPic(uint16_t) { return InService; }
void WritePic(uint16_t, uint8_t value) {
  if (value == 0x20 && InService) {  // non-specific end of interrupt: the highest priority
    for (int line = 0; line < 8; ++line)
      if (InService & (1 << line)) {
        InService = static_cast<uint8_t>(InService & ~(1 << line));
        break;
      }
    ++EndOfInterrupts;
  }
}
}  // namespace

void RaiseInterruptLine(uint8_t line) {
  Requested = static_cast<uint8_t>(Requested | (1 << line));
  DeliverAtNextCall();
}

uint32_t EndOfInterruptCount() { return EndOfInterrupts; }

bool InInterruptHandler() { return InHandler; }

bool InterruptLinesRaised() { return Requested != 0; }

// Runs the handlers of raised lines, highest priority (lowest line) first, while interrupts are
// enabled and no line of equal or higher priority is in service.
void DeliverPendingInterrupts() {
  while (Requested && !InHandler && InterruptsEnabled()) {
    int line = 0;
    while (!(Requested & (1 << line))) ++line;
    if (InService & ((2 << line) - 1)) return;  // the line or a higher one is in service
    Requested = static_cast<uint8_t>(Requested & ~(1 << line));
    InService = static_cast<uint8_t>(InService | (1 << line));
    Registers registers;
    ++MachineActivity;
    InHandler = true;
    SetInterruptFlag(false);
    CallFar(GetInterruptVector(static_cast<uint8_t>(8 + line)), registers);
    SetInterruptFlag(true);  // IRET restores the flags of the interrupted code
    InHandler = false;
    DeliverAtNextCall();  // the handler may have paused the PC
  }
}

void ResetPic() {
  Requested = InService = 0;
  InHandler = false;
  EndOfInterrupts = 0;
  MapPorts(0x20, 0x21, ReadPic, WritePic);
}
