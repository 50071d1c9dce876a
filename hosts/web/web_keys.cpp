// The page's keyboard events as the PC's set-1 scan codes, through the keyboard controller,
// and the keys the page's touch controls and gamepads hold (page.js). The browser's repeat of
// a held key is ignored (the PC's keyboard repeats by itself); keys with Ctrl, Alt or Meta
// held still reach the PC but keep their meaning to the browser too, and F5, F11 and F12 stay
// the browser's. The page's table of key positions is here; the rule for the typing keys, the
// player's maps and the counting of what holds each PC key are the hosts' own
// (hosts/common/key_map.h): a PC key stays down while any key, control or button holds it.
#include <emscripten.h>

#include <map>
#include <string>

#include "hosts/common/key_map.h"
#include "hosts/web/web_host.h"

namespace {
struct KeyPosition {
  const char* code;  // KeyboardEvent.code
  uint16_t key;
};

// By position, as on a US keyboard.
constexpr KeyPosition KeyPositions[] = {
    {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A},
    {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"KeyQ", 0x10}, {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14},
    {"KeyY", 0x15}, {"KeyU", 0x16}, {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19},
    {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Enter", 0x1C}, {"ControlLeft", 0x1D},
    {"KeyA", 0x1E}, {"KeyS", 0x1F}, {"KeyD", 0x20}, {"KeyF", 0x21}, {"KeyG", 0x22},
    {"KeyH", 0x23}, {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26}, {"Semicolon", 0x27},
    {"Quote", 0x28}, {"Backquote", 0x29}, {"ShiftLeft", 0x2A}, {"Backslash", 0x2B},
    {"KeyZ", 0x2C}, {"KeyX", 0x2D}, {"KeyC", 0x2E}, {"KeyV", 0x2F}, {"KeyB", 0x30},
    {"KeyN", 0x31}, {"KeyM", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35},
    {"ShiftRight", 0x36}, {"NumpadMultiply", 0x37}, {"AltLeft", 0x38}, {"Space", 0x39},
    {"CapsLock", 0x3A}, {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E},
    {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44},
    {"NumLock", 0x45}, {"ScrollLock", 0x46}, {"Numpad7", 0x47}, {"Numpad8", 0x48},
    {"Numpad9", 0x49}, {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B}, {"Numpad5", 0x4C},
    {"Numpad6", 0x4D}, {"NumpadAdd", 0x4E}, {"Numpad1", 0x4F}, {"Numpad2", 0x50},
    {"Numpad3", 0x51}, {"Numpad0", 0x52}, {"NumpadDecimal", 0x53}, {"IntlBackslash", 0x56},
    // The grey keys, sent with an E0 prefix.
    {"NumpadEnter", KeyExtended | 0x1C}, {"ControlRight", KeyExtended | 0x1D},
    {"NumpadDivide", KeyExtended | 0x35}, {"AltRight", KeyExtended | 0x38},
    {"Home", KeyExtended | 0x47}, {"ArrowUp", KeyExtended | 0x48},
    {"PageUp", KeyExtended | 0x49}, {"ArrowLeft", KeyExtended | 0x4B},
    {"ArrowRight", KeyExtended | 0x4D}, {"End", KeyExtended | 0x4F},
    {"ArrowDown", KeyExtended | 0x50}, {"PageDown", KeyExtended | 0x51},
    {"Insert", KeyExtended | 0x52}, {"Delete", KeyExtended | 0x53},
    {"MetaLeft", KeyExtended | 0x5B}, {"MetaRight", KeyExtended | 0x5C},
    {"ContextMenu", KeyExtended | 0x5D},
    // Pause sends its own six bytes at the press.
    {"Pause", KeyPause},
};

std::map<std::string, uint16_t> HeldKeys;  // the PC key each held page key or control sent

// The PC key a page key sends unmapped: `code` its KeyboardEvent.code, `typed` its
// KeyboardEvent.key.
uint16_t PageKeyPcKey(const std::string& code, const std::string& typed) {
  const bool typingKey = code.rfind("Key", 0) == 0 || code.rfind("Digit", 0) == 0 ||
                         code == "Minus" || code == "Equal" || code == "BracketLeft" ||
                         code == "BracketRight" || code == "Semicolon" || code == "Quote" ||
                         code == "Backquote" || code == "Backslash" || code == "Comma" ||
                         code == "Period" || code == "Slash" || code == "IntlBackslash";
  uint16_t positionKey = 0;
  for (const KeyPosition& position : KeyPositions) {
    if (code != position.code) continue;
    positionKey = position.key;
    break;
  }
  return HostKeyPcKey(typingKey, typed.size() == 1 ? static_cast<unsigned char>(typed[0]) : 0, positionKey);
}

// The PC key an event sends through the player's maps: a gamepad's button comes as "Gamepad:"
// and the button's name in the settings file ("Gamepad:DpadUp"), any other as a page key.
uint16_t MappedPageKey(const std::string& code, const std::string& typed) {
  const std::string gamepad = "Gamepad:";
  if (code.rfind(gamepad, 0) == 0) return GamepadButtonKey(GamepadButtonNamed(code.substr(gamepad.size())));
  const uint16_t key = PageKeyPcKey(code, typed);
  return key != 0 ? MappedKey(key) : 0;
}

// Each event: [1 pressed, 0 released, -1 let go of everything; what holds it; its
// KeyboardEvent.code; the character it types]. Every event wakes a host waiting for one.
EM_JS(void, ListenToPageKeys, (), {
  const keys = Module.pageKeys = [];
  const browserKeys = ['F5', 'F11', 'F12'];
  // The page's own keys, which the programs never read: minus and plus for the volume.
  const pageOwn = (event) => ['-', '+', '='].includes(event.key) || event.code == 'NumpadSubtract' || event.code == 'NumpadAdd';
  const queue = (event) => {
    keys.push(event);
    if (Module.wakeHost) Module.wakeHost();
  };
  const heard = (event, down) => {
    if (browserKeys.includes(event.code) || pageOwn(event) || (down && event.repeat)) return;
    queue([down ? 1 : 0, event.code, event.code, event.key]);
    if (!event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  };
  const letGo = () => queue([-1, "", "", ""]);
  const listeners = {keydown: (event) => heard(event, true), keyup: (event) => heard(event, false), blur: letGo};
  for (const name in listeners) window.addEventListener(name, listeners[name]);
  document.addEventListener('visibilitychange', letGo);
  Module.pageKey = (source, code, down) => queue([down ? 1 : 0, source, code, ""]);
  Module.stopPageKeys = () => {
    for (const name in listeners) window.removeEventListener(name, listeners[name]);
    document.removeEventListener('visibilitychange', letGo);
    Module.pageKey = null;
  };
});

EM_JS(void, StopListeningToPageKeys, (), { if (Module.stopPageKeys) Module.stopPageKeys(); });

// The next key event: 1 pressed, 0 released, -1 let go of everything, -2 none waiting.
EM_JS(int, TakePageKey, (char* source, int sourceSize, char* code, int codeSize, char* typed, int typedSize), {
  const keys = Module.pageKeys;
  if (!keys || keys.length == 0) return -2;
  const event = keys.shift();
  stringToUTF8(event[1], source, sourceSize);
  stringToUTF8(event[2], code, codeSize);
  stringToUTF8(event[3], typed, typedSize);
  return event[0];
});

}  // namespace

void OpenWebKeys() { ListenToPageKeys(); }

void CloseWebKeys() { StopListeningToPageKeys(); }

bool TakeWebKeys(VirtualTime when) {
  bool came = false;
  char source[48], code[32], typed[16];
  for (int down; (down = TakePageKey(source, sizeof source, code, sizeof code, typed, sizeof typed)) != -2;) {
    came = true;
    if (down == -1) {
      for (const auto& [name, key] : HeldKeys) LetGoPcKey(key, when);
      HeldKeys.clear();
    } else if (down == 1) {
      const uint16_t key = MappedPageKey(code, typed);
      if (key == 0 || HeldKeys.count(source) != 0) continue;
      HeldKeys[source] = key;
      HoldPcKey(key, when);
    } else if (auto held = HeldKeys.find(source); held != HeldKeys.end()) {
      LetGoPcKey(held->second, when);
      HeldKeys.erase(held);
    }
  }
  return came;
}
