// The keyboard and its controller. Hosts press and release keys by set-1 scan code
// (QueueKeyEvent in seam.h; the extended keys carry KeyExtended and are sent with an E0
// prefix); the keyboard repeats a held key 500 ms after the press and then every 100 ms. Each
// byte is latched at port 60h and raised as IRQ 1; the next byte follows once the previous
// interrupt has been acknowledged at the system port.
#pragma once
#include <cstdint>

#include "machine/seam.h"

// How many times the BIOS handler acknowledged the keyboard (for tests).
uint32_t KeyboardAcknowledgeCount();
