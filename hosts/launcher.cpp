// The program's real entry: makes the plan of the run from the environment and the settings
// file, picks a host, and runs the program through the run pipeline (hosts/common/run_pipeline.h).
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/file_limit.h"
#include "hosts/common/game_speed.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/journal_run.h"
#include "hosts/common/run_plan.h"
#include "hosts/common/script.h"
#include "hosts/common/settings_file.h"
#include "hosts/hosts.h"
#include "machine/seam.h"
#include "machine/settings.h"
#include "os/values.h"
#include "runtime/program.h"

namespace {
// Files opened later must never take the numbers of standard input, output and error: a
// closed standard output would make the WAV file descriptor 1, and the program's lines would
// land in it. Each closed one is opened on /dev/null.
void KeepStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor)
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != descriptor)
      std::_Exit(125);
}

bool DisplayNamed() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

#ifdef HAVE_SDL_HOST
// The window host is a module that lies beside the program (never one found through the
// environment or the working folder), loaded when a window is wanted. Why it could not be
// opened goes into `why`.
enum class WindowHost { Opened, NotLoaded, NoDisplay };
WindowHost OpenWindowHost(HostInterface& host, std::string& why) {
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    why = "the window host could not be loaded: cannot find the program's folder";
    return WindowHost::NotLoaded;
  }
  std::string path(program, static_cast<size_t>(length));
  path = path.substr(0, path.rfind('/') + 1) + WINDOW_MODULE;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = dlerror();
    why = std::string("the window host could not be loaded: ") + (error ? error : path.c_str());
    return WindowHost::NotLoaded;
  }
  using OpenHost = bool (*)(HostInterface&, const char*);
  auto open = reinterpret_cast<OpenHost>(dlsym(module, "OpenWindowModuleHost"));
  if (open == nullptr) {
    why = "the window host could not be loaded: " + ShownValue(path) + " is not one";
    return WindowHost::NotLoaded;
  }
  if (open(host, ProgramName)) return WindowHost::Opened;
  why = DisplayNamed() ? "the display could not be opened"
                       : "no display (set DISPLAY or WAYLAND_DISPLAY to open a window)";
  return WindowHost::NoDisplay;
}
#endif

// The terminal's text-only adapter goes into the PC's settings.
bool OpenChosenHost(HostInterface& host, MachineSettings& machine, std::string& noWindowReason) {
  const std::string& wanted = HostSettings.host;
  // A stop during the set-up ends the run before any host is open (nothing is made yet but
  // what the set-up took away again); the window and the terminal hosts then install their
  // own handlers, and the headless host its, again.
  DefaultStopSignals();
  if (NotedStopSignal() != 0) std::exit(128 + NotedStopSignal());
#ifdef HAVE_SDL_HOST
  std::string why = "no display (set DISPLAY or WAYLAND_DISPLAY to open a window)";
  if (wanted == "sdl") {
    const WindowHost window = OpenWindowHost(host, why);
    if (window == WindowHost::NotLoaded) SetupError("PC_HOST: " + why);
    return window == WindowHost::Opened;
  }
  if (wanted.empty() && DisplayNamed() && OpenWindowHost(host, why) == WindowHost::Opened) return true;
  if (wanted.empty()) noWindowReason = why;
#else
  if (wanted == "sdl") SetupError("PC_HOST: this build has no sdl host");
  if (wanted.empty()) noWindowReason = "this build has no window host";
#endif
#ifdef HAVE_TERMINAL_HOST
  if (wanted == "terminal" || (wanted.empty() && isatty(0) && isatty(1))) {
    if (OpenTerminalHost(host)) {
      machine.video = VideoAdapter::TextOnly;
      return true;
    }
    if (wanted == "terminal") SetupError("PC_HOST: the terminal host needs a terminal");
  }
#else
  if (wanted == "terminal") SetupError("PC_HOST: this build has no terminal host");
#endif
  return OpenHeadlessHost(host);
}

// The game's speed (PC_SPEED, [game] speed) slower than the measured pace: the factor of its
// command line (Go.Bat's, which the installed launcher passes on, else the game's own 1.0)
// times the step's ratio, said in one line as the game starts. A first argument that is no
// factor stays as it is: the game refuses it itself.
std::vector<char*> GameArguments(int argc, char** argv) {
  static SlowedStart slowed;
  std::vector<char*> arguments(argv, argv + argc);
  const GameSpeed* speed = GameSpeedNamed(std::to_string(HostSettings.gameSpeed).c_str());
  if (std::string(ProgramName) != "Zanbrel" || speed == nullptr) return arguments;
  if (!SlowedGameStart(argc >= 2 ? argv[1] : "", *speed, slowed)) return arguments;
  if (argc >= 2) arguments[1] = slowed.factor.data();
  else arguments.push_back(slowed.factor.data());
  std::fprintf(stderr, "%s\n", slowed.line.c_str());
  return arguments;
}

// --settings, the one option of the process itself (no DOS program takes it): the settings
// file's path and every setting of it in force, checked as a run would check them.
[[noreturn]] void ShowSettings() {
  ReadSettingsFile();
  ReadHostSettings();
  const std::string described = DescribeSettings();
  const bool written = std::fwrite(described.data(), 1, described.size(), stdout) == described.size();
  std::exit(std::fflush(stdout) == 0 && written ? 0 : 74);
}

void Run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--settings") == 0) ShowSettings();
  RunPlan plan = PlanFromEnvironment(ProgramName);
  ReadJournalChoice(argc, argv, ProgramName, std::strcmp(ProgramName, "Zanbrel") == 0);
  plan.journal = KeepsJournal();
  HostInterface host;
  if (!OpenChosenHost(host, plan.machine, plan.noWindowReason)) SetupError("PC_HOST: no host can run here");
  if (std::string refusal; !TakeFileDescriptors(refusal)) SetupError(std::string(ProgramName) + ": " + refusal);
  const bool headless = std::string(host.name) == "headless";
  if (headless) {
    ScriptStopArrived = HeadlessStopArrived;
    plan.timeout = HostSettings.timeout;
    StartHeadlessWatchdog(HostSettings.timeout);
  }
  plan.tellGoBat = !headless && std::string(ProgramName) == "speedset";
  std::vector<char*> arguments = GameArguments(argc, argv);
  RunProgram(host, std::move(plan), static_cast<int>(arguments.size()), arguments.data(), ProgramMain);
}

// Nothing may escape main: a failure of the library (memory ran out) ends the run with one
// line, with the host stopped once the PC is on.
[[noreturn]] void EndOnFailure(const char* what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, ShownValue(what).c_str());
  if (RunPoweredOn()) PowerOff(126);
  std::exit(125);
}
}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails as on a full disk, and is told as a
  // failed write, instead of killing the program without a word and leaving its work file.
  signal(SIGXFSZ, SIG_IGN);
  InstallStopSignals();
  KeepStandardDescriptors();
  try {
    Run(argc, argv);
  } catch (const std::bad_alloc&) {
    EndOnFailure("out of memory");
  } catch (const std::exception& failure) {
    EndOnFailure(failure.what());
  } catch (...) {
    EndOnFailure("unexpected failure");
  }
}
