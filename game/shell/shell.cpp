/*
 * Takes the program from a text screen through its start-up checks into the title/game loop and
 * back to text mode. The checks that can end the program run before the video mode changes, so
 * their messages appear on the text screen. Loading leaves the screen black, which is the state
 * ShowTitle expects.
 */
#include "game/shell/shell.h"

#include "common/random.h"
#include "game/graphics/graphics.h"
#include "game/graphics/text.h"
#include "game/images/squ.h"
#include "game/play/board.h"
#include "game/play/rendering.h"
#include "game/shell/game_flow.h"
#include "game/sound/sound.h"
#include "machine/bios/bios.h"
#include "machine/dos/dos.h"
#include "runtime/console.h"
#include "runtime/system.h"

namespace {

constexpr uint8_t LoadingRampFirst = 244;
constexpr uint8_t LoadingRampLast = 250;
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

void RefuseWithoutVga() {
  if (HasVga()) return;
  WriteLine("Sorry, Need a VGA card to run ZANBREL");
  Halt(1);
}

void SeedRandomFromClock() {
  const DosTime now = DosGetTime();
  const uint32_t low = static_cast<uint32_t>(now.hours) * 256 + now.minutes;
  const uint32_t high = static_cast<uint32_t>(now.seconds) * 256 + now.hundredths;
  // At 13:45:30.50 low is 13 * 256 + 45 = 3373 and high is 30 * 256 + 50 = 7730, which gives 7730
  // * 65536 + 3373.
  RandSeed = high << 16 | low;
}

void LoadGameGraphics() {
  SetVideoMode(GraphicsMode);
  LoadPicture("ZanbRel", SpriteTable[SpriteTitle], true);
  DrawText(10, 5, SoundCardPresent ? "Sound Blaster Found !!" : "No Sound Blaster Found !!",
           LoadingRampFirst, LoadingRampLast);
  DrawText(10, 15, "ZANBREL is Loading..... ", LoadingRampFirst, LoadingRampLast);
  DrawFrame(0, 75, 319, 110, 247);
  LoadSpriteSet();
  // Must come before SetPalette blacks out the registers: the fades need these colours as their
  // bright end.
  GetPalette(GamePalette);
  BlackPalette(DarkPalette);
  SetPalette(DarkPalette);
  AllocVirtualScreen();
}

void WriteCredits() {
  SetVideoMode(TextMode);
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
