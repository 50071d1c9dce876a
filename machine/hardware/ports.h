// The map of I/O ports: 20h (PIC), 40h-43h (PIT), 60h (keyboard data), 61h (system port: speaker
// gate, keyboard acknowledge), 3C7h-3C9h (DAC), 3DAh (input status), and the Sound Blaster's
// ports. IN and OUT (ReadPort, WritePort in cpu.h) go through it: a table indexed by port.
//
// Busy waits: a program that reads the same port again and again with nothing else in between
// (a poll streak) is waiting for the answer to change. A device whose answer is a function of
// time (a PolledPort) lets the machine charge the reads of such a streak in one step, up to the
// first that could end the wait, deliver an event or reach a host poll: the same count of reads
// at the same virtual times with the same answers, made at once. Any read whose answer differs from
// the one before could end the wait, and is made, unless the loop has already gone on twice after
// that answer in the same streak (a wait for the retrace goes on through every line's blanking):
// the skip then runs on to the first answer the loop has not gone on after. A streak is the
// reads of one place in the program, where the platform can tell it.
#pragma once
#include <bitset>
#include <cstdint>

#include "machine/virtual_time.h"

// Devices hook their port ranges here at power-on.
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
using AnswerSet = std::bitset<256>;
struct PolledPort {
  // The answer a read at `t` gets (no side effect).
  uint8_t (*answerAt)(uint16_t port, VirtualTime t);
  // The first time after `t` at which the answer may differ from the answer at `t`.
  VirtualTime (*changeTime)(uint16_t port, VirtualTime t);
  // The first time after `t` at which the answer may be none of `answers`, the answer at `t`
  // being one of them (a device that can tell it at once; else null, and the machine steps
  // from change to change).
  VirtualTime (*leaveTime)(uint16_t port, VirtualTime t, const AnswerSet& answers) = nullptr;
};
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer,
              const PolledPort* polled = nullptr);

// Reads of ports made since power-on, skipped ones included.
uint64_t PortReadCount();
// Reads charged in one step as part of a poll streak since power-on.
uint64_t SkippedPortReadCount();
