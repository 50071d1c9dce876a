// go-bat: the runs of the game that Go.Bat in the current folder makes, for the launcher
// script, which passes them on as they are and never reads the file itself. Each word ends in
// a NUL, each run in an empty word; nothing when there is no Go.Bat or no run in it.
// Exit status 0, or 74 when the answer could not be written.
#include <cstdio>

#include "hosts/common/go_bat.h"

int main() {
  const std::string text = GoBatRunsText(GoBatGameRuns(ReadGoBat()));
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 74;
}
