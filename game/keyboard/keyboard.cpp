#include "game/keyboard/keyboard.h"

#include "machine/cpu.h"
#include "runtime/system.h"

uint8_t LastScanCode = 0;
uint8_t KeyLeft = 0;
uint8_t KeyRight = 0;
uint8_t KeyUp = 0;
uint8_t KeyDown = 0;
uint8_t KeyEnter = 0;
uint8_t KeyC = 0;
uint8_t KeyV = 0;
uint8_t KeyA = 0;
uint8_t KeyZ = 0;
uint8_t KeySpace = 0;
uint8_t KeyEscape = 0;

namespace {

constexpr uint8_t KeyboardVector = 9;
constexpr uint16_t KeyboardDataPort = 0x60;
constexpr uint8_t BreakBit = 0x80;

FarPointer PreviousKeyboardVector;
ExitProcedure PreviousExitProc = nullptr;

// The watched keys by make code (scan code set 1); the break code is make + 80h.
struct WatchedKey {
  uint8_t makeCode;
  uint8_t* flag;
};
const WatchedKey WatchedKeys[] = {
    {0x4B, &KeyLeft},  {0x4D, &KeyRight}, {0x48, &KeyUp}, {0x50, &KeyDown},
    {0x1C, &KeyEnter}, {0x2E, &KeyC},     {0x2F, &KeyV},  {0x1E, &KeyA},
    {0x2C, &KeyZ},     {0x39, &KeySpace}, {0x01, &KeyEscape},
};

}  // namespace

void KeyboardHandler(Registers& registers) {
  const uint8_t code = ReadPort(KeyboardDataPort);
  LastScanCode = code;
  for (const WatchedKey& key : WatchedKeys) {
    if (code == key.makeCode) {
      *key.flag = 1;
      break;
    }
    if (code == (key.makeCode | BreakBit)) {
      *key.flag = 0;
      break;
    }
  }
  // The BIOS handler reads the same byte again, acknowledges the controller and the
  // interrupt controller, and stores the character.
  CallFar(PreviousKeyboardVector, registers);
}

void InstallKeyboard() {
  PreviousExitProc = ExitProc;
  ExitProc = RemoveKeyboard;
  PreviousKeyboardVector = GetInterruptVector(KeyboardVector);
  SetInterruptVector(KeyboardVector, NativeAddress(KeyboardHandler));
  for (const WatchedKey& key : WatchedKeys) *key.flag = 0;
}

void RemoveKeyboard() {
  ExitProc = PreviousExitProc;
  SetInterruptVector(KeyboardVector, PreviousKeyboardVector);
}
