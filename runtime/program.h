// The contract between the launcher and a program: the program's body, and its name.
// Each program defines both; the launcher powers the machine on, runs ProgramMain and then
// Halt(0).
#pragma once

void ProgramMain();
extern const char* const ProgramName;  // shown by hosts (the window title)
