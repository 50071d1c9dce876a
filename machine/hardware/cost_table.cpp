#include "machine/hardware/cost_table.h"

// The reference PC. CPU entries are scaled by PC_CPU; bus and device entries are not.
const CostEntry CostTable[static_cast<int>(CostItem::Count)] = {
    // An IN instruction on the ISA bus: about 1 us whatever the processor.
    {"PortRead", 1000, false},
    // An OUT instruction on the ISA bus.
    {"PortWrite", 1000, false},
    // A MOV from the BIOS data area with its address set-up.
    {"MemoryRead", 200, true},
    // INT n, the service's dispatch and IRET.
    {"Interrupt", 2000, true},
    // int 16h status check; the play loop's idle pass (flag tests, pass counter, period
    // divisions) is charged here, since it makes exactly one such call. Tuned so that at
    // factor 1.00 the marker makes 8 to 10 steps a second on an open board.
    {"KeyboardStatus", 470000, true},
    // int 16h read of a key that is waiting.
    {"KeyboardRead", 5000, true},
    // An int 10h service other than a mode set.
    {"VideoService", 5000, true},
    // int 10h mode set: the BIOS clears video memory and loads the palette.
    {"ModeSet", 20000000, true},
    // An int 21h service without file data (open, close, seek, vectors, time).
    {"DosService", 50000, true},
    // One byte moved by a DOS read or write, disk cache included.
    {"FileByte", 200, true},
    // GetMem: the heap manager's walk of its free list and the split. The heap and console
    // entries are tuned together so that the speed test's workload takes 7.1 s.
    {"HeapAllocate", 520000, true},
    // FreeMem: the heap manager's merge into the free list.
    {"HeapRelease", 260000, true},
    // One character through the console: cursor, attribute, video memory.
    {"ConsoleCharacter", 35000, true},
    // Scrolling the console window one line (a block move of its rows).
    {"ConsoleScroll", 350000, true},
    // One byte of a block move in program code (REP MOVSB).
    {"MemoryMove", 10, true},
    // One byte written to video memory: the card's 8-bit ISA bus with its wait states, about
    // 2 MB/s whatever the processor. A 10 x 10 box takes longer than a vertical retrace.
    {"VideoMemoryWrite", 500, false},
};
