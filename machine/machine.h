// Power-on and power-off of the virtual PC.
#pragma once
#include <string>

#include "machine/host.h"

// Resets memory, the clock and every device from Settings, installs the BIOS and the host.
// The time of day at power-on is Settings' clock, else the host's local time.
void PowerOn(const HostInterface& host);
// Ends the program: the host stops, the process exits with the code. Does not return.
[[noreturn]] void PowerOff(int exitCode);
// For harnesses that run program code many times in one process (the fuzz targets): when set,
// PowerOff calls it after the machine has stopped, instead of ending the process. It must not
// return (a harness longjmps back to its loop). Unset in the programs.
extern void (*PowerOffHook)(int exitCode);
// An output of the run (a capture, the recording, the WAV file) could not be written: writes
// "SETTING: cannot write PATH: reason" to standard error and ends the program through its
// exit chain; the process then ends with OutputLostStatus whatever the program's own code.
constexpr int OutputLostStatus = 74;
void ReportOutputLost(const char* setting, const std::string& path, int error);
// Stops the machine on a fault of the program (a call into unknown code and the like).
[[noreturn]] void MachineFault(const char* message);

// The program waits for keyboard input with nothing in the buffer: asks the host when input
// may come and lets time pass to it; ends with status 124 when none will.
void WaitForKeyboardInput();

// A host asks the program to stop (Ctrl+C, SIGTERM, the window closed). At the next call the
// machine runs the Ctrl-Break vector (23h), which the runtime points at an orderly Halt with
// this exit code.
void RequestBreak(int exitCode);
int PendingBreakCode();
