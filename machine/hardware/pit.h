// The timer: channel 0 drives IRQ 0 at 1193182 / 65536 Hz; channel 2 gives the speaker its tone,
// gated by the system port (61h).
#pragma once
#include <cstdint>

#include "machine/virtual_time.h"

constexpr uint32_t PitFrequency = 1193182;
// Virtual time of timer tick n after power-on.
VirtualTime TickTime(uint64_t n);
// The speaker: on when port 61h has bits 0 and 1 set; its frequency from channel 2's divisor.
bool SpeakerOn();
double SpeakerFrequency();
