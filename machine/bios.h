// BIOS services, reached through Intr:
//   int 10h: AH=00h set mode, 01h set cursor shape, 02h set cursor position, 03h read cursor,
//            06h/07h scroll window up/down, 0Eh teletype, 0Fh video state (AL mode, AH columns,
//            BH page), 1017h read DAC block (BX first, CX count, ES:DX buffer), 1010h set one DAC
//            register, 1012h set DAC block, 1130h font information (ES:BP, CX bytes per
//            character, DL rows - 1; not on a CGA), 1A00h display combination code (AL=1Ah,
//            BL=08h: on a VGA only).
//   int 16h: AH=00h read key, waiting (AL character, AH scan code; extended keys AL=0),
//            AH=01h status (ZF=1 when the buffer is empty, else AX the next key), AH=02h shift
//            flags.
//   int 1Ah: AH=00h read the tick count (CX:DX, AL midnight flag).
// The keyboard interrupt's BIOS handler sits behind vector 9 and the timer's behind vector 8.
#pragma once
#include <cstdint>

// The BIOS keyboard buffer (16 entries at 0040:001E, head 001A, tail 001C).
bool KeyboardBufferEmpty();
// Puts a key word in the buffer as the BIOS handler does; false when the buffer is full.
bool StoreKeyInBuffer(uint16_t keyWord);
// Shift state at 0040:0017 (bit 0 right shift, 1 left shift, 2 ctrl, 3 alt).
uint8_t ShiftFlags();
