// I/O ports: 20h (PIC), 40h-43h (PIT), 60h/61h (keyboard data, speaker gate), 3C7h-3C9h (DAC),
// 3DAh (input status), and the Sound Blaster's ports. Each access is charged and delivers due
// events first.
#pragma once
#include <cstdint>

uint8_t ReadPort(uint16_t port);
void WritePort(uint16_t port, uint8_t value);

// Devices hook their port ranges here at power-on.
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
