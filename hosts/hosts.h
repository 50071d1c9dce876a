// The three hosts. Each fills the interface the machine calls; false when it cannot run here.
#pragma once
#include "machine/seam.h"

bool OpenHeadlessHost(HostInterface& host);
// Ends a headless run that has not ended after `seconds` of real time (PC_TIMEOUT): the
// program is asked to stop through its exit chain, and a few seconds later the process ends,
// with exit status 124 and one line either way.
void StartHeadlessWatchdog(double seconds);
bool OpenTerminalHost(HostInterface& host);
// The window opens when the program first shows something, titled after the program.
bool OpenSdlHost(HostInterface& host, const char* title);
