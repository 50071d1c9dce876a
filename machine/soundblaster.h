// The Sound Blaster card at the port and IRQ of PC_SOUNDBLASTER, and its voice driver: a block
// of memory holding our own driver image (CT-VOICE.DRV) is recognised at a far call to its
// first byte and served natively.
#pragma once

void ResetSoundBlaster();  // at power-on, after Settings are read
