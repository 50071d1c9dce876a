// The program's real entry: reads the PC's setup, picks a host, powers the PC on and runs the
// program on it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/common/record.h"
#include "hosts/common/script.h"
#include "hosts/hosts.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/settings.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {
HostInterface BaseHost;
bool Scripted = false;
// Why the window was not chosen, when the choice was left to the launcher: said in one line
// at the end of the run, after what the program itself wrote.
std::string NoWindowReason;

VirtualTime ScriptedWaitForInput(VirtualTime now) {
  VirtualTime next = ContinueScript(now);
  if (next != UINT64_MAX) return next;
  return BaseHost.WaitForInput ? BaseHost.WaitForInput(now) : UINT64_MAX;
}

void StopHost(int exitCode) {
  FinishRecording();
  if (BaseHost.Stop) BaseHost.Stop(exitCode);
  if (!NoWindowReason.empty()) {
    const std::string where = std::string(BaseHost.name) == "terminal" ? "in the terminal" : "headless";
    std::fprintf(stderr, "%s ran %s: %s.\n", ProgramName, where.c_str(), NoWindowReason.c_str());
  }
}

void TimeoutDue(VirtualTime) { RequestBreak(124); }

[[noreturn]] void SetupError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(125);
}

bool DisplayNamed() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

bool OpenChosenHost(HostInterface& host) {
  const std::string& wanted = Settings.host;
#ifdef HAVE_SDL_HOST
  if (wanted == "sdl") return OpenSdlHost(host, ProgramName);
  if (wanted.empty() && DisplayNamed() && OpenSdlHost(host, ProgramName)) return true;
  if (wanted.empty()) {
    NoWindowReason = DisplayNamed() ? "the display could not be opened"
                                    : "no display (set DISPLAY or WAYLAND_DISPLAY to play in a window)";
  }
#else
  if (wanted == "sdl") SetupError("PC_HOST: this build has no sdl host");
  if (wanted.empty()) NoWindowReason = "this build has no window host";
#endif
#ifdef HAVE_TERMINAL_HOST
  if (wanted == "terminal" || (wanted.empty() && isatty(0) && isatty(1))) {
    if (OpenTerminalHost(host)) {
      Settings.video = VideoAdapter::TextOnly;
      return true;
    }
    if (wanted == "terminal") SetupError("PC_HOST: the terminal host needs a terminal");
  }
#else
  if (wanted == "terminal") SetupError("PC_HOST: this build has no terminal host");
#endif
  return OpenHeadlessHost(host);
}

void ReadScript(std::vector<ScriptCommand>& commands) {
  std::ifstream file(Settings.script, std::ios::binary);
  // A folder opens as a stream too, and reads as nothing.
  if (!file || std::filesystem::is_directory(Settings.script))
    SetupError("PC_SCRIPT: cannot read " + Settings.script);
  std::stringstream source;
  source << file.rdbuf();
  std::string error;
  if (!ParseScript(source.str(), commands, error)) SetupError("PC_SCRIPT: " + Settings.script + ": " + error);
  if (!commands.empty() && commands.front().verb == ScriptVerb::Clock) {
    Settings.clockSet = true;
    Settings.clockHundredths = static_cast<uint32_t>(commands.front().length);
  }
}

void FixClock() {
  if (Settings.clockSet) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Settings.clockSet = true;
  Settings.clockHundredths = static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}

// The places the run writes to must be there before it starts: captures and a recording that
// could not be written would be lost without a word.
void CheckOutputPlaces() {
  if (!std::filesystem::is_directory(Settings.capture))
    SetupError("PC_CAPTURE: no folder " + Settings.capture);
  if (!Settings.record.empty() && !std::ofstream(Settings.record, std::ios::app))
    SetupError("PC_RECORD: cannot write " + Settings.record);
}
}  // namespace

int main(int argc, char** argv) {
  ReadSettings();
  CheckOutputPlaces();
  std::vector<ScriptCommand> commands;
  Scripted = !Settings.script.empty();
  if (Scripted) ReadScript(commands);
  FixClock();
  HostInterface host;
  if (!OpenChosenHost(host)) SetupError("PC_HOST: no host can run here");
  const bool headless = std::string(host.name) == "headless";
  BaseHost = host;
  host.WaitForInput = ScriptedWaitForInput;
  host.Stop = StopHost;
  PowerOn(host);
  if (!Settings.record.empty()) StartRecording(Settings.record, Settings.clockHundredths);
  if (Scripted) StartScript(commands, Settings.capture);
  if (headless) ScheduleEvent(static_cast<VirtualTime>(Settings.timeout * 1e9), TimeoutDue);
  SetCommandLine(argc, argv);
  ProgramMain();
  Halt(0);
}
