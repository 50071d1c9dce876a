#include "hosts/libretro/core_pc.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "hosts/common/run_pipeline.h"
#include "hosts/libretro/core_folder.h"
#include "machine/settings.h"
#include "runtime/program.h"
#include "runtime/system.h"

// The speed utility's entry, compiled into the core under names of its own.
void SpeedsetMain();

namespace {
enum class Turn { Frontend, Pc };
std::mutex TurnLock;
std::condition_variable TurnChanged;
Turn CurrentTurn = Turn::Frontend;
std::thread PcThread;

CorePlan Plan;
std::vector<CoreKeyEvent> Replay;
size_t ReplayNext = 0;
uint64_t ReplayTo = 1;
bool ReplayWentOtherwise = false;
std::vector<CoreKeyEvent> KeyLog;
std::vector<CoreKey> GivenKeys;
uint64_t Turns = 0;
VirtualTime LastLook = NeverTime;
bool Quitting = false;
bool Ended = true;
int EndCode = 0;
Frame Shown;
std::vector<int16_t> SoundMade;

// The command line the program is given (kept for the program's run).
std::string ArgumentText[2];
char* Arguments[2] = {};

void GiveTurn(Turn to) {
  std::lock_guard<std::mutex> hold(TurnLock);
  CurrentTurn = to;
  TurnChanged.notify_all();
}

void AwaitTurn(Turn mine) {
  std::unique_lock<std::mutex> hold(TurnLock);
  TurnChanged.wait(hold, [mine] { return CurrentTurn == mine; });
}

bool Replaying() { return Turns < ReplayTo; }

// The keys logged for this turn go to the PC now; each must come at the time it was logged.
void QueueReplayedKeys(VirtualTime now) {
  while (ReplayNext < Replay.size() && Replay[ReplayNext].turn == Turns) {
    const CoreKeyEvent& event = Replay[ReplayNext++];
    if (event.time != now) ReplayWentOtherwise = true;
    QueueKeyEvent(now, event.key, event.down);
    KeyLog.push_back(event);
  }
}

void QueueGivenKeys(VirtualTime now) {
  for (const CoreKey& given : GivenKeys) {
    QueueKeyEvent(now, given.key, given.down);
    KeyLog.push_back({Turns, now, given.key, given.down});
  }
  GivenKeys.clear();
}

// A turn ends here: replayed on, or handed to the frontend until it gives the PC the next.
void TakeTurn(VirtualTime now) {
  if (Quitting) return;
  ++Turns;
  if (Replaying()) {
    QueueReplayedKeys(now);
    return;
  }
  GiveTurn(Turn::Frontend);
  AwaitTurn(Turn::Pc);
  if (Quitting) {
    RequestBreak(0);
    return;
  }
  QueueGivenKeys(now);
}

void CoreShowFrame(const Frame& frame) {
  if (Turns + 1 >= ReplayTo) Shown = frame;  // the turn the frontend is handed
  TakeTurn(frame.time);
}

VirtualTime NextRetrace(VirtualTime now) { return (now / FramePeriod + 1) * FramePeriod; }

// Input comes at the next frame. Asked again at the same moment, the PC's clock stands still
// (the Pause key holds it): the turn ends here, with the picture as it is, and each such look
// offers another time, so that the hold goes on until a key comes.
VirtualTime CoreWaitForInput(VirtualTime now) {
  if (Quitting) return NeverTime;
  if (now != LastLook) {
    LastLook = now;
    return NextRetrace(now);
  }
  TakeTurn(now);
  return Quitting ? NeverTime : now + Turns;
}

void CoreSound(const int16_t* samples, size_t count) {
  if (!Replaying()) SoundMade.insert(SoundMade.end(), samples, samples + count);
}

void CoreOutput(const char* text, size_t length) { std::fwrite(text, 1, length, stderr); }

// The program's end: the turn goes back to the frontend for good, and the thread ends here.
[[noreturn]] void EndPcThread(int exitCode) {
  EndCode = exitCode;
  Ended = true;
  GiveTurn(Turn::Frontend);
  pthread_exit(nullptr);
}

// Powers the PC on through the run pipeline, with the core as its host: the machine's
// defaults, the clock of the plan, the folder's leftover work files swept, and the program's
// command line.
void PowerOnCorePc() {
  HostInterface host;
  host.name = "libretro";
  host.ShowFrame = CoreShowFrame;
  host.WaitForInput = CoreWaitForInput;
  host.StandardOutput = CoreOutput;
  host.audioRate = CoreAudioRate;
  host.AudioSamples = CoreSound;
  PowerOffHook = EndPcThread;
  const bool game = Plan.program == CoreProgram::Game;
  RunPlan run;
  run.programName = game ? "Zanbrel" : "speedset";
  run.machine.clockSet = true;
  run.machine.clockHundredths = Plan.clockHundredths;
  run.sweepWorkFiles = true;
  ArgumentText[0] = run.programName;
  ArgumentText[1] = Plan.factor;
  Arguments[0] = ArgumentText[0].data();
  Arguments[1] = ArgumentText[1].data();
  PowerOnPlanned(host, std::move(run), game && !Plan.factor.empty() ? 2 : 1, Arguments);
}

void RunPc() {
  PowerOnCorePc();
  if (Plan.program == CoreProgram::Game) ProgramMain();
  else SpeedsetMain();
  Halt(0);
}

// The PC runs in the game's folder: the process's folder is the game folder's while it has its
// turn, and the frontend's again when the turn comes back.
void RunPcTurn() {
  EnterGameFolder();
  GiveTurn(Turn::Pc);
  AwaitTurn(Turn::Frontend);
  LeaveGameFolder();
  if (Ended && PcThread.joinable()) PcThread.join();
}
}  // namespace

bool StartCorePc(const CorePlan& plan, const std::vector<CoreKeyEvent>& replay, uint64_t replayTo) {
  StopCorePc();
  Plan = plan;
  Replay = replay;
  ReplayNext = 0;
  ReplayTo = replayTo > 0 ? replayTo : 1;
  ReplayWentOtherwise = false;
  KeyLog.clear();
  GivenKeys.clear();
  SoundMade.clear();
  Turns = 0;
  LastLook = NeverTime;
  Quitting = false;
  Ended = false;
  EndCode = 0;
  Shown = Frame{};
  EnterGameFolder();
  CurrentTurn = Turn::Pc;
  PcThread = std::thread(RunPc);
  AwaitTurn(Turn::Frontend);
  LeaveGameFolder();
  if (Ended) PcThread.join();
  return !Ended && !ReplayWentOtherwise && ReplayNext == Replay.size();
}

void RunCoreTurn(const std::vector<CoreKey>& keys) {
  if (Ended) return;
  GivenKeys = keys;
  RunPcTurn();
}

bool CoreProgramEnded() { return Ended; }
int CoreExitCode() { return EndCode; }

void StopCorePc() {
  if (!Ended) {
    Quitting = true;
    RunPcTurn();
  }
  if (PcThread.joinable()) PcThread.join();
}

const CorePlan& CoreRunPlan() { return Plan; }
uint64_t CoreTurn() { return Turns; }
const std::vector<CoreKeyEvent>& CoreKeyLog() { return KeyLog; }
const Frame& CoreShownFrame() { return Shown; }
std::vector<int16_t>& CoreSoundMade() { return SoundMade; }
