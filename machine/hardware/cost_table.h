// What one call of each kind costs on the reference PC. The values live in cost_table.cpp,
// one entry each with a comment saying what it stands for; PC_CPU scales the CPU entries.
#pragma once
#include <cstdint>

enum class CostItem : uint8_t {
  PortRead,          // IN from a device port (bus cycle, not scaled)
  PortWrite,         // OUT to a device port (bus cycle, not scaled)
  MemoryRead,        // a word read from the BIOS data area through the machine
  Interrupt,         // INT n into a BIOS or DOS service, and its return
  KeyboardStatus,    // int 16h status check; carries one idle pass of the play loop
  KeyboardRead,      // int 16h read of a waiting key
  VideoService,      // int 10h service other than a mode set
  ModeSet,           // int 10h mode set (clears video memory)
  DosService,        // an int 21h service without file data
  FileByte,          // one byte moved by a DOS file read or write
  HeapAllocate,      // GetMem: a walk of the free list
  HeapRelease,       // FreeMem: merging into the free list
  ConsoleCharacter,  // one character written through the text console
  ConsoleScroll,     // scrolling the console window by one line
  MemoryMove,        // one byte moved by a block move in program code
  VideoMemoryWrite,  // one byte written to video memory over the ISA bus (not scaled)
  Count
};

struct CostEntry {
  const char* name;
  uint32_t nanoseconds;  // on the reference PC (PC_CPU=1)
  bool scalesWithCpu;    // CPU work (scaled by PC_CPU) or device time (fixed)
};

extern const CostEntry CostTable[static_cast<int>(CostItem::Count)];
