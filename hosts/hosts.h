// The three hosts. Each fills the interface the machine calls; false when it cannot run here.
#pragma once
#include "machine/seam.h"

bool OpenHeadlessHost(HostInterface& host);
// The headless host's stop signals (SIGINT, SIGTERM, SIGHUP, SIGPIPE) are only noted, to be
// taken at its next poll. The launcher installs them before it makes anything, so that no
// signal ends the process between the making of a file and its end; NotedStopSignal is the
// signal noted (0: none). DefaultStopSignals gives them back to the system before another
// host installs its own.
void InstallStopSignals();
void DefaultStopSignals();
int NotedStopSignal();
// A stop signal or the watchdog has come: the run is to end.
bool HeadlessStopArrived();
// Ends a headless run that has not ended after `seconds` of real time (PC_TIMEOUT): the
// program is asked to stop through its exit chain, and a few seconds later the process ends,
// with exit status 124 and one line either way.
void StartHeadlessWatchdog(double seconds);
bool OpenTerminalHost(HostInterface& host);
// The window opens when the program first shows something, titled after the program.
bool OpenSdlHost(HostInterface& host, const char* title);
