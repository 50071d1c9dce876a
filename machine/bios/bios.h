// BIOS services, reached through Intr:
//   int 10h: AH=00h set mode, 01h set cursor shape, 02h set cursor position, 03h read cursor,
//            06h/07h scroll window up/down, 08h read character and attribute, 09h/0Ah write
//            character (with/without attribute), 0Eh teletype, 0Fh video state (AL mode, AH
//            columns, BH page), 10h DAC: AL=10h set one register, 12h set block, 15h read one,
//            17h read block (BX first, CX count, ES:DX buffer), 1130h font information (ES:BP,
//            CX bytes per character, DL rows - 1; not on a CGA), 1A00h display combination
//            code (AL=1Ah, BL=08h: on a VGA only).
//   int 16h: AH=00h read key, waiting (AL character, AH scan code; extended keys AL=0),
//            AH=01h status (ZF=1 when the buffer is empty, else AX the next key), AH=02h shift
//            flags.
//   int 1Ah: AH=00h read the tick count (CX:DX, AL midnight flag).
// The keyboard interrupt's BIOS handler sits behind vector 9 and the timer's behind vector 8.
#pragma once
#include <cstdint>

// Interrupt numbers of the BIOS services.
constexpr uint8_t VideoInterrupt = 0x10;
constexpr uint8_t KeyboardInterrupt = 0x16;
constexpr uint8_t TimeOfDayInterrupt = 0x1A;

// int 10h functions (AH) and sub-functions (AL).
constexpr uint8_t VideoSetMode = 0x00;
constexpr uint8_t VideoSetCursorShape = 0x01;
constexpr uint8_t VideoSetCursorPosition = 0x02;
constexpr uint8_t VideoReadCursor = 0x03;
constexpr uint8_t VideoScrollUp = 0x06;
constexpr uint8_t VideoScrollDown = 0x07;
constexpr uint8_t VideoReadCell = 0x08;
constexpr uint8_t VideoWriteCell = 0x09;
constexpr uint8_t VideoWriteCharacter = 0x0A;
constexpr uint8_t VideoTeletype = 0x0E;
constexpr uint8_t VideoGetState = 0x0F;
constexpr uint8_t VideoDac = 0x10;
constexpr uint8_t DacSetRegister = 0x10;
constexpr uint8_t DacSetBlock = 0x12;
constexpr uint8_t DacReadRegister = 0x15;
constexpr uint8_t DacReadBlock = 0x17;
constexpr uint8_t VideoFont = 0x11;
constexpr uint8_t FontInformation = 0x30;
constexpr uint8_t FontRom8x8 = 0x03;  // BH of font information: the 8 x 8 ROM font
constexpr uint8_t VideoDisplayCombination = 0x1A;
constexpr uint8_t DisplayCombinationRead = 0x00;

// Video modes.
constexpr uint8_t TextMode = 0x03;      // 80 x 25 colour text
constexpr uint8_t GraphicsMode = 0x13;  // 320 x 200, 256 colours
constexpr uint8_t ModeKeepMemory = 0x80;  // AL bit 7 of a mode set

// The BIOS tick count rolls over to 0 at midnight, after this many ticks.
constexpr uint32_t TicksPerDay = 0x1800B0;

// The BIOS keyboard buffer (16 entries at 0040:001E, head 001A, tail 001C).
bool KeyboardBufferEmpty();
// Puts a key word in the buffer as the BIOS handler does; false when the buffer is full.
bool StoreKeyInBuffer(uint16_t keyWord);
// Shift state at 0040:0017 (bit 0 right shift, 1 left shift, 2 ctrl, 3 alt).
uint8_t ShiftFlags();
