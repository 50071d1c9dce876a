#include "machine/keyboard.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <map>

#include "machine/bios.h"
#include "machine/cpu.h"
#include "machine/events.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/ports.h"

void (*KeyEventListener)(VirtualTime when, uint16_t key, bool down) = nullptr;

namespace {
// Counted from the acknowledgement of one byte to the latching of the next.
constexpr VirtualTime ByteSpacing = 1 * Milliseconds;  // the keyboard's serial line
constexpr VirtualTime RepeatDelay = 500 * Milliseconds;
constexpr VirtualTime RepeatInterval = 100 * Milliseconds;

struct QueuedKey {
  uint16_t key;
  bool down;
};
std::multimap<VirtualTime, QueuedKey> ScheduledKeys;  // key events not yet due
std::deque<uint8_t> Bytes;                            // bytes the keyboard has sent
uint8_t Latched = 0;                                  // port 60h
bool AwaitingAcknowledge = false;
// Set while the pause after an acknowledgement runs; new bytes then wait in the queue although the
// latch is free.
bool LatchScheduled = false;
uint32_t Acknowledges = 0;
std::map<uint16_t, uint32_t> HeldKeys;  // key -> press generation, for the typematic repeat
// Goes up with each fresh press, so a repeat left over from an earlier press of the same key can
// be told from the current one.
uint32_t Generation = 0;

void LatchDue(VirtualTime);

// Returning early loses nothing: the bytes stay queued, and the acknowledgement or the scheduled
// LatchDue leads back here.
void LatchNextByte() {
  if (AwaitingAcknowledge || LatchScheduled || Bytes.empty()) return;
  Latched = Bytes.front();
  Bytes.pop_front();
  AwaitingAcknowledge = true;
  RaiseInterruptLine(1);
}

void LatchDue(VirtualTime) {
  // Must be cleared first, or LatchNextByte would return at once and the queue would stall.
  LatchScheduled = false;
  LatchNextByte();
}

// Bit 7 marks a release: Up (148h) goes out as E0 48 when pressed and E0 C8 when released.
void SendKeyBytes(uint16_t key, bool down) {
  if (key & KeyExtended) Bytes.push_back(0xE0);
  Bytes.push_back(static_cast<uint8_t>((key & 0x7F) | (down ? 0 : 0x80)));
  LatchNextByte();
}

struct RepeatState {
  uint16_t key;
  uint32_t generation;
};
std::multimap<VirtualTime, RepeatState> Repeats;

void RepeatDue(VirtualTime due) {
  auto it = Repeats.find(due);
  if (it == Repeats.end()) return;
  RepeatState state = it->second;
  Repeats.erase(it);
  auto held = HeldKeys.find(state.key);
  // The key was released, and perhaps pressed again since: this chain of repeats ends, and a newer
  // press has its own.
  if (held == HeldKeys.end() || held->second != state.generation) return;
  SendKeyBytes(state.key, true);
  Repeats.insert({due + RepeatInterval, state});
  ScheduleEvent(due + RepeatInterval, RepeatDue);
}

void KeyEventDue(VirtualTime due) {
  auto it = ScheduledKeys.find(due);
  if (it == ScheduledKeys.end()) return;
  QueuedKey event = it->second;
  ScheduledKeys.erase(it);
  if (event.down) {
    // A press of a key already held sends its code again but starts no second chain of repeats.
    bool repeat = HeldKeys.count(event.key) != 0;
    SendKeyBytes(event.key, true);
    if (!repeat) {
      HeldKeys[event.key] = ++Generation;
      Repeats.insert({due + RepeatDelay, {event.key, Generation}});
      ScheduleEvent(due + RepeatDelay, RepeatDue);
    }
  } else {
    // The pending repeat stays in its map; RepeatDue finds the key gone and drops it.
    HeldKeys.erase(event.key);
    SendKeyBytes(event.key, false);
  }
}

uint8_t ReadKeyboardPort(uint16_t) { return Latched; }

// ---- Key names and the US layout ----
const KeyName KeyNames[] = {
    {"Escape", 0x01}, {"Backspace", 0x0E}, {"Tab", 0x0F}, {"Enter", 0x1C}, {"Ctrl", 0x1D},
    {"Shift", 0x2A}, {"RightShift", 0x36}, {"Alt", 0x38}, {"Space", 0x39}, {"CapsLock", 0x3A},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
    {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"NumLock", 0x45},
    {"ScrollLock", 0x46}, {"F11", 0x57}, {"F12", 0x58},
    {"Home", KeyExtended | 0x47}, {"Up", KeyExtended | 0x48}, {"PgUp", KeyExtended | 0x49},
    {"Left", KeyExtended | 0x4B}, {"Right", KeyExtended | 0x4D}, {"End", KeyExtended | 0x4F},
    {"Down", KeyExtended | 0x50}, {"PgDn", KeyExtended | 0x51}, {"Insert", KeyExtended | 0x52},
    {"Delete", KeyExtended | 0x53}, {"KeypadEnter", KeyExtended | 0x1C},
};

// Characters of scan codes 0x00-0x39, unshifted and shifted (US layout); 0 where none.
const char PlainCharacters[] =
    "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
const char ShiftedCharacters[] =
    "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
constexpr int CharacterCodes = 0x3A;

// ---- The BIOS keyboard handler (vector 9) ----
constexpr uint16_t ShiftFlagsOffset = 0x0017;
constexpr uint16_t KeyboardFlags3Offset = 0x0096;  // bit 1: last code was E0
constexpr uint16_t BufferHeadOffset = 0x001A, BufferTailOffset = 0x001C;
// BufferEnd lies just past the ring, which spans 32 bytes or 16 words.
constexpr uint16_t BufferStart = 0x001E, BufferEnd = 0x003E;

uint8_t& BiosByte(uint16_t offset) { return Memory[LinearAddress({BiosDataSegment, offset})]; }

// Returns the scan code in the high byte and the character in the low one, or 0 when the key gives
// no word. For function and character keys Alt wins over Ctrl, and Ctrl over Shift. Num Lock and
// Caps Lock are not consulted.
uint16_t KeyWordFor(uint8_t code, bool extended, uint8_t shifts) {
  const bool shift = shifts & 3, ctrl = shifts & 4, alt = shifts & 8;
  // This key and the next must be caught before the extended branch, which would return 0 for
  // them.
  if (extended && code == 0x1C) return MakeWord(0x1C, 0x0D);  // keypad Enter
  if (extended && code == 0x35) return MakeWord(0x35, '/');   // keypad /
  if (extended || code >= CharacterCodes) {
    if (code >= 0x3B && code <= 0x44) {  // F1-F10
      uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
      // Shift+F3 gives 54h + 3Dh - 3Bh = 56h, so the word is 5600h.
      return MakeWord(static_cast<uint8_t>(base + code - 0x3B), 0);
    }
    if (code == 0x57 || code == 0x58) return MakeWord(static_cast<uint8_t>(code + 0x2E), 0);
    if (code >= 0x47 && code <= 0x53 && !extended && shift) {  // keypad digits with shift
      const char digits[] = "789-456+1230.";
      // Code 4Fh is index 8, the digit 1.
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
    // Letters become control codes 1 to 26: Ctrl+C is 'c' - 'a' + 1 = 3, giving 2E03h.
    if (std::isalpha(static_cast<unsigned char>(plain)))
      return MakeWord(code, static_cast<uint8_t>(plain - 'a' + 1));
    if (code == 0x1C) return MakeWord(code, 0x0A);
    if (code == 0x0E) return MakeWord(code, 0x7F);
    return 0;
  }
  return MakeWord(code, static_cast<uint8_t>(shift ? ShiftedCharacters[code] : plain));
}

void BiosKeyboardHandler(Registers&) {
  // Read before the acknowledgement, after which a later byte may replace this one in the latch.
  const uint8_t byte = ReadPort(0x60);
  uint8_t& flags3 = BiosByte(KeyboardFlags3Offset);
  uint8_t& shifts = BiosByte(ShiftFlagsOffset);
  // Acknowledge the keyboard (pulse bit 7 of port 61h), then end the interrupt.
  const uint8_t portB = ReadPort(0x61);
  WritePort(0x61, portB | 0x80);
  WritePort(0x61, portB & 0x7F);
  if (byte == 0xE0 || byte == 0xE1) {
    // A prefix and its code arrive in separate interrupts, so the prefix is remembered in BIOS
    // data until the next byte.
    flags3 |= 2;
  } else {
    const bool extended = flags3 & 2;
    flags3 &= static_cast<uint8_t>(~2);
    const bool release = byte & 0x80;
    const uint8_t code = byte & 0x7F;
    uint8_t bit = 0;
    if (code == 0x2A && !extended) bit = 2;       // left shift (E0 2A is a fake shift)
    else if (code == 0x36 && !extended) bit = 1;  // right shift
    else if (code == 0x1D) bit = 4;
    else if (code == 0x38) bit = 8;
    if (bit) {
      // The bits are those KeyWordFor tests; a repeated press sets the same bit again and changes
      // nothing.
      shifts = release ? static_cast<uint8_t>(shifts & ~bit) : static_cast<uint8_t>(shifts | bit);
    } else if (!release && !(extended && (code == 0x2A || code == 0x36))) {
      // A key without a word is skipped, and one that finds the buffer full is dropped silently.
      if (uint16_t word = KeyWordFor(code, extended, shifts)) StoreKeyInBuffer(word);
    }
  }
  // Prefix bytes reach this too; the interrupt controller needs the end of interrupt before it
  // passes on another keyboard interrupt.
  WritePort(0x20, 0x20);
}
}  // namespace

// Runs when bit 7 of port 61h falls from 1 to 0, whoever writes it. With no byte waiting nothing
// is scheduled, and the next key is latched as soon as it is sent.
void KeyboardAcknowledged() {
  ++Acknowledges;
  AwaitingAcknowledge = false;
  if (!Bytes.empty() && !LatchScheduled) {
    LatchScheduled = true;
    ScheduleEvent(MachineTime() + ByteSpacing, LatchDue);
  }
}

void QueueKeyEvent(VirtualTime when, uint16_t key, bool down) {
  // A time already past becomes now, and the listener is told this adjusted time.
  if (when < MachineTime()) when = MachineTime();
  if (KeyEventListener) KeyEventListener(when, key, down);
  ScheduledKeys.insert({when, {key, down}});
  ScheduleEvent(when, KeyEventDue);
}

// A latched byte counts until it is acknowledged, since it may still become a key. The coming
// repeats of a held key do not count.
bool KeyboardInputPending() {
  return !ScheduledKeys.empty() || !Bytes.empty() || AwaitingAcknowledge || LatchScheduled;
}

VirtualTime NextKeyEventTime() {
  return ScheduledKeys.empty() ? UINT64_MAX : ScheduledKeys.begin()->first;
}

uint32_t KeyboardAcknowledgeCount() { return Acknowledges; }

// Named keys come first, then single characters in either case: "a" and "A" both give 1Eh. The
// need for Shift is dropped, so "!" gives the key of "1".
uint16_t KeyByName(const char* name) {
  for (const KeyName& entry : KeyNames)
    if (std::strcmp(entry.name, name) == 0) return entry.key;
  if (std::strlen(name) == 1) {
    char c = name[0];
    uint16_t key;
    bool shifted;
    if (KeyForCharacter(static_cast<char>(std::tolower(static_cast<unsigned char>(c))), key,
                        shifted) && c != ' ')
      return key;
  }
  return 0;
}

const char* NameOfKey(uint16_t key) {
  for (const KeyName& entry : KeyNames)
    if (entry.key == key) return entry.name;
  // Shared by all calls: a returned character name lasts until the next one is made.
  static char single[2];
  if (!(key & KeyExtended) && key < CharacterCodes && PlainCharacters[key] > ' ' &&
      PlainCharacters[key] != '*') {
    single[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(PlainCharacters[key])));
    single[1] = 0;
    return single;
  }
  return nullptr;
}

// Takes the lowest scan code that matches, so '*' gives 09h with Shift. When nothing matches, key
// and shifted are left untouched.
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

// ---- The BIOS keyboard buffer ----
bool KeyboardBufferEmpty() {
  const uint32_t head = LinearAddress({BiosDataSegment, BufferHeadOffset});
  return PeekWord(head) == PeekWord(head + 2);
}

// Equal head and tail mean empty, so one slot stays free and the ring holds 15 keys. From 3Ch the
// tail steps to 3Eh, which wraps to 1Eh.
bool StoreKeyInBuffer(uint16_t keyWord) {
  const uint32_t head = LinearAddress({BiosDataSegment, BufferHeadOffset});
  const uint32_t tail = head + 2;
  uint16_t next = static_cast<uint16_t>(PeekWord(tail) + 2);
  if (next >= BufferEnd) next = BufferStart;
  if (next == PeekWord(head)) return false;  // full: the key is lost
  PokeWord(LinearAddress({BiosDataSegment, PeekWord(tail)}), keyWord);
  PokeWord(tail, next);
  return true;
}

// Does not test for an empty buffer; the caller must have done so.
static uint16_t TakeKeyFromBuffer() {
  const uint32_t head = LinearAddress({BiosDataSegment, BufferHeadOffset});
  const uint16_t at = PeekWord(head);
  const uint16_t word = PeekWord(LinearAddress({BiosDataSegment, at}));
  uint16_t next = static_cast<uint16_t>(at + 2);
  if (next >= BufferEnd) next = BufferStart;
  PokeWord(head, next);
  return word;
}

static uint16_t PeekKeyInBuffer() {
  const uint32_t head = LinearAddress({BiosDataSegment, BufferHeadOffset});
  return PeekWord(LinearAddress({BiosDataSegment, PeekWord(head)}));
}

uint8_t ShiftFlags() { return BiosByte(ShiftFlagsOffset); }

void WaitForKeyboardInput();  // machine.cpp

// int 16h: 00h read (waiting), 01h status, 02h shift flags; 10h-12h alike.
static void BiosKeyboardService(Registers& r) {
  switch (HighByte(r.ax)) {
    case 0x00:
    case 0x10:
      ChargeCost(CostItem::KeyboardRead);
      while (KeyboardBufferEmpty()) WaitForKeyboardInput();
      // The loop above tests again after each wait, because a release, a Shift key or a prefix
      // byte ends a wait without storing a key.
      r.ax = TakeKeyFromBuffer();
      break;
    case 0x01:
    case 0x11:
      ChargeCost(CostItem::KeyboardStatus);
      r.zero = KeyboardBufferEmpty();
      // The key stays in the buffer; with none there, AX keeps its value.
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

// Does not clear the shift and prefix flags in BIOS data; PowerOn has zeroed that memory
// beforehand.
void ResetKeyboard() {
  ScheduledKeys.clear();
  Bytes.clear();
  Repeats.clear();
  HeldKeys.clear();
  Latched = 0;
  AwaitingAcknowledge = LatchScheduled = false;
  Acknowledges = 0;
  PokeWord(LinearAddress({BiosDataSegment, BufferHeadOffset}), BufferStart);
  PokeWord(LinearAddress({BiosDataSegment, BufferTailOffset}), BufferStart);
  SetInterruptVector(9, NativeAddress(BiosKeyboardHandler));
  SetInterruptVector(0x16, NativeAddress(BiosKeyboardService));
  MapPorts(0x60, 0x60, ReadKeyboardPort, nullptr);
}
