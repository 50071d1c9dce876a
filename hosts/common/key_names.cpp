/*
 * Translates between key names and the PC's key codes, both ways. Each direction searches the
 * table first and then falls back on the character a key types, so letters and digits need no
 * entries.
 */
#include "hosts/common/key_names.h"

#include <cctype>
#include <cstring>

namespace {
struct KeyName {
  const char* name;
  uint16_t key;
};

// KeyExtended alone tells some keys apart, as Enter from KeypadEnter, both 0x1C.
const KeyName KeyNames[] = {
    {"Escape", 0x01}, {"Backspace", 0x0E}, {"Tab", 0x0F}, {"Enter", 0x1C}, {"Ctrl", 0x1D},
    {"Shift", 0x2A}, {"RightShift", 0x36}, {"Alt", 0x38}, {"Space", 0x39}, {"CapsLock", 0x3A},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
    {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"NumLock", 0x45},
    {"ScrollLock", 0x46}, {"F11", 0x57}, {"F12", 0x58},
    {"Home", KeyExtended | 0x47}, {"Up", KeyExtended | 0x48}, {"PgUp", KeyExtended | 0x49},
    {"Left", KeyExtended | 0x4B}, {"Right", KeyExtended | 0x4D}, {"End", KeyExtended | 0x4F},
    {"Down", KeyExtended | 0x50}, {"PgDn", KeyExtended | 0x51}, {"Insert", KeyExtended | 0x52},
    {"Delete", KeyExtended | 0x53}, {"KeypadEnter", KeyExtended | 0x1C}, {"Pause", KeyPause},
};
}  // namespace

uint16_t KeyByName(const char* name) {
  // Table names must match in case; a single character may have either.
  for (const KeyName& entry : KeyNames)
    if (std::strcmp(entry.name, name) == 0) return entry.key;
  if (std::strlen(name) == 1) {
    char c = name[0];
    uint16_t key;
    bool shifted;
    // A blank is refused here, so the space bar answers only to "Space".
    if (KeyForCharacter(static_cast<char>(std::tolower(static_cast<unsigned char>(c))), key,
                        shifted) && c != ' ')
      return key;
  }
  return 0;
}

const char* NameOfKey(uint16_t key) {
  for (const KeyName& entry : KeyNames)
    if (entry.key == key) return entry.name;
  // Shared by all calls: a one-character name lasts only until the next such call, so callers must
  // copy it to keep it.
  static char single[2];
  const char character = CharacterOfKey(key);
  if (character > ' ' && character != '*') {
    single[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    single[1] = 0;
    return single;
  }
  return nullptr;
}

