// The system port (61h): bits 0 and 1 gate the timer's channel 2 to the speaker; pulsing bit 7
// high and low acknowledges the keyboard, which may then send its next byte.
#include "machine/hardware/ports.h"
#include "machine/internal.h"

namespace {
constexpr uint16_t SystemPort = 0x61;
constexpr uint8_t KeyboardAcknowledgeBit = 0x80;
uint8_t PortB = 0;

uint8_t ReadSystemPort(uint16_t) { return PortB; }

void WriteSystemPort(uint16_t, uint8_t value) {
  const bool acknowledged = (PortB & KeyboardAcknowledgeBit) && !(value & KeyboardAcknowledgeBit);
  PortB = value;
  if (acknowledged) KeyboardAcknowledged();
}
}  // namespace

uint8_t SystemPortValue() { return PortB; }

void ResetSystemPort() {
  PortB = 0;
  MapPorts(SystemPort, SystemPort, ReadSystemPort, WriteSystemPort);
}
