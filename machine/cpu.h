// The processor as the programs see it: registers for service calls, software interrupts,
// far calls, the interrupt flag, and IN and OUT to the device ports.
#pragma once
#include <cstdint>

#include "machine/memory.h"

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool carry = false;  // set by services that fail
  bool zero = false;   // set by services that answer yes/no in ZF (int 16h status)
};
inline uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
inline uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// Code of our own (BIOS routines, program interrupt handlers) is native: it gets a far address
// in a code segment of the memory map, and a call or interrupt to that address runs it.
using NativeRoutine = void (*)(Registers& registers);
FarPointer NativeAddress(NativeRoutine routine);

// INT n: runs the routine that interrupt vector n points to, with the registers.
void Intr(uint8_t number, Registers& registers);

// A far call. A native routine runs; a block that holds a driver the machine recognises
// (such as the voice driver) is served natively; anything else stops the machine with a message.
void CallFar(FarPointer target, Registers& registers);

// CLI and STI. While disabled, hardware interrupts are held pending at the interrupt controller
// and delivered when interrupts are enabled again.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// Interrupt vectors, as the table at 0000:0000 holds them (DOS get and set vector use these).
FarPointer GetInterruptVector(uint8_t number);
void SetInterruptVector(uint8_t number, FarPointer address);

// Machines that recognise driver images inside memory register a matcher here: given the
// target of a far call, it serves the call and returns true, or returns false.
using FarCallServer = bool (*)(FarPointer target, Registers& registers);
void AddFarCallServer(FarCallServer server);

// IN and OUT. Each access is charged and delivers due events first; a port that no device
// answers reads all ones. `file` and `line` are the read's place in the program's source, by
// which the browser's build tells one waiting loop from another (the native build tells them
// by the read's return address).
uint8_t ReadPort(uint16_t port, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void WritePort(uint16_t port, uint8_t value);
