// The exit chain of the game: however the program ends after its start steps, the sound's
// exit step runs first, while the keyboard handler is still installed, and the keyboard's
// step runs after it and puts vector 9 back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/shell/shell.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/cpu.h"
#include "machine/internal.h"
#include "machine/hardware/vga.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/system.h"
#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

FarPointer BiosKeyboardVector;
ExitProcedure LinkBeforeStart = nullptr;
ExitProcedure SoundStep = nullptr;

// Linked in before the start steps, so it runs last.
void OldestStep() {
  ExitProc = LinkBeforeStart;
  std::fprintf(stderr, "[keyboard step done: vector 9 restored %d]\n",
               GetInterruptVector(9) == BiosKeyboardVector);
}

// Stands at the head of the chain in place of the sound's step and runs it.
void HeadStep() {
  const bool keyboardInstalled = GetInterruptVector(9) == NativeAddress(KeyboardHandler);
  const uint32_t freeBefore = MemAvail();
  SoundStep();
  std::fprintf(stderr,
               "[sound step first: keyboard installed %d, card %d, freed %d, next is keyboard %d]",
               keyboardInstalled, SoundCardPresent, MemAvail() - freeBefore >= VoiceDriverBlockSize,
               ExitProc == RemoveKeyboard);
}

// The game's start steps in the order of its entry, inside a folder with the game's files.
void StartGame(const std::string& folder, const std::vector<std::string>& arguments) {
  std::filesystem::current_path(folder);
  StartTestMachine();
  SetArguments(arguments);  // as the launcher does, before the program's start steps
  BiosKeyboardVector = GetInterruptVector(9);
  LinkBeforeStart = ExitProc;
  ExitProc = OldestStep;
  InitGraphics();
  InstallKeyboard();
  InitSound();
  PlaceEffects();
  SoundStep = ExitProc;
  if (SoundStep == RemoveKeyboard) std::abort();  // the sound's step must be the newest
  ExitProc = HeadStep;
}

const char* const InOrder =
    "\\[sound step first: keyboard installed 1, card 1, freed 1, next is keyboard 1\\]"
    "\\[keyboard step done: vector 9 restored 1\\]";

void EndWithoutVga() {
  Vga.adapter = VideoAdapter::Ega;
  RefuseWithoutVga();
}

// As Ctrl+C in a terminal or a closed window: the next machine call ends the program.
void EndByBreakRequest() {
  RequestBreak(130);
  Delay(1);
}

struct EndCase {
  const char* what;
  std::function<void()> end;
  int exitCode;
  std::vector<std::string> arguments;
};

TEST(ShellExitChainDeathTest, SoundStepRunsBeforeKeyboardStepAtEveryEnd) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  const EndCase cases[] = {
      {"normal end", [] { Halt(0); }, 0},
      {"no VGA", EndWithoutVga, 1},
      {"bad delay option", [] { ReadDelayOption(); }, 1, {"abc"}},
      {"fatal error", [] { FatalError("Test"); }, 1},
      {"run-time error", [] { LoadLevel("Zanb0999.Rel"); }, 2},
      {"sprite error", [] { TargetVirtual(); }, 1},
      {"break request", EndByBreakRequest, 130},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          StartGame(folder, c.arguments);
          c.end();
          std::fprintf(stderr, "[still running]");
          std::exit(99);
        },
        ::testing::ExitedWithCode(c.exitCode), InOrder);
  }
}

}  // namespace
