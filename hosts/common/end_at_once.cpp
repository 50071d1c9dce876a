/*
 * Keeps a few lines formatted in advance, one for an output under way, so that a signal handler
 * can name the lost outputs with no more than write and strlen. A caller hands the place it got
 * from NoteOutputUnderWay back to NoteOutputDone, which frees it for the next output.
 */
#include "hosts/common/end_at_once.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "os/values.h"
#include "os/work_file.h"

namespace {
// Lines made beforehand, each taken while its output is under way.
struct OutputLine {
  volatile sig_atomic_t taken = 0;
  char text[256] = {};
};
OutputLine OutputLines[4];
}  // namespace

int NoteOutputUnderWay(const char* setting, const std::string& path) {
  for (int place = 0; place < static_cast<int>(std::size(OutputLines)); ++place) {
    OutputLine& line = OutputLines[place];
    if (line.taken) continue;
    std::snprintf(line.text, sizeof line.text, "%s: cannot write %s: the run had to end at once\n", setting,
                  ShownValue(path).c_str());
    // The text must be complete before the flag says so, as a signal may arrive between the two;
    // the fence keeps the compiler from reordering them.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    line.taken = 1;
    return place;
  }
  return -1;
}

void NoteOutputDone(int place) {
  if (place >= 0) OutputLines[place].taken = 0;
}

bool AbandonOutputsAtOnce() {
  bool named = false;
  for (const OutputLine& line : OutputLines) {
    if (!line.taken) continue;
    const ssize_t written = write(2, line.text, std::strlen(line.text));
    (void)written;
    named = true;
  }
  RemoveWorkFilesAtOnce();
  return named;
}
