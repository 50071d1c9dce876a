// The pace of both programs across the PCs the machine models, and what the machine costs its
// host. Prints one table:
//   - for PC_CPU 0.5, 1, 2 and 4: the factor speedset measures, and the marker's steps a second
//     on an open board with that factor, and how many times real time that continuous play runs
//     headless (no waiting for keys in the span);
//   - the share of one core the game uses while its play loop runs in real time;
//   - the time from the game's start to its title screen (the median of nine);
//   - how many virtual seconds the headless host runs per wall second over a long script;
//   - the peak memory of each program.
// Each figure with the machine's skip of busy waits on and off (PC_SKIPWAITS): the factors and
// steps must be the same, the costs are what the skip saves.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "common/real48.h"
#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "game/sound/sound.h"
#include "hosts/common/run_pipeline.h"
#include "hosts/hosts.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "runtime/system.h"

namespace fs = std::filesystem;

namespace {
std::string SkipSetting(bool skip) { return skip ? "PC_SKIPWAITS=1" : "PC_SKIPWAITS=0"; }

// A fresh copy of the game's files; the bench ends at once if there is none.
std::string GameFolder() {
  const std::string folder = FreshGameFolder();
  if (folder.empty()) std::abort();
  return folder;
}

std::string WriteScript(const std::string& folder, const std::string& text) {
  std::string path = folder + "/bench-script.txt";
  std::ofstream(path) << text;
  return path;
}

// The factor speedset writes into Go.Bat on a PC of the given speed.
std::string MeasureFactor(const std::string& folder, double cpu, bool skip, ChildRun& run) {
  std::string script = WriteScript(folder, "idle\npress Enter\n");
  run = RunChild(ZANBREL_BINARY_DIR "/speedset", folder,
                 {"PC_HOST=headless", "PC_SCRIPT=" + script, "PC_CPU=" + std::to_string(cpu), SkipSetting(skip)});
  std::ifstream batch(folder + "/Go.Bat");
  std::string line;
  std::getline(batch, line);
  std::getline(batch, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(line.find(' ') + 1);
}

}  // namespace

// The marker's steps a second on an open board: the game's start-up, then one life on an open
// board with a shield that never runs out, for a minute of virtual time. It runs in a child
// process, since the game's units own the whole machine. Also how many times real time the minute
// ran.
struct OpenBoardRun {
  double stepsPerSecond = -1, timesRealTime = -1;
};
static OpenBoardRun RunOpenBoard(const std::string& folder, double cpu, bool skip, const std::string& factor) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    RunPlan plan;
    plan.programName = "Zanbrel";
    plan.machine.cpu = cpu;
    plan.machine.skipBusyWaits = skip;
    plan.machine.clockSet = true;
    plan.machine.clockHundredths = 10 * 360000;
    HostInterface host;
    OpenHeadlessHost(host);
    static std::string name = "Zanbrel", parameter;
    parameter = factor;
    char* argv[] = {name.data(), parameter.data(), nullptr};
    PowerOnPlanned(host, std::move(plan), 2, argv);
    freopen("/dev/null", "w", stdout);
    InitGraphics();
    InstallKeyboard();
    InitSound();
    ReadDelayOption();
    LoadGameGraphics();
    FillBoardOpen();
    CellsToClear = 1;  // never reaches 0: the life goes on
    TargetVirtual();
    ClearTarget();
    DrawBoard();
    InitSentries();
    Player = PlayerRecord{17, 8, 0, 0, 5, 2, 5};
    for (int sentry = 1; sentry <= 4; ++sentry) DrawSentry(sentry);
    ClearSpriteBackgrounds();
    ShowVirtualScreen(true);
    StepPlayer();
    StartPlayLoop();
    const VirtualTime start = MachineTime(), length = 60 * Seconds;
    const auto wallStart = std::chrono::steady_clock::now();
    uint16_t col = Player.Col, row = Player.Row;
    long steps = 0;
    while (MachineTime() - start < length) {
      ShieldCountdown = 1000000;
      PlayPass();
      if (Player.Col != col || Player.Row != row) {
        ++steps;
        col = Player.Col;
        row = Player.Row;
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double virtualSeconds = static_cast<double>(MachineTime() - start) / 1e9;
    const OpenBoardRun result{steps / virtualSeconds, virtualSeconds / wall};
    if (write(channel[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  OpenBoardRun result;
  if (read(channel[0], &result, sizeof result) != sizeof result) result = OpenBoardRun{};
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return result;
}

// A figure with the skip on, with it off, and the first over the second.
static void PrintPair(const char* label, double on, double off, const char* unit) {
  std::printf("%-36s %10.1f %10.1f %8.3f  %s\n", label, on, off, off != 0 ? on / off : 0, unit);
}

int main() {
  std::printf("%-12s %8s %8s %9s %9s %9s %9s\n", "PC", "factor", "(off)", "steps/s", "(off)", "play x", "(off)");
  long speedsetPeak = 0;
  for (double cpu : {0.5, 1.0, 2.0, 4.0}) {
    std::string factor[2];
    OpenBoardRun board[2];
    for (bool skip : {true, false}) {
      std::string folder = GameFolder();
      ChildRun run;
      factor[skip] = MeasureFactor(folder, cpu, skip, run);
      speedsetPeak = std::max(speedsetPeak, run.peakKilobytes);
      board[skip] = RunOpenBoard(folder, cpu, skip, factor[skip]);
      fs::remove_all(folder);
    }
    char label[40];
    std::snprintf(label, sizeof label, "PC_CPU=%.1f", cpu);
    std::printf("%-12s %8s %8s %9.2f %9.2f %9.0f %9.0f\n", label, factor[1].c_str(), factor[0].c_str(),
                board[1].stepsPerSecond, board[0].stepsPerSecond, board[1].timesRealTime, board[0].timesRealTime);
  }

  if (std::getenv("PACE_ONLY")) return 0;  // the pace table alone, for tuning the cost table

  std::printf("\n%-36s %10s %10s %8s\n", "skip of busy waits", "on", "off", "on/off");
  long gamePeak = 0;
  double share[2], title[2], flat[2];
  for (bool skip : {true, false}) {
    // A game in real time: the title, then 20 s of play on level 1, then Escape.
    std::string folder = GameFolder();
    const std::string play = "idle\npress Enter\nwait 20s\npress Escape\nidle\npress Escape\nidle\npress Escape\n";
    std::string script = WriteScript(folder, play);
    ChildRun realtime = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder,
                                 {"PC_HOST=headless", "PC_SCRIPT=" + script, "PC_REALTIME=1", SkipSetting(skip)});
    share[skip] = 100 * realtime.cpuSeconds / realtime.wallSeconds;
    // From the start to the title screen waiting for a key (Escape there ends the game): the
    // median of several runs, since one start is short next to the machine's noise.
    script = WriteScript(folder, "idle\npress Escape\n");
    std::vector<double> starts;
    for (int run = 0; run < 9; ++run)
      starts.push_back(RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder,
                                {"PC_HOST=headless", "PC_SCRIPT=" + script, SkipSetting(skip)}).wallSeconds);
    std::sort(starts.begin(), starts.end());
    title[skip] = 1000 * starts[starts.size() / 2];
    // Flat out: ten minutes of virtual time, most of them on the high-score table.
    fs::remove_all(folder);
    folder = GameFolder();
    script = WriteScript(folder, "idle\npress Enter\nwait 600s\npress Escape\nidle\npress Escape\nidle\npress Escape\n");
    ChildRun flatRun = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder, {"PC_HOST=headless", "PC_SCRIPT=" + script, SkipSetting(skip)});
    flat[skip] = 600.0 / flatRun.wallSeconds;
    gamePeak = std::max({gamePeak, flatRun.peakKilobytes, realtime.peakKilobytes});
    fs::remove_all(folder);
  }
  PrintPair("core used, play loop in real time", share[1], share[0], "%");
  PrintPair("start to title", title[1], title[0], "ms");
  PrintPair("headless, 600 s script, virtual/wall", flat[1], flat[0], "x");
  std::printf("%-36s %10ld KiB\n", "peak memory, Zanbrel", gamePeak);
  std::printf("%-36s %10ld KiB\n", "peak memory, speedset", speedsetPeak);
  return 0;
}
