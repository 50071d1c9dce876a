// The PC of the core, run in a thread of its own in lock-step with the frontend: the frontend's
// thread hands the PC its turn with the keys given for it, the PC runs to its next frame (or,
// held by the Pause key, to its next look for input) and hands the turn back there. Only one of
// the two threads runs at a time, so the machine stays single-threaded. The keys given in a
// turn go to the PC at that turn's virtual time, so the log of them (with the program, the
// factor and the clock at power-on) is the run's journal (hosts/common/journal.h): given at the
// same times, the keys replay the run to the same turn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/journal.h"
#include "machine/seam.h"
#include "machine/settings.h"

enum class CoreProgram : uint8_t { Game = 0, Speedset = 1 };

// The program's name, as a run's lines and its journal name it.
inline const char* CoreProgramName(CoreProgram program) {
  return program == CoreProgram::Game ? "Zanbrel" : "speedset";
}

// What a run of a program is made from.
struct CorePlan {
  CoreProgram program = CoreProgram::Game;
  std::string factor;            // the game's command line after its name ("" for none)
  uint32_t clockHundredths = 0;  // the time of day at power-on
};

// The PC's settings for a run of the plan: the machine's defaults and the plan's clock.
MachineSettings CoreMachineSettings(const CorePlan& plan);

// The core's sound rate: the mixer renders for it, the frontend plays at it.
constexpr uint32_t CoreAudioRate = 48000;

// Powers the PC on with the plan in the thread of its own and runs the program to its first
// turn. False when the program ended before.
bool StartCorePc(const CorePlan& plan);
// The same, and replays the journal's keys at their times without showing anything, up to its
// last moment: the turn at that moment's virtual time after the keys of it, where the picture
// shown must be the moment's. False, with the reason in `why`, when the program ended before,
// a key's time went by without a turn at it, or the picture is not the moment's (the run went
// otherwise): the PC is then stopped. The entries the journal keeps as they were before the
// run wrote them are held in memory for the replay (HeldEntries): a read of one must be as the
// run read it, and at the moment each must be as the game folder has it now.
bool ReplayCorePc(const CorePlan& plan, const Journal& journal, std::string& why);
// Gives the PC its next turn with these keys (pressed or let go at once, in order).
struct CoreKey {
  uint16_t key = 0;
  bool down = false;
};
void RunCoreTurn(const std::vector<CoreKey>& keys);
// The program has ended (its exit code), or no PC was started.
bool CoreProgramEnded();
int CoreExitCode();
// The entries of its folder the program under way (its replay included) opened for writing,
// as they were before its first write of each, and the files it read since it started (each
// once a digest; a replay's not).
const std::vector<HeldEntry>& CoreWrittenEntries();
const std::vector<JournalFile>& CoreFilesRead();
// The program under way has opened for writing an entry of its folder that cannot be kept as
// it was (larger than LargestWrittenEntry, or not a regular file): a replay from power-on to a
// moment after that would write it again.
bool CoreProgramWroteUnkept();
// Ends the program under way through its exit chain, as closing a window does, and waits for
// its thread. Nothing when none runs.
void StopCorePc();

// The run under way (or the last): its plan, the virtual time of the turn it stands at, and
// every key given so far.
const CorePlan& CoreRunPlan();
VirtualTime CoreTurnTime();
const std::vector<JournalKey>& CoreKeyLog();

// The picture shown at the last turn, and the sound made since the frontend last took it.
const Frame& CoreShownFrame();
std::vector<int16_t>& CoreSoundMade();
