#include "hosts/libretro/core_input.h"

#include <cstdint>

#include "hosts/common/key_map.h"
#include "hosts/common/key_names.h"

namespace {
struct PadButton {
  unsigned id;          // RETRO_DEVICE_ID_JOYPAD_*
  GamepadButton button; // the game controller's button at the same place
};
constexpr PadButton PadButtons[] = {
    {RETRO_DEVICE_ID_JOYPAD_B, GamepadA},           {RETRO_DEVICE_ID_JOYPAD_A, GamepadB},
    {RETRO_DEVICE_ID_JOYPAD_Y, GamepadX},           {RETRO_DEVICE_ID_JOYPAD_X, GamepadY},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, GamepadBack},   {RETRO_DEVICE_ID_JOYPAD_START, GamepadStart},
    {RETRO_DEVICE_ID_JOYPAD_L3, GamepadLeftStick},  {RETRO_DEVICE_ID_JOYPAD_R3, GamepadRightStick},
    {RETRO_DEVICE_ID_JOYPAD_L, GamepadLeftShoulder}, {RETRO_DEVICE_ID_JOYPAD_R, GamepadRightShoulder},
    {RETRO_DEVICE_ID_JOYPAD_UP, GamepadDpadUp},     {RETRO_DEVICE_ID_JOYPAD_DOWN, GamepadDpadDown},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, GamepadDpadLeft}, {RETRO_DEVICE_ID_JOYPAD_RIGHT, GamepadDpadRight},
};
constexpr int PadButtonCount = sizeof PadButtons / sizeof PadButtons[0];

bool ButtonHeld[PadButtonCount] = {};
bool StickHeld[StickDirections] = {};
uint8_t KeyHolders[0x200] = {};
// The keys the frontend's keyboard gave since the last turn, taken at the next.
std::vector<std::pair<unsigned, bool>> Typed;
std::vector<CoreKey> Gathered;
bool RetroKeyDown[RETROK_LAST] = {};
bool PcKeyDown[0x200] = {};  // what the PC was told last of each key

// Sends the PC the key's press or release unless it has it already.
void TellPc(uint16_t key, bool down) {
  if (PcKeyDown[key] == down) return;
  PcKeyDown[key] = down;
  Gathered.push_back({key, down});
}

void HoldKey(uint16_t key) {
  if (key == 0) return;
  if (key >= sizeof KeyHolders) {  // the Pause key: passed on as it comes
    Gathered.push_back({key, true});
    return;
  }
  ++KeyHolders[key];
  TellPc(key, true);
}

void LetGoKey(uint16_t key) {
  if (key >= sizeof KeyHolders) {
    Gathered.push_back({key, false});
    return;
  }
  if (key == 0 || KeyHolders[key] == 0) return;
  if (--KeyHolders[key] == 0) TellPc(key, false);
}

// After a state's load the PC's keys are the run's: each is brought to what the frontend holds.
void ReconcileHeldKeys() {
  for (uint16_t key = 1; key < sizeof KeyHolders; ++key) TellPc(key, KeyHolders[key] > 0);
}

// Sends the PC the key a pad's move holds or lets go of.
void SendPadKey(const PadKeyChange& change) {
  if (change.down) HoldKey(change.key);
  else LetGoKey(change.key);
}

void MoveStick(int negative, int positive, int value) {
  PadKeyChange changes[2];
  const int count = MoveGamepadStick(StickHeld, negative, positive, value, changes);
  for (int i = 0; i < count; ++i) SendPadKey(changes[i]);
}

struct NamedRetroKey {
  unsigned keycode;
  const char* name;  // the PC key's name
};
constexpr NamedRetroKey NamedRetroKeys[] = {
    {RETROK_RETURN, "Enter"},   {RETROK_KP_ENTER, "Enter"}, {RETROK_ESCAPE, "Escape"},
    {RETROK_BACKSPACE, "Backspace"}, {RETROK_TAB, "Tab"},   {RETROK_SPACE, "Space"},
    {RETROK_UP, "Up"},          {RETROK_DOWN, "Down"},      {RETROK_LEFT, "Left"},
    {RETROK_RIGHT, "Right"},    {RETROK_HOME, "Home"},      {RETROK_END, "End"},
    {RETROK_PAGEUP, "PgUp"},    {RETROK_PAGEDOWN, "PgDn"},  {RETROK_INSERT, "Insert"},
    {RETROK_DELETE, "Delete"},  {RETROK_F1, "F1"},          {RETROK_F2, "F2"},
    {RETROK_F3, "F3"},          {RETROK_F4, "F4"},          {RETROK_F5, "F5"},
    {RETROK_F6, "F6"},          {RETROK_F7, "F7"},          {RETROK_F8, "F8"},
    {RETROK_F9, "F9"},          {RETROK_F10, "F10"},        {RETROK_F11, "F11"},
    {RETROK_F12, "F12"},        {RETROK_LSHIFT, "Shift"},   {RETROK_RSHIFT, "Shift"},
    {RETROK_LCTRL, "Ctrl"},     {RETROK_RCTRL, "Ctrl"},     {RETROK_LALT, "Alt"},
    {RETROK_RALT, "Alt"},
};

// The PC key at the place of the frontend's key: the printable keys by the character they type
// without Shift, the others by name; 0 for a key the PC has not.
uint16_t PcKeyOf(unsigned keycode) {
  if (keycode == RETROK_PAUSE) return KeyPause;
  for (const NamedRetroKey& named : NamedRetroKeys)
    if (named.keycode == keycode) return KeyByName(named.name);
  uint16_t key = 0;
  bool shifted = false;
  if (keycode > ' ' && keycode < 127 && KeyForCharacter(static_cast<char>(keycode), key, shifted) && !shifted)
    return key;
  return 0;
}
}  // namespace

void DescribeCoreInput(retro_environment_t environment) {
  static const retro_input_descriptor descriptors[] = {
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Steer up"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Steer down"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Steer left"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Steer right"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Enter (play, go on)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Enter (play, go on)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Escape (end the game, leave)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Escape (end the game, leave)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Sound on or off (S)"},
      {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Steer left or right"},
      {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Steer up or down"},
      {0, 0, 0, 0, nullptr},
  };
  environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
}

void GatherCoreInput(retro_input_state_t state, std::vector<CoreKey>& keys) {
  for (const auto& [keycode, down] : Typed) {
    if (down) HoldKey(PcKeyOf(keycode));
    else LetGoKey(PcKeyOf(keycode));
  }
  Typed.clear();
  for (int i = 0; state && i < PadButtonCount; ++i) {
    const bool down = state(0, RETRO_DEVICE_JOYPAD, 0, PadButtons[i].id) != 0;
    PadKeyChange change;
    if (PressGamepadButton(PadButtons[i].button, down, ButtonHeld[i], change)) SendPadKey(change);
  }
  if (state) {
    MoveStick(StickLeft, StickRight, state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X));
    MoveStick(StickUp, StickDown, state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y));
  }
  ReconcileHeldKeys();
  keys.swap(Gathered);
  Gathered.clear();
}

void RETRO_CALLCONV CoreKeyboardEvent(bool down, unsigned keycode, uint32_t, uint16_t) {
  // The frontend's own key repeat is no press: the PC's keyboard repeats a held key itself.
  if (keycode >= RETROK_LAST || RetroKeyDown[keycode] == down) return;
  RetroKeyDown[keycode] = down;
  Typed.push_back({keycode, down});
}

void SetPcKeysDown(const std::vector<JournalKey>& given) {
  // A fresh PC gets no press of a key held since before it started (its release is sent).
  for (uint16_t key = 0; key < sizeof PcKeyDown; ++key) PcKeyDown[key] = given.empty() && KeyHolders[key] > 0;
  for (const JournalKey& event : given)
    if (event.key < sizeof PcKeyDown) PcKeyDown[event.key] = event.down;
}
