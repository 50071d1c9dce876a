// The journal's cost: what keeping it costs a game in CPU (the same 30 minutes of play with the
// journal off and on, side by side, headless and unpaced), and how long a start takes to
// resume a 30-minute game from its journal (replayed unpaced, unseen and silent), next to a
// start that resumes nothing.
//
// The 30 minutes: from power-on, the player starts game after game from the title and stands
// still (every game ends at no level done, so none enters the table and the journal runs on).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace fs = std::filesystem;

namespace {
ChildRun RunGame(const std::string& folder, const std::vector<std::string>& environment) {
  return RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder, environment, {}, true);
}

// A folder made for the bench; the bench ends at once if there is none.
std::string BenchFolder(const std::string& folder) {
  if (folder.empty()) std::abort();
  return folder;
}

std::string Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", values[values.size() / 2]);
  return text;
}

constexpr int PlayedSeconds = 30 * 60;
constexpr int Rounds = 5;
}  // namespace

int main() {
  const std::string game = BenchFolder(FreshGameFolder()), state = BenchFolder(MadeFolder("zanbrel-bench-state"));
  const std::string script = state + "/thirty-minutes.script";
  {
    std::ofstream text(script);
    text << "clock 10:00:00.00\n";
    for (int second = 0; second < PlayedSeconds; second += 2) text << "wait 2s\npress Enter\n";
  }
  const std::vector<std::string> common = {"PC_HOST=headless", "XDG_STATE_HOME=" + state,
                                           "PC_TIMEOUT=" + std::to_string(PlayedSeconds)};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };

  // Playing, side by side: the journal off, then on (each "on" run leaves its journal: the
  // next one of them starts anew).
  std::vector<double> offCpu, onCpu, offWall, onWall;
  for (int round = 0; round < Rounds; ++round) {
    const ChildRun off = RunGame(game, with({"PC_JOURNAL=off", "PC_SCRIPT=" + script}));
    const ChildRun on = RunGame(game, with({"PC_JOURNAL=new", "PC_SCRIPT=" + script}));
    if (off.exitCode != 124 || on.exitCode != 124) {
      std::printf("journal bench: a run of the 30 minutes ended with %d and %d, not at PC_TIMEOUT\n", off.exitCode,
                  on.exitCode);
      return 1;
    }
    offCpu.push_back(off.cpuSeconds);
    onCpu.push_back(on.cpuSeconds);
    offWall.push_back(off.wallSeconds);
    onWall.push_back(on.wallSeconds);
  }
  std::printf("30 minutes of play, headless and unpaced (median of %d):\n", Rounds);
  std::printf("  journal off: %s s CPU, %s s wall\n", Median(offCpu).c_str(), Median(offWall).c_str());
  std::printf("  journal on:  %s s CPU, %s s wall\n", Median(onCpu).c_str(), Median(onWall).c_str());

  // The latest of the journals left is resumed at each start (a resume without input ends on
  // its pause, and leaves the journal for the next).
  uintmax_t journalBytes = 0;
  for (const auto& entry : fs::directory_iterator(state + "/zanbrel"))
    journalBytes = std::max(journalBytes, entry.file_size());
  std::vector<double> resume, plain;
  long resumePeak = 0;
  for (int round = 0; round < Rounds; ++round) {
    const ChildRun resumed = RunGame(game, with({"PC_JOURNAL=on"}));
    const ChildRun started = RunGame(game, with({"PC_JOURNAL=off", "PC_TIMEOUT=0.001"}));
    resume.push_back(resumed.wallSeconds);
    plain.push_back(started.wallSeconds);
    resumePeak = std::max(resumePeak, resumed.peakKilobytes);
  }
  std::printf("a start that resumes the 30-minute game (journal of %ju bytes): %s s wall, peak %ld KiB\n",
              journalBytes, Median(resume).c_str(), resumePeak);
  std::printf("a start that resumes nothing:                         %s s wall\n", Median(plain).c_str());

  fs::remove_all(game);
  fs::remove_all(state);
  return 0;
}
