// The pace of both programs across the PCs the machine models, and what the machine costs its
// host. Prints one table:
//   - for PC_CPU 0.5, 1, 2 and 4: the factor speedset measures, and the marker's steps a second
//     on an open board with that factor;
//   - the share of one core the game uses while its play loop runs in real time;
//   - how many virtual seconds the headless host runs per wall second;
//   - the peak memory of each program.
#include <sys/resource.h>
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
#include <vector>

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
#include "hosts/hosts.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "runtime/system.h"

namespace fs = std::filesystem;

namespace {
struct ChildRun {
  int exitCode = -1;
  double wallSeconds = 0, cpuSeconds = 0;
  long peakKilobytes = 0;
};

// Runs a program in `folder` with the environment given, measuring its time and memory.
ChildRun RunChild(const std::string& program, const std::string& folder,
                  const std::vector<std::string>& environment, const std::vector<std::string>& arguments = {}) {
  ChildRun run;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execv(program.c_str(), argv.data());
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

std::string FreshGameFolder() {
  std::string folder = (fs::temp_directory_path() / "zanbrel-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) std::abort();
  for (const auto& entry : fs::directory_iterator(ZANBREL_GAME_DIR))
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
  return folder;
}

std::string WriteScript(const std::string& folder, const std::string& text) {
  std::string path = folder + "/bench-script.txt";
  std::ofstream(path) << text;
  return path;
}

// The factor speedset writes into Go.Bat on a PC of the given speed.
std::string MeasureFactor(const std::string& folder, double cpu, ChildRun& run) {
  std::string script = WriteScript(folder, "idle\npress Enter\n");
  run = RunChild(ZANBREL_BINARY_DIR "/speedset", folder,
                 {"PC_HOST=headless", "PC_SCRIPT=" + script, "PC_CPU=" + std::to_string(cpu)});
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
// process, since the game's units own the whole machine.
static double StepsPerSecond(const std::string& folder, double cpu, const std::string& factor) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    Settings = MachineSettings{};
    Settings.cpu = cpu;
    Settings.clockSet = true;
    Settings.clockHundredths = 10 * 360000;
    HostInterface host;
    OpenHeadlessHost(host);
    PowerOn(host);
    static std::string name = "Zanbrel", parameter;
    parameter = factor;
    char* argv[] = {name.data(), parameter.data(), nullptr};
    SetCommandLine(2, argv);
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
    double rate = steps / (static_cast<double>(MachineTime() - start) / 1e9);
    if (write(channel[1], &rate, sizeof rate) != sizeof rate) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  double rate = 0;
  if (read(channel[0], &rate, sizeof rate) != sizeof rate) rate = -1;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return rate;
}

int main() {
  std::printf("%-34s %10s %12s\n", "PC", "factor", "steps/s");
  long speedsetPeak = 0;
  for (double cpu : {0.5, 1.0, 2.0, 4.0}) {
    std::string folder = FreshGameFolder();
    ChildRun run;
    std::string factor = MeasureFactor(folder, cpu, run);
    speedsetPeak = std::max(speedsetPeak, run.peakKilobytes);
    double steps = StepsPerSecond(folder, cpu, factor);
    char label[40];
    std::snprintf(label, sizeof label, "PC_CPU=%.1f", cpu);
    std::printf("%-34s %10s %12.2f\n", label, factor.c_str(), steps);
    fs::remove_all(folder);
  }

  if (std::getenv("PACE_ONLY")) return 0;  // the pace table alone, for tuning the cost table

  // A game in real time: the title, then 20 s of play on level 1, then Escape.
  std::string folder = FreshGameFolder();
  const std::string play = "idle\npress Enter\nwait 20s\npress Escape\nidle\npress Escape\nidle\npress Escape\n";
  std::string script = WriteScript(folder, play);
  ChildRun realtime = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder,
                               {"PC_HOST=headless", "PC_SCRIPT=" + script, "PC_REALTIME=1"});
  std::printf("%-34s %22.1f %%\n", "core used, play loop in real time", 100 * realtime.cpuSeconds / realtime.wallSeconds);

  // Flat out: ten minutes of virtual play.
  fs::remove_all(folder);
  folder = FreshGameFolder();
  script = WriteScript(folder, "idle\npress Enter\nwait 600s\npress Escape\nidle\npress Escape\nidle\npress Escape\n");
  ChildRun flat = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder, {"PC_HOST=headless", "PC_SCRIPT=" + script});
  std::printf("%-34s %20.0f x\n", "headless, virtual s per wall s", 600.0 / flat.wallSeconds);
  std::printf("%-34s %19ld KiB\n", "peak memory, Zanbrel", std::max(flat.peakKilobytes, realtime.peakKilobytes));
  std::printf("%-34s %19ld KiB\n", "peak memory, speedset", speedsetPeak);
  fs::remove_all(folder);
  return 0;
}
