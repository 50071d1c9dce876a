// The three hosts. Each fills the interface the machine calls; false when it cannot run here.
#pragma once
#include "machine/seam.h"

bool OpenHeadlessHost(HostInterface& host);
bool OpenTerminalHost(HostInterface& host);
// The window opens when the program first shows something, titled after the program.
bool OpenSdlHost(HostInterface& host, const char* title);
