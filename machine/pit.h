// The timer: channel 0 drives IRQ 0 at 1193182 / 65536 Hz, whose BIOS handler counts ticks at
// 0040:006C and rolls over at midnight (0x1800B0 ticks); channel 2 gives the speaker its tone.
#pragma once
#include <cstdint>

#include "machine/clock.h"

constexpr uint32_t PitFrequency = 1193182;
constexpr uint32_t TicksPerDay = 0x1800B0;
// Virtual time of timer tick n after power-on.
VirtualTime TickTime(uint64_t n);
// The speaker: on when port 61h has bits 0 and 1 set; its frequency from channel 2's divisor.
bool SpeakerOn();
double SpeakerFrequency();
