// The Sound Blaster card at the port and IRQ of PC_SOUNDBLASTER, and its voice driver: a block
// of memory holding our own driver image (CT-VOICE.DRV) is recognised at a far call to its
// first byte and served natively.
//
// The card: a DSP at base+6 (reset), base+0Ah (read data), base+0Ch (write command / status),
// base+0Eh (read-buffer status; reading it acknowledges the card's interrupt). After a reset
// pulse the DSP answers 0AAh. Voices play in virtual time; at the end of a voice the card raises
// its interrupt line.
//
// The driver functions, far-called at the block's first byte with the function in BX, a number
// in AX, an address in ES:DI, the result in AX:
//    0 version (AX = VoiceDriverVersion)     1 SetBaseAddress (AX port)
//    2 SetInterruptNumber (AX line)          3 InitDriver (AX 0 = ready, see below)
//    4 speaker on/off (AL, accepted)         5 SetStatusAddress (ES:DI of the status word)
//    6 PlayVoice (ES:DI first data block)    7 pause/continue (accepted, no effect)
//    8 StopVoice                             9 TerminateDriver
// InitDriver answers 0 when a card answers at the base port that was set and its interrupt line
// is the one that was set; 1 when no card answers at that port; 3 when the line is another; 4
// when the image's version is one this machine does not serve. Whether the host plays the sound
// does not matter: the card works without loudspeakers, so a run is the same with or without
// sound output (and with or without PC_AUDIO).
// While a voice plays the status word is 0FFFFh; StopVoice sets it to 0, and the driver's
// interrupt handler sets it to 0 when the card signals the end of the voice.
// Voices are Creative Voice File data blocks: type 1 (sound data, packing 0: 8-bit unsigned
// mono at 1000000 / (256 - TC) Hz), type 2 (more samples at the same rate), type 3 (silence),
// type 0 ends; other types are skipped by their length.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/memory.h"
#include "machine/virtual_time.h"
#include "machine/voice_driver.h"

// True when the memory at `block` begins with the driver's signature (any version): a far call
// there is served as the voice driver.
bool HoldsVoiceDriver(FarPointer block);

// For the mixer: the voice sample sounding at virtual time `t` (nanoseconds), -1 to 1, or 0 when
// no voice sounds then. Valid for times since the last voice change (the mixer catches up first).
float VoiceSampleAt(VirtualTime t);
// Whether a voice sounds at any time from `from` up to `to` (VoiceSampleAt is 0 all through
// when not).
bool VoiceSoundsBetween(VirtualTime from, VirtualTime to);

// For tests and hosts: whether a voice is playing now, and when the current voice ends.
bool VoicePlaying();
VirtualTime VoiceEndTime();
