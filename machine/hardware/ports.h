// The map of I/O ports: 20h (PIC), 40h-43h (PIT), 60h (keyboard data), 61h (system port: speaker
// gate, keyboard acknowledge), 3C7h-3C9h (DAC), 3DAh (input status), and the Sound Blaster's
// ports. IN and OUT (ReadPort, WritePort in cpu.h) go through it.
#pragma once
#include <cstdint>

// Devices hook their port ranges here at power-on.
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
