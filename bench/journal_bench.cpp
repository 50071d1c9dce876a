// The journal's cost: what keeping it costs a game in CPU (the same 30 minutes of play with the
// journal off and on, side by side, headless and unpaced), and how long a start takes to
// resume a 30-minute game from its journal (replayed unpaced, unseen and silent), next to a
// start that resumes nothing.
//
// The 30 minutes: from power-on, the player starts game after game from the title and stands
// still (every game ends at no level done, so none enters the table and the journal runs on).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct ChildRun {
  int exitCode = -1;
  double wallSeconds = 0, cpuSeconds = 0;
  long peakKilobytes = 0;
};

ChildRun RunGame(const std::string& folder, const std::vector<std::string>& environment) {
  ChildRun run;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execl(ZANBREL_BINARY_DIR "/Zanbrel", "Zanbrel", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
  run.peakKilobytes = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string MadeFolder(const char* stem) {
  std::string folder = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(folder.data())) std::abort();
  return folder;
}

std::string FreshGameFolder() {
  const std::string folder = MadeFolder("zanbrel-bench");
  for (const auto& entry : fs::directory_iterator(ZANBREL_GAME_DIR))
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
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
  const std::string game = FreshGameFolder(), state = MadeFolder("zanbrel-bench-state");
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
