#include "hosts/common/run_pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "hosts/common/capture.h"
#include "hosts/common/end_at_once.h"
#include "hosts/common/film.h"
#include "hosts/common/go_bat.h"
#include "hosts/common/journal_run.h"
#include "hosts/common/machine_setup.h"
#include "hosts/common/pace.h"
#include "hosts/common/record.h"
#include "hosts/common/script.h"
#include "hosts/common/wav.h"
#include "os/values.h"
#include "os/work_file.h"
#include "runtime/system.h"

namespace {
// The run under way: its plan and the host it wraps.
RunPlan Plan;
HostInterface BaseHost;
bool Scripted = false;
bool Paced = false;
bool PaceWanted = false;
bool Resuming = false;  // the run replays the folder's unfinished game first
bool Filmed = false;  // a film is made (for its file, or kept for the front)
bool PoweredOn = false;
uint32_t MixedRate = 0;
// The places of the WAV file, the recording and the film among the outputs under way (end_at_once.h).
int WavUnderWay = -1, RecordUnderWay = -1, FilmUnderWay = -1;
// The speed utility ends on a cleared screen: one line at the end says what it wrote into
// Go.Bat, which was this before the run.
std::string GoBatBefore;

// ---- Standard output ------------------------------------------------------------------------

// The program's own lines go to standard output, unless an output of the run is written there
// (PC_AUDIO=/dev/stdout): they then go to standard error, out of the stream. A line that cannot
// be written there is a lost output, told at the end.
bool StandardOutputTaken = false;
int StandardOutputError = 0;

void NoteStandardOutputError() {
  if (StandardOutputError == 0 && std::ferror(stdout)) StandardOutputError = errno ? errno : EIO;
}

void ProgramOutput(const char* text, size_t length) {
  if (StandardOutputTaken) {
    std::fwrite(text, 1, length, stderr);
    return;
  }
  errno = 0;
  if (BaseHost.StandardOutput) {
    BaseHost.StandardOutput(text, length);
  } else {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  }
  NoteStandardOutputError();
}

// True when `path` names the file that standard output writes to.
bool NamesStandardOutput(const std::string& path) {
  struct stat named{}, output{};
  return !path.empty() && stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

void FinishStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 && StandardOutputError == 0) StandardOutputError = errno ? errno : EIO;
  NoteStandardOutputError();
  if (StandardOutputError) ReportOutputLost(Plan.programName, "standard output", StandardOutputError);
}

// ---- The wrapped host -----------------------------------------------------------------------

VirtualTime ScriptedWaitForInput(VirtualTime now) {
  if (Scripted) {
    const VirtualTime next = ContinueScript(now);
    if (next != NeverTime) return next;
  }
  if (JournalReplaying()) JournalWaitedInVain();
  return BaseHost.WaitForInput ? BaseHost.WaitForInput(now) : NeverTime;
}

// The host's poll, then the wall clock's pace for a paced run.
void PolledHost(VirtualTime now) {
  if (JournalReplaying()) return;  // a resume replays its journal unseen, unpaced, without input
  if (BaseHost.Poll) BaseHost.Poll(now);
  if (Paced) KeepPace(now);
}

// Sound goes to the host that plays it, to the WAV file and to the film's file.
void HeardSamples(const int16_t* samples, size_t count) {
  if (BaseHost.audioRate > 0 && BaseHost.AudioSamples && !JournalReplaying()) BaseHost.AudioSamples(samples, count);
  WriteWavSamples(samples, count);
  if (!Plan.outputs.film.empty()) FilmSound(samples, count, MixedRate);
}

// Every frame goes to the film (and the frames PC_FILMSNAP names to the capture folder as
// frame-NNNNNN.png), then to the host.
void FilmedFrame(const Frame& frame) {
  if (Filmed) FilmFrame(frame);
  for (uint64_t number : Plan.outputs.filmSnaps) {
    if (number != frame.number) continue;
    char name[40];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(number));
    const std::string path = Plan.outputs.capture + name;
    if (!SnapFrame(frame, path)) ReportOutputLost("PC_CAPTURE", path, errno);
  }
  if (BaseHost.ShowFrame && !JournalReplaying()) BaseHost.ShowFrame(frame);
}

// The journal's replay is over: the game is the player's, paced and shown again, from the
// picture it is handed over on (the Pause key then holds the clock, and no frame comes).
void JournalHandedOver(const Frame& picture) {
  Paced = PaceWanted;
  if (Paced) StartPacing(MachineTime());
  if (BaseHost.ShowFrame) BaseHost.ShowFrame(picture);
}

void FinishFilm() {
  const std::string& path = Plan.outputs.film;
  if (path.empty()) return;
  if (!FinishFilmFile()) ReportOutputLost("PC_FILM", path, errno);
  NoteOutputDone(FilmUnderWay);
}

// True when it said so: the run was a full one, and that line is its last word.
bool SayWhatGoBatHolds() {
  const std::string after = ReadGoBat();
  const std::string factor = GoBatGameFactor(after);
  if (after == GoBatBefore || factor.empty()) return false;
  std::fprintf(stderr, "%s wrote Go.Bat: the game starts with the factor %s.\n", Plan.programName, ShownValue(factor).c_str());
  return true;
}

void SayWhyNoWindow() {
  if (Plan.noWindowReason.empty()) return;
  const std::string where = std::string(BaseHost.name) == "terminal" ? "in the terminal" : "headless";
  std::fprintf(stderr, "%s ran %s: %s.\n", Plan.programName, where.c_str(), Plan.noWindowReason.c_str());
}

void StopHost(int exitCode) {
  StopJournal(exitCode);
  CloseWav();
  NoteOutputDone(WavUnderWay);
  if (Scripted) FinishCaptures();
  if (!FinishRecording()) ReportOutputLost("PC_RECORD", Plan.outputs.record, errno);
  NoteOutputDone(RecordUnderWay);
  FinishFilm();
  if (BaseHost.Stop) BaseHost.Stop(exitCode);
  // After a full run of the speed utility the factor is all there is to say: why no window
  // was opened matters to nobody once it has measured.
  if (Plan.tellGoBat && SayWhatGoBatHolds()) Plan.noWindowReason.clear();
  if (Plan.guardStandardOutput) FinishStandardOutput();
  SayWhyNoWindow();
}

void TimeoutDue(VirtualTime) { RequestBreak(124); }

// ---- Starting the outputs -------------------------------------------------------------------

// PC_AUDIO: the mixer renders at the host's rate, or at the WAV file's own when the host takes
// no sound.
void StartWav(HostInterface& host) {
  const std::string& path = Plan.outputs.audio;
  if (path.empty()) return;
  const uint32_t rate = host.audioRate > 0 ? host.audioRate : WavRate;
  if (!OpenWav(path, rate)) SetupError("PC_AUDIO", "cannot write", path, errno);
  WavUnderWay = NoteOutputUnderWay("PC_AUDIO", path);
  host.audioRate = rate;
  host.AudioSamples = HeardSamples;
}

// The film: every frame, and for a film file all sound as well; the mixer then renders at the
// host's rate, or at the WAV file's when neither takes sound. PC_FILMSNAP alone needs only the
// frames.
void StartFilmOutput(HostInterface& host) {
  Filmed = !Plan.outputs.film.empty() || Plan.outputs.filmKept;
  if (!Filmed && Plan.outputs.filmSnaps.empty()) return;
  host.ShowFrame = FilmedFrame;
  if (!Filmed) return;
  StartFilm(false);
  if (Plan.outputs.film.empty()) return;
  if (!StartFilmFile(Plan.outputs.film)) SetupError("PC_FILM", "cannot write", Plan.outputs.film, errno);
  FilmUnderWay = NoteOutputUnderWay("PC_FILM", Plan.outputs.film);
  if (host.audioRate == 0) host.audioRate = WavRate;
  host.AudioSamples = HeardSamples;
}

// Nothing around the run: the base host itself runs it (a host that runs in real time is paced
// by the pipeline).
bool PlainRun(const HostInterface& base, const RunPlan& plan) {
  const RunOutputs& outputs = plan.outputs;
  return !base.realtime && plan.script.empty() && outputs.record.empty() && outputs.audio.empty() && outputs.film.empty() &&
         outputs.filmSnaps.empty() && !outputs.filmKept && plan.timeout <= 0 && !plan.paced &&
         !plan.guardStandardOutput && !plan.tellGoBat && plan.noWindowReason.empty() && !plan.journal;
}

void WrapHost(const HostInterface& base, HostInterface& host) {
  BaseHost = base;
  host = base;
  Scripted = !Plan.script.empty();
  PaceWanted = base.realtime || Plan.paced;
  if (PaceWanted) host.pollInterval = Milliseconds;  // the pace is kept at each poll
  Paced = PaceWanted && !Resuming;
  host.WaitForInput = ScriptedWaitForInput;
  host.Poll = PolledHost;
  host.Stop = StopHost;
  host.StandardOutput = ProgramOutput;
  StartWav(host);
  StartFilmOutput(host);
  // A resume shows nothing and plays nothing until it hands over.
  if (Resuming && host.ShowFrame) host.ShowFrame = FilmedFrame;
  if (Resuming && host.audioRate > 0) host.AudioSamples = HeardSamples;
  MixedRate = host.audioRate;
  const RunOutputs& outputs = Plan.outputs;
  StandardOutputTaken = Plan.guardStandardOutput && (NamesStandardOutput(outputs.audio) ||
                                                     NamesStandardOutput(outputs.record) ||
                                                     NamesStandardOutput(outputs.film));
  if (Plan.tellGoBat) GoBatBefore = ReadGoBat();
}

// What starts with the PC's clock: the pace, the recording, the journal, the script, the
// time-out (of a resumed game, from where it is handed over).
void StartWithTheClock(int argc, char** argv) {
  if (Paced) StartPacing(MachineTime());
  if (!Plan.outputs.record.empty()) {
    StartRecording(Plan.outputs.record, Plan.machine.clockHundredths);
    RecordUnderWay = NoteOutputUnderWay("PC_RECORD", Plan.outputs.record);
  }
  if (Plan.journal) StartJournalKeeping(Plan.machine, argc, argv, JournalHandedOver);
  if (Scripted) StartScript(std::move(Plan.script), Plan.outputs.capture);
  if (Plan.timeout > 0)
    ScheduleHostEvent(JournalResumedAt() + static_cast<VirtualTime>(Plan.timeout * 1e9), TimeoutDue);
}
}  // namespace

void SetupError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(125);
}

void SetupError(const char* setting, const char* what, const std::string& value, int error) {
  SetupError(std::string(setting) + ": " + what + " " + ShownValue(value) + ": " + WorkFileReason(error));
}

void PowerOnPlanned(const HostInterface& base, RunPlan plan, int argc, char** argv) {
  // The time of day is set here, once: as the plan names it, else the host's local time.
  if (!plan.machine.clockSet) {
    plan.machine.clockSet = true;
    plan.machine.clockHundredths = LocalTimeOfDay();
  }
  if (plan.sweepWorkFiles) SweepWorkFiles(".");
  if (plan.journal) Resuming = PrepareResume(plan.machine, argc, argv, plan.script);
  PoweredOn = true;
  if (PlainRun(base, plan)) {
    PowerOn(base, plan.machine);
  } else {
    Plan = std::move(plan);
    HostInterface host;
    WrapHost(base, host);
    PowerOn(host, Plan.machine);
    StartWithTheClock(argc, argv);
  }
  SetCommandLine(argc, argv);
}

void RunProgram(const HostInterface& base, RunPlan plan, int argc, char** argv, void (*programMain)()) {
  PowerOnPlanned(base, std::move(plan), argc, argv);
  programMain();
  Halt(0);
}

bool RunPoweredOn() { return PoweredOn; }
