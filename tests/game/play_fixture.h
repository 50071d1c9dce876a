// A powered-on PC in mode 13h with a VirtualScreen, a sprite set of plain coloured 10 x 10
// pictures, an open board and a marker and sentries set up as at the start of a life.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/play/board.h"
#include "tests/support/test_support.h"

// Sprite n is filled with colour SpriteColour(n), except its top-left pixel, which is 0.
constexpr uint8_t SpriteColour(int n) { return static_cast<uint8_t>(100 + n); }

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Passes of the play loop, stopping early when one says the life is over; how many ran.
  int RunPasses(int count);
  // A seed after which Random(bound) draws `value`.
  static uint32_t SeedForDraw(uint16_t bound, uint16_t value);
  // A Sound Blaster with its voice driver, set up by InitSound in a fresh current folder;
  // sound switched on.
  void InstallSoundCard();
  // Makes the folder the current directory (the DOS of the PC works there).
  void EnterTempFolder();

  static uint8_t DisplayPixel(int x, int y);
  static uint8_t VirtualPixel(int x, int y);
  // Puts the sentry's shot in flight at (col, row), as if it had been drawn there.
  static void PutShot(int sentry, uint8_t col, uint8_t row);
  // Puts a typed character into the BIOS keyboard buffer.
  static void TypeKey(char character);

  TempFolder temp;
  std::string folder;

 private:
  std::vector<std::vector<uint8_t>> pixelStore;
  std::vector<std::vector<uint8_t>> saveStore;
  std::string previousFolder;
};
