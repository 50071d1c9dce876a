// The keyboard and its controller. Hosts press and release keys by set-1 scan code (the
// extended keys carry KeyExtended and are sent with an E0 prefix); the keyboard repeats a held
// key 500 ms after the press and then every 100 ms. Each byte is latched at port 60h and raised
// as IRQ 1; the next byte follows once the previous interrupt has been acknowledged.
#pragma once
#include <cstdint>

#include "machine/clock.h"

constexpr uint16_t KeyExtended = 0x100;  // grey keys: E0 prefix
// Schedules a press (down) or release of a key at a virtual time (not before now).
void QueueKeyEvent(VirtualTime when, uint16_t key, bool down);
// True while bytes or scheduled key events are waiting to reach the program.
bool KeyboardInputPending();
// The time of the next scheduled key event, or UINT64_MAX.
VirtualTime NextKeyEventTime();
// How many times the BIOS handler acknowledged the keyboard (for tests).
uint32_t KeyboardAcknowledgeCount();

// Scan codes of the US layout that hosts and scripts need.
struct KeyName {
  const char* name;
  uint16_t key;
};
// Looks a key name of the script language up ("Enter", "F1", "A", ...); 0 if unknown.
uint16_t KeyByName(const char* name);
// The key and whether Shift is needed to type an ASCII character; false if none types it.
bool KeyForCharacter(char character, uint16_t& key, bool& shifted);
const char* NameOfKey(uint16_t key);

constexpr uint16_t KeyLeftShift = 0x2A;
constexpr uint16_t KeyControl = 0x1D;
constexpr uint16_t KeyAlt = 0x38;

// Every key event queued, as it is queued (PC_RECORD listens here).
extern void (*KeyEventListener)(VirtualTime when, uint16_t key, bool down);
