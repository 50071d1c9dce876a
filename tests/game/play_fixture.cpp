/*
 * Puts the game into a known state on a freshly started machine and gives tests the means to drive
 * it from there. SetUp brings up the machine and the screens first, then sprites, timing and play
 * state. SpriteTable points into the fixture's own stores, so the sprites are valid only while the
 * fixture lives. Tests that need files move into a temporary folder, which TearDown leaves again.
 */
#include "play_fixture.h"

#include <filesystem>

#include "common/random.h"
#include "common/real48.h"
#include "common/stopwatch.h"
#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/keyboard/keyboard.h"
#include "game/play/play_loop.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/bios/bios.h"
#include "machine/hardware/soundblaster.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

void PlayTest::SetUp() {
  StartTestMachine();
  InitGraphics();
  SetVideoMode(0x13);
  AllocVirtualScreen();
  TargetVirtual();

  pixelStore.assign(SpriteCount, std::vector<uint8_t>(100));
  saveStore.assign(SpriteCount, std::vector<uint8_t>(100, 0));
  for (int n = 1; n < SpriteCount; ++n) {
    pixelStore[n].assign(100, SpriteColour(n));
    pixelStore[n][0] = 0;
    // Pointers into the vectors: resizing a store after this would leave the table pointing at
    // freed memory.
    SpriteTable[n] = {pixelStore[n].data(), saveStore[n].data(), 10, 10};
  }
  for (int n = 7; n <= 9; ++n) SpriteTable[n].SaveBuffer = SpriteTable[6].SaveBuffer;

  for (auto& byte : GamePalette.bytes) byte = 1;
  BlackPalette(DarkPalette);
  DelayFactor = Real48FromInteger(1);
  DerivePeriods();

  KeyLeft = KeyRight = KeyUp = KeyDown = KeyEscape = 0;
  FillBoardOpen();
  CellsToClear = 0;
  ShieldCountdown = 0;
  PlayerHit = false;
  LevelTime = Real48FromInteger(0);
  TotalTime = Real48FromInteger(0);
  InitSentries();
  Player = {17, 8, 0, 0, 5, 2, 5};
  PassCounter = 0;
  NextShot = 1;
  NextSentry = 1;
}

void PlayTest::TearDown() {
  if (!previousFolder.empty()) std::filesystem::current_path(previousFolder);
}

// Returns the number of the pass that ended play, or count if none did; a result equal to count
// can therefore mean either.
int PlayTest::RunPasses(int count) {
  for (int i = 1; i <= count; ++i)
    if (PlayPass()) return i;
  return count;
}

// The value must be below bound, or the search never ends. The trial draw moves RandSeed on, so a
// caller has to set it to the returned seed before the draw it wants.
uint32_t PlayTest::SeedForDraw(uint16_t bound, uint16_t value) {
  for (uint32_t seed = 0;; ++seed) {
    RandSeed = seed;
    if (Random(bound) == value) return seed;
  }
}

void PlayTest::EnterTempFolder() {
  folder = temp.path;
  // Remembered before the change, so call this once per test.
  previousFolder = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
}

uint8_t PlayTest::DisplayPixel(int x, int y) { return DisplayMemory[y * 320 + x]; }
uint8_t PlayTest::VirtualPixel(int x, int y) { return VirtualScreen[y * 320 + x]; }

void PlayTest::TypeKey(char character) {
  // The inner cast keeps characters above 127 from spreading their sign into the high byte, which
  // stays 0.
  StoreKeyInBuffer(static_cast<uint16_t>(static_cast<uint8_t>(character)));
}

void PlayTest::PutShot(int sentry, uint8_t col, uint8_t row) {
  Sentry[sentry].ShotActive = true;
  // Equal old and new positions make the shot look as if it had not moved.
  Sentry[sentry].ShotCol = Sentry[sentry].ShotPrevCol = col;
  Sentry[sentry].ShotRow = Sentry[sentry].ShotPrevRow = row;
}

void PlayTest::InstallSoundCard() {
  EnterTempFolder();
  std::string driver(VoiceDriverImageSize, '\0');
  BuildVoiceDriverImage(reinterpret_cast<uint8_t*>(driver.data()));
  // The driver file has to be in the current folder before InitSound runs.
  WriteFileBytes(folder + "/CT-VOICE.DRV", driver);
  ExitProc = nullptr;
  SoundOn = 1;
  InitSound();
  PlaceEffects();
}
