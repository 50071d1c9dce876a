// The keyboard interrupt handler: key-state flags for the keys the game steers with.
// KeyboardHandler sits on vector 9 in front of the BIOS handler, notes every byte the
// keyboard controller delivers and passes the interrupt on, so the BIOS buffer keeps filling.
#pragma once
#include <cstdint>

#include "machine/cpu.h"

// Written only by KeyboardHandler, one byte store each; 1 while the key is held, else 0.
// The handler runs inside machine calls, so every test of a flag after a call sees its
// current value.
extern uint8_t LastScanCode;  // the last byte read from port 60h, prefixes included
extern uint8_t KeyLeft;
extern uint8_t KeyRight;
extern uint8_t KeyUp;
extern uint8_t KeyDown;
extern uint8_t KeyEnter;
extern uint8_t KeyC;
extern uint8_t KeyV;
extern uint8_t KeyA;
extern uint8_t KeyZ;
extern uint8_t KeySpace;
extern uint8_t KeyEscape;

// Start step: links RemoveKeyboard into the exit chain, puts KeyboardHandler on vector 9 and
// clears the eleven flags (LastScanCode keeps its value).
void InstallKeyboard();
// The interrupt 9 routine: reads port 60h, updates LastScanCode and at most one flag, then
// hands the interrupt to the handler that was installed before.
void KeyboardHandler(Registers& registers);
// Exit step: puts back the exit-chain link and vector 9.
void RemoveKeyboard();
