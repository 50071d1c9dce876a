// A program whose exit step never ends, as one held for good by an output that takes nothing
// more would be: only the watchdog's last resort ends it.
#include <unistd.h>

#include "runtime/program.h"
#include "runtime/system.h"

const char* const ProgramName = "machine_stuck";

namespace {
void NeverEnds() {
  for (;;) pause();
}
}  // namespace

void ProgramMain() { ExitProc = NeverEnds; }
