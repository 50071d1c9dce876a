// The program's real entry: reads the PC's setup, picks a host, powers the PC on and runs the
// program on it.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include "hosts/common/capture.h"
#include "hosts/common/film.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/pace.h"
#include "hosts/common/record.h"
#include "hosts/common/script.h"
#include "hosts/common/wav.h"
#include "hosts/hosts.h"
#include "machine/seam.h"
#include "machine/settings.h"
#include "machine/work_file.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {
HostInterface BaseHost;
bool Scripted = false;
bool Paced = false;
bool PoweredOn = false;

// The largest script read: far more than the recording of hours of play.
constexpr off_t LargestScript = 16 << 20;

// Why the window was not chosen, when the choice was left to the launcher: said in one line
// at the end of the run, after what the program itself wrote.
std::string NoWindowReason;

VirtualTime ScriptedWaitForInput(VirtualTime now) {
  VirtualTime next = ContinueScript(now);
  if (next != NeverTime) return next;
  return BaseHost.WaitForInput ? BaseHost.WaitForInput(now) : NeverTime;
}

// The host's poll, then the wall clock's pace for a host that runs in real time.
void PolledHost(VirtualTime now) {
  if (BaseHost.Poll) BaseHost.Poll(now);
  if (Paced) KeepPace(now);
}

uint32_t MixedRate = 0;

// Sound goes to the host that plays it, to the WAV file of PC_AUDIO and to the film.
void HeardSamples(const int16_t* samples, size_t count) {
  if (BaseHost.audioRate > 0 && BaseHost.AudioSamples) BaseHost.AudioSamples(samples, count);
  WriteWavSamples(samples, count);
  if (!HostSettings.film.empty()) FilmSound(samples, count, MixedRate);
}

// Every frame goes to the film of PC_FILM (and the frames PC_FILMSNAP names to the capture
// folder as frame-NNNNNN.png), then to the host.
void FilmedFrame(const Frame& frame) {
  FilmFrame(frame);
  for (uint64_t number : HostSettings.filmSnaps) {
    if (number != frame.number) continue;
    char name[40];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(number));
    const std::string path = HostSettings.capture + name;
    if (!SnapFrame(frame, path)) ReportOutputLost("PC_CAPTURE", path, errno);
  }
  if (BaseHost.ShowFrame) BaseHost.ShowFrame(frame);
}

void FinishFilm() {
  if (HostSettings.film.empty()) return;
  const std::string text = FilmText();
  if (!WriteWholeFile(HostSettings.film, text.data(), text.size())) ReportOutputLost("PC_FILM", HostSettings.film, errno);
}

void StopHost(int exitCode) {
  CloseWav();
  if (Scripted) FinishCaptures();
  if (!FinishRecording()) ReportOutputLost("PC_RECORD", HostSettings.record, errno);
  FinishFilm();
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

// "SETTING: what VALUE: the system's reason".
[[noreturn]] void SetupError(const char* setting, const char* what, const std::string& value, int error) {
  SetupError(std::string(setting) + ": " + what + " " + ShownValue(value) + ": " + WorkFileReason(error));
}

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
                       : "no display (set DISPLAY or WAYLAND_DISPLAY to play in a window)";
  return WindowHost::NoDisplay;
}
#endif

bool OpenChosenHost(HostInterface& host) {
  const std::string& wanted = HostSettings.host;
#ifdef HAVE_SDL_HOST
  std::string why = "no display (set DISPLAY or WAYLAND_DISPLAY to play in a window)";
  if (wanted == "sdl") {
    const WindowHost window = OpenWindowHost(host, why);
    if (window == WindowHost::NotLoaded) SetupError("PC_HOST: " + why);
    return window == WindowHost::Opened;
  }
  if (wanted.empty() && DisplayNamed() && OpenWindowHost(host, why) == WindowHost::Opened) return true;
  if (wanted.empty()) NoWindowReason = why;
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

// The script is read whole before the run: a regular file of at most LargestScript bytes (a
// FIFO, a device or a folder is refused at once, never waited on or read without end).
void ReadScript(std::vector<ScriptCommand>& commands) {
  const std::string& path = HostSettings.script;
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) SetupError("PC_SCRIPT", "cannot read", path, errno);
  struct stat info{};
  if (fstat(descriptor, &info) != 0) SetupError("PC_SCRIPT", "cannot read", path, errno);
  if (S_ISDIR(info.st_mode)) SetupError("PC_SCRIPT", "cannot read", path, EISDIR);
  if (!S_ISREG(info.st_mode)) SetupError("PC_SCRIPT: cannot read " + ShownValue(path) + ": not a regular file");
  std::string source;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) SetupError("PC_SCRIPT", "cannot read", path, errno);
    if (got == 0) break;
    source.append(buffer, static_cast<size_t>(got));
    if (source.size() > static_cast<size_t>(LargestScript))
      SetupError("PC_SCRIPT: cannot read " + ShownValue(path) + ": larger than 16 MiB");
  }
  close(descriptor);
  std::string error;
  if (!ParseScript(source, commands, error)) SetupError("PC_SCRIPT: " + ShownValue(path) + ": " + error);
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
  struct stat info{};
  if (stat(HostSettings.capture.c_str(), &info) != 0) {
    if (errno == ENOENT) SetupError("PC_CAPTURE: no folder " + ShownValue(HostSettings.capture));
    SetupError("PC_CAPTURE", "cannot use", HostSettings.capture, errno);
  }
  if (!S_ISDIR(info.st_mode)) SetupError("PC_CAPTURE: no folder " + ShownValue(HostSettings.capture));
  const struct {
    const char* setting;
    const std::string& path;
  } written[] = {{"PC_RECORD", HostSettings.record}, {"PC_FILM", HostSettings.film}};
  for (const auto& output : written) {
    if (output.path.empty()) continue;
    WorkFile work;
    if (!OpenWorkFile(output.path, work)) SetupError(output.setting, "cannot write", output.path, errno);
    DiscardWorkFile(work);
  }
}

// PC_AUDIO: the mixer renders at the host's rate, or at the WAV file's own when the host takes
// no sound.
void StartWav(HostInterface& host) {
  if (HostSettings.audio.empty()) return;
  const uint32_t rate = host.audioRate > 0 ? host.audioRate : WavRate;
  if (!OpenWav(HostSettings.audio, rate)) SetupError("PC_AUDIO", "cannot write", HostSettings.audio, errno);
  host.audioRate = rate;
  host.AudioSamples = HeardSamples;
}

// PC_FILM: every frame and all sound go to the film as well; the mixer renders at the host's
// rate, or at the WAV file's when neither takes sound.
void StartFilmOutput(HostInterface& host) {
  if (HostSettings.film.empty() && HostSettings.filmSnaps.empty()) return;
  StartFilm(true);
  host.ShowFrame = FilmedFrame;
  if (host.audioRate == 0) host.audioRate = WavRate;
  host.AudioSamples = HeardSamples;
}

void Run(int argc, char** argv) {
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
  if (Paced) host.pollInterval = Milliseconds;  // the pace is kept at each poll
  host.WaitForInput = ScriptedWaitForInput;
  host.Poll = PolledHost;
  host.Stop = StopHost;
  StartWav(host);
  StartFilmOutput(host);
  MixedRate = host.audioRate;
  PoweredOn = true;
  PowerOn(host);
  if (Paced) StartPacing(MachineTime());
  if (!HostSettings.record.empty()) StartRecording(HostSettings.record, Settings.clockHundredths);
  if (Scripted) StartScript(commands, HostSettings.capture);
  if (headless) {
    ScheduleHostEvent(static_cast<VirtualTime>(HostSettings.timeout * 1e9), TimeoutDue);
    StartHeadlessWatchdog(HostSettings.timeout);
  }
  SetCommandLine(argc, argv);
  ProgramMain();
  Halt(0);
}

// Nothing may escape main: a failure of the library (memory ran out) ends the run with one
// line, with the host stopped once the PC is on.
[[noreturn]] void EndOnFailure(const char* what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, ShownValue(what).c_str());
  if (PoweredOn) PowerOff(126);
  std::exit(125);
}
}  // namespace

int main(int argc, char** argv) {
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
