#include "hosts/common/key_map.h"

#include <strings.h>

#include "hosts/common/key_names.h"
#include "machine/seam.h"

KeyMaps PlayerKeyMaps;

namespace {

const char* const ButtonNames[GamepadButtons] = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "StickUp", "StickDown", "StickLeft", "StickRight"};

// What each button sends unless mapped: the d-pad and the stick steer, A and Start are Enter,
// B and Back are Escape, Y is S (the game's sound switch).
const char* const ButtonKeys[GamepadButtons] = {
    "Enter", "Escape", nullptr, "S", "Escape", nullptr, "Enter", nullptr, nullptr, nullptr, nullptr,
    "Up", "Down", "Left", "Right", "Up", "Down", "Left", "Right"};

// Keys the window keeps for itself: they never reach the PC, so a map of them would do nothing.
const char* const WindowKeys[] = {"F11", "F12"};

// A PC key by its name, any case for a single character; 0 for "none".
bool KeyNamed(const std::string& name, uint16_t& key) {
  if (strcasecmp(name.c_str(), "none") == 0) {
    key = 0;
    return true;
  }
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  key = KeyByName(name.c_str());
  return key != 0;
}

// How many host keys, controls and buttons hold each PC key down.
uint8_t KeyHolders[2 * KeyExtended] = {};

uint16_t UnmappedButtonKey(int button) { return ButtonKeys[button] ? KeyByName(ButtonKeys[button]) : 0; }

const KeyMapEntry* EntryFor(const std::vector<KeyMapEntry>& entries, uint16_t from) {
  const KeyMapEntry* found = nullptr;
  for (const KeyMapEntry& entry : entries)
    if (entry.from == from) found = &entry;  // a later line wins
  return found;
}

bool SendsEnter(uint16_t key) { return key == KeyByName("Enter") || key == KeyByName("KeypadEnter"); }
bool SendsEscape(uint16_t key) { return key == KeyByName("Escape"); }

// Whether, under the map's entries, one of the sources (keys by their own key, or buttons) still
// sends what `sends` accepts.
template <typename Sources, typename Unmapped>
bool LeavesAWay(const std::vector<KeyMapEntry>& entries, const Sources& sources, Unmapped unmapped,
                bool (*sends)(uint16_t)) {
  for (const KeyMapEntry& entry : entries)
    if (sends(entry.to) && EntryFor(entries, entry.from) == &entry) return true;
  for (uint16_t from : sources)
    if (EntryFor(entries, from) == nullptr && sends(unmapped(from))) return true;
  return false;
}

// The same; when none is left, `line` is the line after which none was: the one that took the
// last way away.
template <typename Sources, typename Unmapped>
bool LeavesAWay(const std::vector<KeyMapEntry>& entries, const Sources& sources, Unmapped unmapped,
                bool (*sends)(uint16_t), int& line) {
  if (LeavesAWay(entries, sources, unmapped, sends)) return true;
  std::vector<KeyMapEntry> before = entries;
  while (!before.empty()) {
    line = before.back().line;
    before.pop_back();
    if (LeavesAWay(before, sources, unmapped, sends)) break;
  }
  return false;
}

}  // namespace

const char* NameOfGamepadButton(int button) {
  return button >= 0 && button < GamepadButtons ? ButtonNames[button] : nullptr;
}

int GamepadButtonNamed(const std::string& name) {
  for (int button = 0; button < GamepadButtons; ++button)
    if (strcasecmp(ButtonNames[button], name.c_str()) == 0) return button;
  return -1;
}

bool AddKeyMapLine(KeyMaps& maps, bool gamepad, const std::string& name, const std::string& value, int line,
                   std::string& error) {
  KeyMapEntry entry;
  entry.line = line;
  if (gamepad) {
    const int button = GamepadButtonNamed(name);
    if (button < 0) {
      error = "no gamepad button";
      return false;
    }
    entry.from = static_cast<uint16_t>(button);
  } else {
    for (const char* own : WindowKeys) {
      if (strcasecmp(own, name.c_str()) == 0) {
        error = "the window's own key";
        return false;
      }
    }
    if (!KeyNamed(name, entry.from) || entry.from == 0) {
      error = "no key";
      return false;
    }
  }
  if (!KeyNamed(value, entry.to)) {
    error = "no PC key";
    return false;
  }
  (gamepad ? maps.buttons : maps.keys).push_back(entry);
  return true;
}

bool CheckKeyMaps(const KeyMaps& maps, int& line, std::string& error) {
  const uint16_t enterKeys[] = {KeyByName("Enter"), KeyByName("KeypadEnter")};
  const uint16_t escapeKeys[] = {KeyByName("Escape")};
  uint16_t buttons[GamepadButtons];
  for (int button = 0; button < GamepadButtons; ++button) buttons[button] = static_cast<uint16_t>(button);
  auto itself = [](uint16_t key) { return key; };
  auto buttonKey = [](uint16_t button) { return UnmappedButtonKey(button); };
  if (!LeavesAWay(maps.keys, enterKeys, itself, SendsEnter, line)) {
    error = "no key of the keyboard is left to send Enter";
  } else if (!LeavesAWay(maps.keys, escapeKeys, itself, SendsEscape, line)) {
    error = "no key of the keyboard is left to send Escape";
  } else if (!LeavesAWay(maps.buttons, buttons, buttonKey, SendsEnter, line)) {
    error = "no gamepad button is left to send Enter";
  } else if (!LeavesAWay(maps.buttons, buttons, buttonKey, SendsEscape, line)) {
    error = "no gamepad button is left to send Escape";
  } else {
    return true;
  }
  return false;
}

uint16_t MappedKey(uint16_t key) {
  const KeyMapEntry* entry = EntryFor(PlayerKeyMaps.keys, key);
  return entry ? entry->to : key;
}

uint16_t GamepadButtonKey(int button) {
  if (button < 0 || button >= GamepadButtons) return 0;
  const KeyMapEntry* entry = EntryFor(PlayerKeyMaps.buttons, static_cast<uint16_t>(button));
  return entry ? entry->to : UnmappedButtonKey(button);
}

std::string KeyMapName(uint16_t key) {
  if (key == 0) return "none";
  const char* name = NameOfKey(key);
  return name ? name : "none";
}

uint16_t HostKeyPcKey(bool typingKey, uint32_t typed, uint16_t positionKey) {
  if (typingKey && typed > ' ' && typed < 0x7F) {
    char character = static_cast<char>(typed);
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    uint16_t key = 0;
    bool shifted = false;
    if (KeyForCharacter(character, key, shifted) && !shifted) return key;
  }
  return positionKey;
}

void HoldPcKey(uint16_t key, VirtualTime when) {
  if (key == 0) return;
  if (key >= sizeof KeyHolders) {  // the Pause key
    QueueKeyEvent(when, key, true);
    return;
  }
  if (KeyHolders[key]++ == 0) QueueKeyEvent(when, key, true);
}

void LetGoPcKey(uint16_t key, VirtualTime when) {
  if (key >= sizeof KeyHolders) {
    QueueKeyEvent(when, key, false);
    return;
  }
  if (key == 0 || KeyHolders[key] == 0) return;
  if (--KeyHolders[key] == 0) QueueKeyEvent(when, key, false);
}
