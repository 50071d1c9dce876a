// One mixer for all sound of the machine (the speaker, the card's voices): renders for the
// host at its rate (seam.h).
//
// Output is mono, signed 16-bit, at the host's rate (Host.audioRate); nothing is rendered when
// the host takes no sound. Rendering follows virtual time: output sample n sounds at
// n / rate seconds after power-on. A mixer event every MixInterval of virtual time renders what
// has come due; devices call MixUpTo before they change what sounds, so each change lands on
// its own sample. Each voice is resampled once, from its own rate straight to the output rate.
// The speaker is sampled at the events, so its tone changes land within one MixInterval.
#pragma once
#include <cstdint>

#include "machine/virtual_time.h"

constexpr VirtualTime MixInterval = 1 * Milliseconds;

// Renders every output sample due before virtual time `t` (nothing without an output).
void MixUpTo(VirtualTime t);
// The output rate, 0 when nothing is rendered.
uint32_t MixerRate();
