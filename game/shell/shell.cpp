#include "game/shell/shell.h"

#include "common/random.h"
#include "game/graphics/graphics.h"
#include "game/graphics/text.h"
#include "game/images/squ.h"
#include "game/play/board.h"
#include "game/play/rendering.h"
#include "game/shell/game_flow.h"
#include "game/sound/sound.h"
#include "machine/dos/dos.h"
#include "runtime/console.h"
#include "runtime/system.h"

Real48 DelayFactor = {{0x81, 0, 0, 0, 0, 0}};  // 1.0
int16_t SentryPeriod = 100;
int16_t ShotPeriod = 30;
int16_t PlayerPeriod = 150;

Palette GamePalette;
Palette DarkPalette;
Palette FadeWorkPalette;

namespace {

constexpr uint8_t ModeGraphics = 0x13;
constexpr uint8_t ModeText = 3;
constexpr uint8_t LoadingRampFirst = 244;
constexpr uint8_t LoadingRampLast = 250;
constexpr int16_t LargestPeriod = 32767;

// DelayFactor times the constant, rounded; the replacement when that gives no usable period.
int16_t ScaledPeriod(int16_t constant, int16_t replacement) {
  const int32_t period = Real48Round(Real48Multiply(DelayFactor, Real48FromInteger(constant)));
  if (period < 1) return replacement;
  if (period > LargestPeriod) return LargestPeriod;
  return static_cast<int16_t>(period);
}

}  // namespace

void ReadDelayOption() {
  if (ParamCount() == 0) {
    DelayFactor = Real48FromInteger(1);
    return;
  }
  if (!Real48Parse(ParamStr(1), DelayFactor)) {
    WriteLine("Error with delay option");
    WriteLine("ZANBREL [DELAY]");
    Halt(1);
  }
}

void DerivePeriods() {
  SentryPeriod = ScaledPeriod(100, 100);
  ShotPeriod = ScaledPeriod(30, 30);
  PlayerPeriod = ScaledPeriod(150, 150);
}

void RefuseWithoutVga() {
  if (HasVga()) return;
  WriteLine("Sorry, Need a VGA card to run ZANBREL");
  Halt(1);
}

void SeedRandomFromClock() {
  const DosTime now = DosGetTime();
  const uint32_t low = static_cast<uint32_t>(now.hours) * 256 + now.minutes;
  const uint32_t high = static_cast<uint32_t>(now.seconds) * 256 + now.hundredths;
  RandSeed = high << 16 | low;
}

void LoadGameGraphics() {
  SetVideoMode(ModeGraphics);
  LoadPicture("ZanbRel", SpriteTable[0], true);
  DrawText(10, 5, SoundCardPresent ? "Sound Blaster Found !!" : "No Sound Blaster Found !!",
           LoadingRampFirst, LoadingRampLast);
  DrawText(10, 15, "ZANBREL is Loading..... ", LoadingRampFirst, LoadingRampLast);
  DrawFrame(0, 75, 319, 110, 247);
  LoadSpriteSet();
  GetPalette(GamePalette);
  BlackPalette(DarkPalette);
  SetPalette(DarkPalette);
  AllocVirtualScreen();
}

void WriteCredits() {
  SetVideoMode(ModeText);
  ResetConsole();
  WriteLine("ZANBREL - written by Tobias Hallerin");
  WriteLine("(c) 1994 Morvanth Software");
}

void RunZanbrel() {
  ClrScr();
  RefuseWithoutVga();
  ReadDelayOption();
  SeedRandomFromClock();
  LoadGameGraphics();
  CountLevels();
  while (ShowTitle()) PlayGame();
  WriteCredits();
}
