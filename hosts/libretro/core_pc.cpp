#include "hosts/libretro/core_pc.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "hosts/common/film.h"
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
// The journal replayed (nothing when Replaying is false), and why its replay failed.
Journal Replay;
size_t ReplayNext = 0;
bool Replaying = false;
std::string ReplayFailure;
std::vector<JournalKey> KeyLog;
std::vector<CoreKey> GivenKeys;
VirtualTime TurnTime = 0;
VirtualTime LastLook = NeverTime;
uint64_t LooksHere = 0;  // looks for input at the moment of LastLook
bool Quitting = false;
// The entries the program opened for writing, as they were before (each once), the files it
// read (each once a digest), and whether it wrote an entry that cannot be kept so.
std::vector<HeldEntry> Written;
std::vector<JournalFile> FilesRead;
bool WroteUnkept = false;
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

// A turn of the replay: the journal's keys of this moment go to the PC and the replay goes on;
// at its last moment, once they are given, the frontend takes over (false). A key whose time
// has gone by without a turn at it, or a turn past the last moment, ends the replay as failed.
bool ReplayGoesOn(VirtualTime now) {
  if (!ReplayFailure.empty()) return false;  // a read went otherwise
  const std::vector<JournalKey>& keys = Replay.keys;
  if ((ReplayNext < keys.size() && keys[ReplayNext].when < now) || now > Replay.last.time) {
    ReplayFailure = "its keys do not come at the turns they were given in when replayed";
    return false;
  }
  if (ReplayNext < keys.size() && keys[ReplayNext].when == now) {
    for (; ReplayNext < keys.size() && keys[ReplayNext].when == now; ++ReplayNext) {
      QueueKeyEvent(now, keys[ReplayNext].key, keys[ReplayNext].down);
      KeyLog.push_back(keys[ReplayNext]);
    }
    return true;
  }
  if (now < Replay.last.time) return true;
  if (Shown.number != Replay.last.frame) ReplayFailure = "its last picture is another frame when replayed";
  else ReplayFailure = JournalPictureMismatch(Replay, Shown);
  if (ReplayFailure.empty()) ReplayFailure = JournalWrittenMismatch(HeldEntries, GameFolderPath());
  // From here the program reads and writes the disk, which has what the run wrote.
  if (ReplayFailure.empty()) HeldEntries.clear();
  return false;
}

void QueueGivenKeys(VirtualTime now) {
  for (const CoreKey& given : GivenKeys) {
    QueueKeyEvent(now, given.key, given.down);
    KeyLog.push_back({now, given.key, given.down});
  }
  GivenKeys.clear();
}

// A turn ends here: replayed on, or handed to the frontend until it gives the PC the next.
void TakeTurn(VirtualTime now) {
  if (Quitting) return;
  TurnTime = now;
  if (Replaying) {
    if (ReplayGoesOn(now)) return;
    Replaying = false;
  }
  GiveTurn(Turn::Frontend);
  AwaitTurn(Turn::Pc);
  if (Quitting) {
    RequestBreak(0);
    return;
  }
  QueueGivenKeys(now);
}

// The picture the frontend is handed; a replay keeps only the last frames before its moment
// (a frame comes every FramePeriod while time passes, and none while the Pause key holds it).
void CoreShowFrame(const Frame& frame) {
  if (!Replaying || frame.time + 2 * FramePeriod > Replay.last.time) Shown = frame;
  TakeTurn(frame.time);
}

VirtualTime NextRetrace(VirtualTime now) { return (now / FramePeriod + 1) * FramePeriod; }

// Input comes at the next frame. Asked again at the same moment, the PC's clock stands still
// (the Pause key holds it): the turn ends here, with the picture as it is, and each such look
// offers another time, so that the hold goes on until a key comes. The times offered depend
// on the looks at that moment only, never on how many turns the frontend took before: a
// replay that gives the keys of a held moment at its first turn runs the same.
VirtualTime CoreWaitForInput(VirtualTime now) {
  if (Quitting) return NeverTime;
  if (now != LastLook) {
    LastLook = now;
    LooksHere = 0;
    return NextRetrace(now);
  }
  TakeTurn(now);
  return Quitting ? NeverTime : now + ++LooksHere;
}

void CoreSound(const int16_t* samples, size_t count) {
  if (!Replaying) SoundMade.insert(SoundMade.end(), samples, samples + count);
}

void CoreOutput(const char* text, size_t length) { std::fwrite(text, 1, length, stderr); }

// An entry the program opens for writing (the high-score table, Go.Bat) is kept as it was,
// once, so that a replay reads and writes it in memory from those bytes (HeldEntries), never
// the disk's. One that cannot be kept so (larger than a journal keeps it, or not a regular
// file) ends the run's states: a replay past it would write it again.
void KeepWrittenEntry(const std::string& entry) {
  for (const HeldEntry& kept : Written)
    if (kept.name == entry) return;
  HeldEntry before;
  if (!JournalEntryBeforeWrite(entry, before)) {
    WroteUnkept = true;
    return;
  }
  Written.push_back(before);
}

// A file the program opens for reading, as it was then (a replay reads a held entry only as
// the run read it: JournalHeldReadMismatch).
void KeepFileRead(const std::string& entry) {
  JournalFile file;
  if (!JournalFileRead(entry, file)) return;
  for (const JournalFile& kept : FilesRead)
    if (kept.entry == file.entry && kept.digest == file.digest) return;
  FilesRead.push_back(file);
}

void (*FileListenerBefore)(const std::string& entry, bool writing) = nullptr;
void CoreFileOpened(const std::string& entry, bool writing) {
  if (FileListenerBefore) FileListenerBefore(entry, writing);
  if (Replaying && !writing && ReplayFailure.empty())
    ReplayFailure = JournalHeldReadMismatch(Replay, HeldEntries, entry);
  if (Replaying) return;
  if (writing) KeepWrittenEntry(entry);
  else KeepFileRead(entry);
}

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
  run.programName = CoreProgramName(Plan.program);
  run.machine = CoreMachineSettings(Plan);
  run.sweepWorkFiles = true;
  ArgumentText[0] = run.programName;
  ArgumentText[1] = Plan.factor;
  Arguments[0] = ArgumentText[0].data();
  Arguments[1] = ArgumentText[1].data();
  PowerOnPlanned(host, std::move(run), game && !Plan.factor.empty() ? 2 : 1, Arguments);
}

void RunPc() {
  PowerOnCorePc();
  if (FileOpenListener != CoreFileOpened) {  // once in the process, whatever it powers on again
    FileListenerBefore = FileOpenListener;
    FileOpenListener = CoreFileOpened;
  }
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

MachineSettings CoreMachineSettings(const CorePlan& plan) {
  MachineSettings machine;
  machine.clockSet = true;
  machine.clockHundredths = plan.clockHundredths;
  return machine;
}

namespace {
bool StartPc(const CorePlan& plan, const Journal* replay) {
  StopCorePc();
  Plan = plan;
  Replay = replay ? *replay : Journal{};
  ReplayNext = 0;
  Replaying = replay != nullptr;
  ReplayFailure.clear();
  Written = replay ? std::vector<HeldEntry>(replay->written.begin(), replay->written.begin() + replay->writtenKept)
                   : std::vector<HeldEntry>{};
  HeldEntries = Written;
  FilesRead.clear();
  WroteUnkept = false;
  KeyLog.clear();
  GivenKeys.clear();
  SoundMade.clear();
  TurnTime = 0;
  LastLook = NeverTime;
  LooksHere = 0;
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
  return !Ended;
}
}  // namespace

bool StartCorePc(const CorePlan& plan) { return StartPc(plan, nullptr); }

bool ReplayCorePc(const CorePlan& plan, const Journal& journal, std::string& why) {
  const bool started = StartPc(plan, &journal);
  why = !started ? "the program ends before its last moment when replayed" : ReplayFailure;
  Replay = Journal{};
  if (why.empty()) return true;
  StopCorePc();
  HeldEntries.clear();
  return false;
}

void RunCoreTurn(const std::vector<CoreKey>& keys) {
  if (Ended) return;
  GivenKeys = keys;
  RunPcTurn();
}

bool CoreProgramEnded() { return Ended; }
bool CoreProgramWroteUnkept() { return WroteUnkept; }
const std::vector<HeldEntry>& CoreWrittenEntries() { return Written; }
const std::vector<JournalFile>& CoreFilesRead() { return FilesRead; }
int CoreExitCode() { return EndCode; }

void StopCorePc() {
  if (!Ended) {
    Quitting = true;
    RunPcTurn();
  }
  if (PcThread.joinable()) PcThread.join();
}

const CorePlan& CoreRunPlan() { return Plan; }
VirtualTime CoreTurnTime() { return TurnTime; }
const std::vector<JournalKey>& CoreKeyLog() { return KeyLog; }
const Frame& CoreShownFrame() { return Shown; }
std::vector<int16_t>& CoreSoundMade() { return SoundMade; }
