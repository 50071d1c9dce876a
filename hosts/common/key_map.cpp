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

// Keys the window keeps for itself (full screen, screenshot, volume down and up): they never
// reach the PC, so a map of them would do nothing.
const char* const WindowKeys[] = {"F11", "F12", "-", "="};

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

// A key the programs need, and the PC keys that serve for it (Enter: either Enter key).
struct NeededKey {
  std::string name;
  std::vector<uint16_t> keys;
};

bool Serves(const NeededKey& needed, uint16_t key) {
  for (uint16_t each : needed.keys)
    if (each == key) return true;
  return false;
}

// What the keyboard must keep: the four directions, Enter, Escape, S (the sound switch), and
// the typing keys of the name field (Backspace, Space, the digits and the letters).
std::vector<NeededKey> KeyboardNeeds() {
  std::vector<NeededKey> needs = {{"Up", {KeyByName("Up")}},
                                  {"Down", {KeyByName("Down")}},
                                  {"Left", {KeyByName("Left")}},
                                  {"Right", {KeyByName("Right")}},
                                  {"Enter", {KeyByName("Enter"), KeyByName("KeypadEnter")}},
                                  {"Escape", {KeyByName("Escape")}},
                                  {"S", {KeyByName("S")}},
                                  {"Backspace", {KeyByName("Backspace")}},
                                  {"Space", {KeyByName("Space")}}};
  for (char c = '0'; c <= '9'; ++c) needs.push_back({std::string(1, c), {KeyByName(std::string(1, c).c_str())}});
  for (char c = 'A'; c <= 'Z'; ++c) needs.push_back({std::string(1, c), {KeyByName(std::string(1, c).c_str())}});
  return needs;
}

// What the gamepad must keep, which plays but cannot type: Enter, Escape and the directions.
std::vector<NeededKey> GamepadNeeds() {
  return {{"Enter", {KeyByName("Enter"), KeyByName("KeypadEnter")}},
          {"Escape", {KeyByName("Escape")}},
          {"Up", {KeyByName("Up")}},
          {"Down", {KeyByName("Down")}},
          {"Left", {KeyByName("Left")}},
          {"Right", {KeyByName("Right")}}};
}

// Whether, under the map's entries, one of the sources (keys by their own key, or buttons) still
// sends a key that serves for `needed`.
template <typename Unmapped>
bool LeavesAWay(const std::vector<KeyMapEntry>& entries, const std::vector<uint16_t>& sources, Unmapped unmapped,
                const NeededKey& needed) {
  for (const KeyMapEntry& entry : entries)
    if (Serves(needed, entry.to) && EntryFor(entries, entry.from) == &entry) return true;
  for (uint16_t from : sources)
    if (EntryFor(entries, from) == nullptr && Serves(needed, unmapped(from))) return true;
  return false;
}

// The same; when none is left, `line` is the line after which none was: the one that took the
// last way away.
template <typename Unmapped>
bool LeavesAWay(const std::vector<KeyMapEntry>& entries, const std::vector<uint16_t>& sources, Unmapped unmapped,
                const NeededKey& needed, int& line) {
  if (LeavesAWay(entries, sources, unmapped, needed)) return true;
  std::vector<KeyMapEntry> before = entries;
  while (!before.empty()) {
    line = before.back().line;
    before.pop_back();
    if (LeavesAWay(before, sources, unmapped, needed)) break;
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
    if (!KeyNamed(name, entry.from) || entry.from == 0) {
      error = "no key";
      return false;
    }
    for (const char* own : WindowKeys) {  // by the key: "+" names the key of "=" too
      if (KeyByName(own) == entry.from) {
        error = "the window's own key";
        return false;
      }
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
  std::vector<uint16_t> buttons;
  for (int button = 0; button < GamepadButtons; ++button) buttons.push_back(static_cast<uint16_t>(button));
  auto itself = [](uint16_t key) { return key; };
  auto buttonKey = [](uint16_t button) { return UnmappedButtonKey(button); };
  // A key of the keyboard sends itself unless mapped: only the keys that serve are sources.
  for (const NeededKey& needed : KeyboardNeeds()) {
    if (LeavesAWay(maps.keys, needed.keys, itself, needed, line)) continue;
    error = "no key of the keyboard is left to send " + needed.name;
    return false;
  }
  for (const NeededKey& needed : GamepadNeeds()) {
    if (LeavesAWay(maps.buttons, buttons, buttonKey, needed, line)) continue;
    error = "no gamepad button is left to send " + needed.name;
    return false;
  }
  return true;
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

// The gamepad's rule.
namespace {
// The stick counts as pushed beyond half way, and as back once under a quarter.
constexpr int StickPressed = 16384, StickReleased = 8192;
}  // namespace

uint16_t GamepadPressKey(int button) {
  return button >= 0 && button < GamepadStickUp ? GamepadButtonKey(button) : 0;
}

uint16_t StickKey(int direction) { return GamepadButtonKey(GamepadStickUp + direction); }

bool PressGamepadButton(int button, bool down, bool& held, PadKeyChange& change) {
  if (down == held) return false;
  held = down;
  change = PadKeyChange{GamepadPressKey(button), down};
  return true;
}

int MoveGamepadStick(bool held[StickDirections], int negative, int positive, int value, PadKeyChange changes[2]) {
  const int was = held[negative] ? negative : held[positive] ? positive : -1;
  int wanted = was;
  if (value <= -StickPressed) wanted = negative;
  else if (value >= StickPressed) wanted = positive;
  else if (value > -StickReleased && value < StickReleased) wanted = -1;
  if (wanted == was) return 0;
  int count = 0;
  if (was >= 0) {
    held[was] = false;
    changes[count++] = PadKeyChange{StickKey(was), false};
  }
  if (wanted >= 0) {
    held[wanted] = true;
    changes[count++] = PadKeyChange{StickKey(wanted), true};
  }
  return count;
}
