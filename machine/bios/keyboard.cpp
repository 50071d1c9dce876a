// The BIOS keyboard services: the handler behind vector 9 (IRQ 1) reads port 60h, tracks the
// shift states, translates set-1 scan codes with the US layout and fills the 16-entry buffer;
// int 16h reads it. The layout also tells hosts which key types a character.
#include <cctype>

#include "machine/bios/bios.h"
#include "machine/bios/data_area.h"
#include "machine/cpu.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"

namespace {
constexpr uint16_t KeyboardDataPort = 0x60;
constexpr uint16_t SystemPort = 0x61;
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint8_t KeyboardVector = 0x09;
constexpr uint8_t PausedBit = 0x08;     // in BiosKeyboardFlags2
constexpr uint8_t InsideE1Bit = 0x01;   // in BiosKeyboardFlags3
constexpr uint8_t AfterE0Bit = 0x02;    // in BiosKeyboardFlags3

// ---- The US layout ----
// Characters of scan codes 0x00-0x39, unshifted and shifted (US layout); 0 where none.
const char PlainCharacters[] =
    "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
const char ShiftedCharacters[] =
    "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
constexpr int CharacterCodes = 0x3A;

// ---- The BIOS keyboard handler (vector 9) ----
uint16_t KeyWordFor(uint8_t code, bool extended, uint8_t shifts) {
  const bool shift = shifts & 3, ctrl = shifts & 4, alt = shifts & 8;
  if (extended && code == 0x1C) return MakeWord(0x1C, 0x0D);  // keypad Enter
  if (extended && code == 0x35) return MakeWord(0x35, '/');   // keypad /
  if (extended || code >= CharacterCodes) {
    if (code >= 0x3B && code <= 0x44) {  // F1-F10
      uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
      return MakeWord(static_cast<uint8_t>(base + code - 0x3B), 0);
    }
    if (code == 0x57 || code == 0x58) return MakeWord(static_cast<uint8_t>(code + 0x2E), 0);
    if (code >= 0x47 && code <= 0x53 && !extended && shift) {  // keypad digits with shift
      const char digits[] = "789-456+1230.";
      return MakeWord(code, static_cast<uint8_t>(digits[code - 0x47]));
    }
    if (code == 0x4A) return MakeWord(code, '-');
    if (code == 0x4E) return MakeWord(code, '+');
    if (code >= 0x47 && code <= 0x53) return MakeWord(code, 0);
    return 0;
  }
  char plain = PlainCharacters[code];
  if (plain == 0) return 0;
  if (alt) return MakeWord(code, 0);
  if (ctrl) {
    if (std::isalpha(static_cast<unsigned char>(plain)))
      return MakeWord(code, static_cast<uint8_t>(plain - 'a' + 1));
    if (code == 0x1C) return MakeWord(code, 0x0A);
    if (code == 0x0E) return MakeWord(code, 0x7F);
    return 0;
  }
  return MakeWord(code, static_cast<uint8_t>(shift ? ShiftedCharacters[code] : plain));
}

// The two bytes after E1: 1D 45 is the Pause key's press (9D C5 follows as its release).
uint8_t FirstByteAfterE1 = 0;

void TakeE1Byte(uint8_t byte, uint8_t& flags3) {
  if (FirstByteAfterE1 == 0) {
    FirstByteAfterE1 = byte;
    return;
  }
  if (FirstByteAfterE1 == 0x1D && byte == 0x45) BiosByte(BiosKeyboardFlags2) |= PausedBit;
  FirstByteAfterE1 = 0;
  flags3 &= static_cast<uint8_t>(~InsideE1Bit);
}

void BiosKeyboardHandler(Registers&) {
  const uint8_t byte = ReadPort(KeyboardDataPort);
  uint8_t& flags3 = BiosByte(BiosKeyboardFlags3);
  uint8_t& shifts = BiosByte(BiosShiftFlags);
  uint8_t& flags2 = BiosByte(BiosKeyboardFlags2);
  // Acknowledge the keyboard (pulse bit 7 of port 61h), then end the interrupt.
  const uint8_t portB = ReadPort(SystemPort);
  WritePort(SystemPort, portB | 0x80);
  WritePort(SystemPort, portB & 0x7F);
  if (byte == 0xE1) {
    flags3 |= InsideE1Bit;
    FirstByteAfterE1 = 0;
  } else if (flags3 & InsideE1Bit) {
    TakeE1Byte(byte, flags3);
  } else if (byte == 0xE0) {
    flags3 |= AfterE0Bit;
  } else {
    const bool extended = flags3 & AfterE0Bit;
    flags3 &= static_cast<uint8_t>(~AfterE0Bit);
    const bool release = byte & 0x80;
    const uint8_t code = byte & 0x7F;
    uint8_t bit = 0;
    if (code == 0x2A && !extended) bit = 2;       // left shift (E0 2A is a fake shift)
    else if (code == 0x36 && !extended) bit = 1;  // right shift
    else if (code == 0x1D) bit = 4;
    else if (code == 0x38) bit = 8;
    if (bit) {
      shifts = release ? static_cast<uint8_t>(shifts & ~bit) : static_cast<uint8_t>(shifts | bit);
    } else if (!release && !(extended && (code == 0x2A || code == 0x36))) {
      if (flags2 & PausedBit) {
        flags2 &= static_cast<uint8_t>(~PausedBit);  // the key that ends the pause is used up
      } else if (uint16_t word = KeyWordFor(code, extended, shifts)) {
        StoreKeyInBuffer(word);
      }
    }
  }
  WritePort(PicCommandPort, EndOfInterrupt);
}
}  // namespace

bool KeyForCharacter(char character, uint16_t& key, bool& shifted) {
  for (int code = 1; code < CharacterCodes; ++code) {
    if (code == 0x37) continue;  // the keypad's * is typed with Shift+8
    if (PlainCharacters[code] == character && character != 0) {
      key = static_cast<uint16_t>(code);
      shifted = false;
      return true;
    }
    if (ShiftedCharacters[code] == character && character != 0) {
      key = static_cast<uint16_t>(code);
      shifted = true;
      return true;
    }
  }
  return false;
}

char CharacterOfKey(uint16_t key) {
  if (key & KeyExtended || key >= CharacterCodes) return 0;
  return PlainCharacters[key];
}

// ---- The BIOS keyboard buffer ----
bool KeyboardBufferEmpty() {
  const uint32_t head = BiosLinear(BiosBufferHead);
  return PeekWord(head) == PeekWord(head + 2);
}

bool StoreKeyInBuffer(uint16_t keyWord) {
  const uint32_t head = BiosLinear(BiosBufferHead);
  const uint32_t tail = head + 2;
  uint16_t next = static_cast<uint16_t>(PeekWord(tail) + 2);
  if (next >= BiosBufferEnd) next = BiosBufferStart;
  if (next == PeekWord(head)) return false;  // full: the key is lost
  PokeWord(BiosLinear(PeekWord(tail)), keyWord);
  PokeWord(tail, next);
  return true;
}

namespace {
uint16_t TakeKeyFromBuffer() {
  const uint32_t head = BiosLinear(BiosBufferHead);
  const uint16_t at = PeekWord(head);
  const uint16_t word = PeekWord(BiosLinear(at));
  uint16_t next = static_cast<uint16_t>(at + 2);
  if (next >= BiosBufferEnd) next = BiosBufferStart;
  PokeWord(head, next);
  return word;
}

uint16_t PeekKeyInBuffer() {
  const uint32_t head = BiosLinear(BiosBufferHead);
  return PeekWord(BiosLinear(PeekWord(head)));
}

// int 16h: 00h read (waiting), 01h status, 02h shift flags; 10h-12h alike.
void BiosKeyboardService(Registers& r) {
  switch (HighByte(r.ax)) {
    case 0x00:
    case 0x10:
      ChargeCost(CostItem::KeyboardRead);
      while (KeyboardBufferEmpty()) WaitForKeyboardInput();
      r.ax = TakeKeyFromBuffer();
      break;
    case 0x01:
    case 0x11:
      ChargeCost(CostItem::KeyboardStatus);
      r.zero = KeyboardBufferEmpty();
      if (!r.zero) r.ax = PeekKeyInBuffer();
      break;
    case 0x02:
    case 0x12:
      r.ax = MakeWord(HighByte(r.ax), ShiftFlags());
      break;
    default:
      break;
  }
}
}  // namespace

uint8_t ShiftFlags() { return BiosByte(BiosShiftFlags); }

// The pause of the Pause key: the handler above set the flag and returned; the program is held
// here, with interrupts on as in the BIOS's own loop, while the PC's clock stands still: the
// keyboard's next bytes and key events come at once, and the host is asked for more. The next
// key pressed (not a shift key) ends the pause, and is used up; a host's stop request ends it
// too. A host that has no more input while the clock stands still (a script run out) ends the
// program as at any other wait for a key.
bool PausedByKey() { return (BiosByte(BiosKeyboardFlags2) & PausedBit) != 0; }

void HoldWhilePaused() {
  uint8_t& flags2 = BiosByte(BiosKeyboardFlags2);
  if (!(flags2 & PausedBit)) return;
  const bool enabled = InterruptsEnabled();
  SetInterruptFlag(true);
  VirtualTime lastOffer = NeverTime;
  while (flags2 & PausedBit) {
    DeliverPendingInterrupts();
    if (!(flags2 & PausedBit)) break;
    if (BreakRequested()) {
      flags2 &= static_cast<uint8_t>(~PausedBit);
      break;
    }
    if (SendNextKeyboardInputNow()) {
      DeliverPendingInterrupts();
      continue;
    }
    const VirtualTime offer = Host.WaitForInput ? Host.WaitForInput(MachineTime()) : NeverTime;
    if (offer == NeverTime || (offer == lastOffer && !KeyboardInputPending())) EndForLackOfInput();
    lastOffer = offer;
  }
  SetInterruptFlag(enabled);
}

void ResetBiosKeyboard() {
  FirstByteAfterE1 = 0;
  PokeWord(BiosLinear(BiosBufferHead), BiosBufferStart);
  PokeWord(BiosLinear(BiosBufferTail), BiosBufferStart);
  SetInterruptVector(KeyboardVector, NativeAddress(BiosKeyboardHandler));
  SetInterruptVector(KeyboardInterrupt, NativeAddress(BiosKeyboardService));
}
