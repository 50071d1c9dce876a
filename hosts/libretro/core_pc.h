// The PC of the core, run in a thread of its own in lock-step with the frontend: the frontend's
// thread hands the PC its turn with the keys given for it, the PC runs to its next frame (or,
// held by the Pause key, to its next look for input) and hands the turn back there. Only one of
// the two threads runs at a time, so the machine stays single-threaded. Every turn is numbered;
// the keys given in a turn go to the PC at that turn's virtual time, and a log of them (with
// the program, the factor and the clock at power-on) replays the run to the same turn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"

enum class CoreProgram : uint8_t { Game = 0, Speedset = 1 };

// What a run of a program is made from.
struct CorePlan {
  CoreProgram program = CoreProgram::Game;
  std::string factor;            // the game's command line after its name ("" for none)
  uint32_t clockHundredths = 0;  // the time of day at power-on
};

// A key given to the PC: pressed (down) or let go in turn `turn`, at virtual time `time`.
struct CoreKeyEvent {
  uint64_t turn = 0;
  VirtualTime time = 0;
  uint16_t key = 0;
  bool down = false;
};

// The core's sound rate: the mixer renders for it, the frontend plays at it.
constexpr uint32_t CoreAudioRate = 48000;

// Powers the PC on with the plan in the thread of its own and runs the program to turn
// `replayTo`, giving it the keys of `replay` on the way without showing anything (1: to the
// first turn, nothing replayed). False when the program ended before (or a replayed key did
// not come at the time it was logged: the run went otherwise).
bool StartCorePc(const CorePlan& plan, const std::vector<CoreKeyEvent>& replay, uint64_t replayTo);
// Gives the PC its next turn with these keys (pressed or let go at once, in order).
struct CoreKey {
  uint16_t key = 0;
  bool down = false;
};
void RunCoreTurn(const std::vector<CoreKey>& keys);
// The program has ended (its exit code), or no PC was started.
bool CoreProgramEnded();
int CoreExitCode();
// Ends the program under way through its exit chain, as closing a window does, and waits for
// its thread. Nothing when none runs.
void StopCorePc();

// The run under way (or the last): its plan, the turn it stands at, and every key given so far.
const CorePlan& CoreRunPlan();
uint64_t CoreTurn();
const std::vector<CoreKeyEvent>& CoreKeyLog();

// The picture shown at the last turn, and the sound made since the frontend last took it.
const Frame& CoreShownFrame();
std::vector<int16_t>& CoreSoundMade();
