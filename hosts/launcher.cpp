// The program's real entry: reads the PC's setup, picks a host, powers the PC on and runs the
// program on it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/common/host_settings.h"
#include "hosts/common/pace.h"
#include "hosts/common/record.h"
#include "hosts/common/script.h"
#include "hosts/common/wav.h"
#include "hosts/hosts.h"
#include "machine/seam.h"
#include "machine/settings.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {
HostInterface BaseHost;
bool Scripted = false;
bool Paced = false;
// Why the window was not chosen, when the choice was left to the launcher: said in one line
// at the end of the run, after what the program itself wrote.
std::string NoWindowReason;

VirtualTime ScriptedWaitForInput(VirtualTime now) {
  VirtualTime next = ContinueScript(now);
  if (next != UINT64_MAX) return next;
  return BaseHost.WaitForInput ? BaseHost.WaitForInput(now) : NeverTime;
}

// The host's poll, then the wall clock's pace for a host that runs in real time.
void PolledHost(VirtualTime now) {
  if (BaseHost.Poll) BaseHost.Poll(now);
  if (Paced) KeepPace(now);
}

// Sound goes to the host that plays it and to the WAV file of PC_AUDIO.
void HeardSamples(const int16_t* samples, size_t count) {
  if (BaseHost.audioRate > 0 && BaseHost.AudioSamples) BaseHost.AudioSamples(samples, count);
  WriteWavSamples(samples, count);
}

void StopHost(int exitCode) {
  CloseWav();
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
  const std::string& wanted = HostSettings.host;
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
  std::ifstream file(HostSettings.script, std::ios::binary);
  // A folder opens as a stream too, and reads as nothing.
  if (!file || std::filesystem::is_directory(HostSettings.script))
    SetupError("PC_SCRIPT: cannot read " + HostSettings.script);
  std::stringstream source;
  source << file.rdbuf();
  std::string error;
  if (!ParseScript(source.str(), commands, error)) SetupError("PC_SCRIPT: " + HostSettings.script + ": " + error);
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
  if (!std::filesystem::is_directory(HostSettings.capture))
    SetupError("PC_CAPTURE: no folder " + HostSettings.capture);
  if (!HostSettings.record.empty() && !std::ofstream(HostSettings.record, std::ios::app))
    SetupError("PC_RECORD: cannot write " + HostSettings.record);
}

// PC_AUDIO: the mixer renders at the host's rate, or at the WAV file's own when the host takes
// no sound.
void StartWav(HostInterface& host) {
  if (HostSettings.audio.empty()) return;
  const uint32_t rate = host.audioRate > 0 ? host.audioRate : WavRate;
  if (!OpenWav(HostSettings.audio, rate)) SetupError("PC_AUDIO: cannot write " + HostSettings.audio);
  host.audioRate = rate;
  host.AudioSamples = HeardSamples;
}
}  // namespace

int main(int argc, char** argv) {
  ReadHostSettings();
  ReadMachineSettings();
  CheckOutputPlaces();
  std::vector<ScriptCommand> commands;
  Scripted = !HostSettings.script.empty();
  if (Scripted) ReadScript(commands);
  FixClock();
  HostInterface host;
  if (!OpenChosenHost(host)) SetupError("PC_HOST: no host can run here");
  const bool headless = std::string(host.name) == "headless";
  BaseHost = host;
  Paced = host.realtime || HostSettings.realtime;
  host.WaitForInput = ScriptedWaitForInput;
  host.Poll = PolledHost;
  host.Stop = StopHost;
  StartWav(host);
  PowerOn(host);
  if (Paced) StartPacing(MachineTime());
  if (!HostSettings.record.empty()) StartRecording(HostSettings.record, Settings.clockHundredths);
  if (Scripted) StartScript(commands, HostSettings.capture);
  if (headless) ScheduleHostEvent(static_cast<VirtualTime>(HostSettings.timeout * 1e9), TimeoutDue);
  SetCommandLine(argc, argv);
  ProgramMain();
  Halt(0);
}
