// The game program's entry: the units' start steps in their fixed order, then the main body.
// Every end of the program runs the exit chain newest first: the sound's step, then the
// keyboard's.
#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "runtime/program.h"

const char* const ProgramName = "Zanbrel";

void ProgramMain() {
  InitGraphics();
  InstallKeyboard();
  InitSound();
  PlaceEffects();
  RunZanbrel();
}
