// The player's key maps, from the settings file: a key of the host's keyboard, or a gamepad
// button, sends the PC key the player chose instead of its own. The keyboard's keys are named
// by the PC key they send unmapped ("W", "Enter", "Up": the key that types W on the host's
// layout), the PC keys by the script's key names; "none" sends nothing. Every key or button
// not mapped keeps its own key, and two may send the same one.
//
// Every front (the window, the page) sends its keys through here: it knows only its own table
// of key positions; the rule for the typing keys, the player's maps and the counting of what
// holds each PC key are these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"

// Gamepad buttons, in the game controller's order (A, B, X, Y, Back, Guide, Start, the sticks'
// buttons, the shoulders, the d-pad), then the left stick's four directions.
enum GamepadButton : uint8_t {
  GamepadA, GamepadB, GamepadX, GamepadY, GamepadBack, GamepadGuide, GamepadStart,
  GamepadLeftStick, GamepadRightStick, GamepadLeftShoulder, GamepadRightShoulder,
  GamepadDpadUp, GamepadDpadDown, GamepadDpadLeft, GamepadDpadRight,
  GamepadStickUp, GamepadStickDown, GamepadStickLeft, GamepadStickRight,
  GamepadButtons
};
const char* NameOfGamepadButton(int button);
// A button by its name in the settings file, any case ("DpadUp"); -1 for none.
int GamepadButtonNamed(const std::string& name);

struct KeyMapEntry {
  uint16_t from = 0;  // the keyboard's key (the PC key it sends unmapped), or a GamepadButton
  uint16_t to = 0;    // the PC key sent, 0 for none
  int line = 0;       // its line in the settings file
};
struct KeyMaps {
  std::vector<KeyMapEntry> keys, buttons;
};
extern KeyMaps PlayerKeyMaps;

// One line of the file's [keys] or [gamepad] section into `maps`; false with the reason in
// `error` for a name or a key that is not one, or a key the window keeps for itself.
bool AddKeyMapLine(KeyMaps& maps, bool gamepad, const std::string& name, const std::string& value, int line,
                   std::string& error);
// The maps must leave the keyboard a way to send every key the programs need (the four
// directions, Enter, Escape, S, and the name field's Backspace, Space, digits and letters),
// and the gamepad a way to send Enter, Escape and the four directions: false with the line
// that took the last way to one of them away and why.
bool CheckKeyMaps(const KeyMaps& maps, int& line, std::string& error);

// The PC key a host key sends: `key` is the one it sends unmapped.
uint16_t MappedKey(uint16_t key);
// The PC key a gamepad button sends, 0 for none.
uint16_t GamepadButtonKey(int button);
// The name of a PC key for the settings file ("none" for 0).
std::string KeyMapName(uint16_t key);

// The PC key a host's key sends unmapped. A typing key (the places of the letters, the digits
// and the punctuation) whose character on the host's layout, `typed` (either case; 0 for none
// or one outside ASCII), a PC key types without Shift sends that key, so letters and most
// punctuation follow the host's layout (AZERTY, QWERTZ, Dvorak...); every other key, and those
// of non-Latin layouts, send `positionKey`: their key by position on a US keyboard, 0 for none.
uint16_t HostKeyPcKey(bool typingKey, uint32_t typed, uint16_t positionKey);

// A host's key, a touch control or a gamepad's button holds a PC key down, or lets go of it:
// the PC key goes down when the first of them that sends it is pressed and up when the last
// lets go, so that several may send one key. Pause sends its bytes as it comes, with nothing
// to count; key 0 is none.
void HoldPcKey(uint16_t key, VirtualTime when);
void LetGoPcKey(uint16_t key, VirtualTime when);

// What every front's gamepad shares: which key a button sends (through the maps above) and the
// left stick's rule (pushed beyond half way it holds its direction's key, back under a quarter
// it lets go; between the two it stays as it was). A front reads its own device and sends the
// keys these give it.
// The left stick's four directions, in the order of their buttons from GamepadStickUp.
enum StickDirection { StickUp, StickDown, StickLeft, StickRight, StickDirections };

// A PC key a pad's move holds down or lets go of; key 0 is none.
struct PadKeyChange {
  uint16_t key = 0;
  bool down = false;
};

// The PC key a pad's button sends (a GamepadButton before the stick's directions), 0 for none.
uint16_t GamepadPressKey(int button);
// The PC key the stick sends pushed to `direction`.
uint16_t StickKey(int direction);

// A button that is now `down`, `held` before: true with the key to send in `change` when it
// changed, and `held` brought to it.
bool PressGamepadButton(int button, bool down, bool& held, PadKeyChange& change);

// The stick moved to `value` on the axis from `negative` to `positive`, with `held` the
// directions it holds: the keys to send, in order (the old direction's release, then the new
// one's press), into `changes`; returns how many (0 to 2), with `held` brought to them.
int MoveGamepadStick(bool held[StickDirections], int negative, int positive, int value, PadKeyChange changes[2]);
