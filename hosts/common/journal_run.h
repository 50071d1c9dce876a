// The journal of the game in a native run (hosts/common/journal.h): the launcher's few calls.
//   ReadJournalChoice    at start, before the command line is passed on (takes --new)
//   PrepareResume        before power-on: the journal to resume, its clock and replay script
//   StartJournalKeeping  after power-on (and after a recording has started)
//   JournalReplaying     while the journal is replayed: nothing is shown, heard or paced,
//                        and the host gives no input
//   JournalWaitedInVain  the replay ran out of input before its last moment
//   StopJournal          at the end of the run
// PC_JOURNAL: "on" (default), "new" (keep a journal, resume none; as --new), "off" (keep none).
#pragma once
#include <string>

#include "machine/seam.h"

struct MachineSettings;

// PC_JOURNAL (HostSettings.journal) and --new (taken out of the command line the program is
// given); only a game keeps a journal (`game`), named `program` in what is said.
void ReadJournalChoice(int& argc, char** argv, const char* program, bool game);
// Whether this run keeps a journal (the game only, and not with PC_JOURNAL=off).
bool KeepsJournal();

// Finds this folder's latest unfinished game; when it can be resumed, sets the PC's clock to
// the journal's, puts the journal's replay (then the Pause key) before the run's own `script`
// (a checked script's text, "" for none; its clock line goes), and true. A journal refused is
// said in one line and set aside; the run then starts anew.
bool PrepareResume(MachineSettings& machine, int argc, char** argv, std::string& script);
// Begins keeping the journal: a new one, or the resumed one cut at its last moment.
// `handedOver` is called once the replay has reached that moment, with its picture.
void StartJournalKeeping(const MachineSettings& machine, int argc, char** argv,
                         void (*handedOver)(const Frame& picture));
bool JournalReplaying();
// The virtual time at which a resumed game was handed over (0 for a new one).
VirtualTime JournalResumedAt();
// (A refusal: the program starts anew, natively in its place; on the page this returns.)
void JournalWaitedInVain();
// The run ends: by the program's own hand with `exitCode` 0 (the player left from the title)
// the journal goes; after a stop asked for (a closed window, a signal, PC_TIMEOUT) or a
// run-time error it stays.
void StopJournal(int exitCode);
