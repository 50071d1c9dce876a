// The run pipeline: the one way a program runs on the PC, under any base host (a window, the
// terminal, headless, the page, a harness of the tests, the fuzz targets, the solver or a
// benchmark). The front makes a plan and opens its host; the pipeline wraps the host with
// what every run may have around it and powers the PC on:
//   the script (PC_SCRIPT) that gives the keys and takes the captures, the recording of every
//   key event (PC_RECORD), the film (PC_FILM, PC_FILMSNAP, or kept for the front), the WAV
//   file (PC_AUDIO), the pace of the wall clock, the time-out (PC_TIMEOUT), the game's journal
//   and the resume from it, standard output as
//   an output of the run, and at the stop: every output finished, each one lost named in one
//   line (exit status 74), what the speed utility wrote into Go.Bat, why no window opened.
// A plan without any of these, under a host that does not run in real time, powers the PC on
// with the base host itself: a harness that powers on many times a second pays nothing for the
// pipeline.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"
#include "machine/settings.h"

// What a run writes besides what the program itself writes. Empty paths: none.
struct RunOutputs {
  std::string record;               // PC_RECORD: every key event, as a script that replays it
  std::string audio;                // PC_AUDIO: all sound as a WAV file
  std::string film;                 // PC_FILM: the film as a text file (hosts/common/film.h)
  std::vector<uint64_t> filmSnaps;  // PC_FILMSNAP: frames kept as frame-NNNNNN.png, by number
  std::string capture = ".";        // PC_CAPTURE: the folder of the script's captures and the frames'
  // The film is kept for the front without a file (its frames only: SummariseFilm at the host's
  // Stop gives it); a film file keeps its sound as well.
  bool filmKept = false;
};

struct RunPlan {
  const char* programName = "";  // as the lines the pipeline writes name it
  // The PC's settings; without a time of day named (clockSet), the run starts at the host's
  // local time.
  MachineSettings machine;
  std::string script;      // a checked script's text (CheckScript), "" for none
  RunOutputs outputs;
  double timeout = 0;      // virtual seconds after which the run ends with exit status 124; 0: never
  bool paced = false;      // keep virtual time in step with the wall clock (PC_REALTIME; a realtime host is always)
  // A line the program cannot write to standard output (a full disk, a closed pipe) is an output
  // lost; and when an output of the run is written to standard output (PC_AUDIO=/dev/stdout),
  // the program's lines go to standard error instead.
  bool guardStandardOutput = false;
  bool sweepWorkFiles = false;  // work files that killed runs left in the current folder go first
  bool tellGoBat = false;       // the speed utility: one line at the end on what it wrote into Go.Bat
  std::string noWindowReason;   // why the run has no window, said at the end ("" says nothing)
  // The game's journal (hosts/common/journal_run.h): kept as the run goes, and the folder's
  // unfinished game resumed from it first (replayed unseen, unpaced and silent, then handed
  // over paused).
  bool journal = false;
};

// A run that cannot start: the line to standard error, exit status 125.
[[noreturn]] void SetupError(const std::string& message);
// "SETTING: what VALUE: the system's reason".
[[noreturn]] void SetupError(const char* setting, const char* what, const std::string& value, int error);

// Powers the PC on with the host wrapped as the plan asks (the base host itself for a plan with
// nothing around the run), and sets the program's command line. The caller then runs the program,
// or units of it; the stop goes through the exit chain (Halt) or PowerOff as always. An output
// that cannot be started is a set-up error (SetupError).
void PowerOnPlanned(const HostInterface& base, RunPlan plan, int argc, char** argv);
// A program's whole run: PowerOnPlanned, the program's main, and its end (Halt(0) when the main
// returns).
[[noreturn]] void RunProgram(const HostInterface& base, RunPlan plan, int argc, char** argv, void (*programMain)());
// Whether the PC is on (a failure of the library then ends the run through PowerOff).
bool RunPoweredOn();
