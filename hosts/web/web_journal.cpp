// The page keeps no journal of its games yet: its front never asks for one (the plan's journal
// stays false), and the run pipeline finds every journal call answered as for a run without one.
#include <cstdlib>

#include "hosts/common/journal_run.h"

void ReadJournalChoice(int&, char**, const char*, bool) {}
bool KeepsJournal() { return false; }
bool PrepareResume(MachineSettings&, int, char**, std::string&) { return false; }
void StartJournalKeeping(const MachineSettings&, int, char**, void (*)(const Frame&)) {}
bool JournalReplaying() { return false; }
VirtualTime JournalResumedAt() { return 0; }
void JournalWaitedInVain() { std::abort(); }
void StopJournal(int) {}
