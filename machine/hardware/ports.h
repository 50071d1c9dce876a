// The map of I/O ports: 20h (PIC), 40h-43h (PIT), 60h (keyboard data), 61h (system port: speaker
// gate, keyboard acknowledge), 3C7h-3C9h (DAC), 3DAh (input status), and the Sound Blaster's
// ports. IN and OUT (ReadPort, WritePort in cpu.h) go through it: a table indexed by port.
//
// Busy waits: a program that reads the same port again and again with nothing else in between
// (a poll streak) is waiting for the answer to change. A device that can say when its answer
// next may change (a PortChangeTime) lets the machine charge every read of such a streak up to
// the first one that could see a change, deliver an event or reach a host poll, in one step:
// the same count of reads at the same virtual times with the same answers, made at once.
#pragma once
#include <cstdint>

#include "machine/virtual_time.h"

// Devices hook their port ranges here at power-on.
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
// The first time after `t` at which the port's answer may differ from its answer at `t`.
using PortChangeTime = VirtualTime (*)(uint16_t port, VirtualTime t);
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer,
              PortChangeTime changeTime = nullptr);

// Reads of ports made since power-on, skipped ones included.
uint64_t PortReadCount();
// Reads charged in one step as part of a poll streak since power-on.
uint64_t SkippedPortReadCount();
