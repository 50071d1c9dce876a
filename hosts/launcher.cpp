// The program's real entry: reads the PC's setup, picks a host, powers the PC on and runs the
// program on it.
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
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "hosts/common/capture.h"
#include "hosts/common/end_at_once.h"
#include "hosts/common/film.h"
#include "hosts/common/go_bat.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/pace.h"
#include "hosts/common/read_file.h"
#include "hosts/common/record.h"
#include "hosts/common/script.h"
#include "hosts/common/settings_file.h"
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
// The places of the WAV file and the recording among the outputs under way (end_at_once.h).
int WavUnderWay = -1, RecordUnderWay = -1, FilmUnderWay = -1;

// The largest script read: far more than the recording of hours of play.
constexpr size_t LargestScript = 16 << 20;

// Why the window was not chosen, when the choice was left to the launcher: said in one line
// at the end of the run, after what the program itself wrote.
std::string NoWindowReason;
// The speed utility ends on a cleared screen: in the terminal or a window, one line at the end
// says what it wrote into Go.Bat, which was this before the run.
bool SayWrittenFactor = false;
std::string GoBatBefore;

void SayWhatGoBatHolds() {
  const std::string after = ReadGoBat();
  const std::string factor = GoBatGameFactor(after);
  if (after != GoBatBefore && !factor.empty())
    std::fprintf(stderr, "%s wrote Go.Bat: the game starts with the factor %s.\n", ProgramName, ShownValue(factor).c_str());
}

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

// The program's own lines go to standard output, unless an output of the run is written there
// (PC_AUDIO=/dev/stdout): they then go to standard error, out of the stream. Standard output is
// an output of the run like the others: a line that cannot be written there (a full disk, a
// pipe closed by its reader) is a lost output, told at the end.
bool StandardOutputTaken = false;
int StandardOutputError = 0;

void NoteStandardOutputError() {
  if (StandardOutputError == 0 && std::ferror(stdout)) StandardOutputError = errno ? errno : EIO;
}

void ProgramOutput(const char* text, size_t length) {
  if (StandardOutputTaken) {
    std::fwrite(text, 1, length, stderr);
    return;
  }
  errno = 0;
  if (BaseHost.StandardOutput) {
    BaseHost.StandardOutput(text, length);
  } else {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  }
  NoteStandardOutputError();
}

// True when `path` names the file that standard output writes to.
bool NamesStandardOutput(const std::string& path) {
  struct stat named{}, output{};
  return !path.empty() && stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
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
  if (!HostSettings.film.empty()) FilmFrame(frame);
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
  if (!FinishFilmFile()) ReportOutputLost("PC_FILM", HostSettings.film, errno);
  NoteOutputDone(FilmUnderWay);
}

void StopHost(int exitCode) {
  CloseWav();
  NoteOutputDone(WavUnderWay);
  if (Scripted) FinishCaptures();
  if (!FinishRecording()) ReportOutputLost("PC_RECORD", HostSettings.record, errno);
  NoteOutputDone(RecordUnderWay);
  FinishFilm();
  if (BaseHost.Stop) BaseHost.Stop(exitCode);
  if (SayWrittenFactor) SayWhatGoBatHolds();
  errno = 0;
  if (std::fflush(stdout) != 0 && StandardOutputError == 0) StandardOutputError = errno ? errno : EIO;
  NoteStandardOutputError();
  if (StandardOutputError) ReportOutputLost(ProgramName, "standard output", StandardOutputError);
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
                       : "no display (set DISPLAY or WAYLAND_DISPLAY to open a window)";
  return WindowHost::NoDisplay;
}
#endif

// The terminal's text-only adapter goes into the PC's settings.
bool OpenChosenHost(HostInterface& host, MachineSettings& machine) {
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
  if (wanted.empty()) NoWindowReason = why;
#else
  if (wanted == "sdl") SetupError("PC_HOST: this build has no sdl host");
  if (wanted.empty()) NoWindowReason = "this build has no window host";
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

// The script is read whole before the run: a regular file of at most LargestScript bytes (a
// FIFO, a device or a folder is refused at once, never waited on or read without end), and
// checked whole; its commands are read again line by line as the run goes. A clock line at
// its start sets the PC's time of day.
void ReadScript(std::string& source, MachineSettings& machine) {
  const std::string& path = HostSettings.script;
  if (const int error = ReadRegularFile(path, LargestScript, source))
    SetupError("PC_SCRIPT: cannot read " + ShownValue(path) + ": " + ReadFileReason(error, LargestScript));
  std::string error;
  int64_t clock = -1;
  if (!CheckScript(source, error, clock)) SetupError("PC_SCRIPT: " + ShownValue(path) + ": " + error);
  if (clock >= 0) {
    machine.clockSet = true;
    machine.clockHundredths = static_cast<uint32_t>(clock);
  }
}

void FixClock(MachineSettings& machine) {
  if (machine.clockSet) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  machine.clockSet = true;
  machine.clockHundredths = static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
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
  for (const auto& output : written)
    if (!output.path.empty() && !CheckOutputFile(output.path))
      SetupError(output.setting, "cannot write", output.path, errno);
}

// PC_AUDIO: the mixer renders at the host's rate, or at the WAV file's own when the host takes
// no sound.
void StartWav(HostInterface& host) {
  if (HostSettings.audio.empty()) return;
  const uint32_t rate = host.audioRate > 0 ? host.audioRate : WavRate;
  if (!OpenWav(HostSettings.audio, rate)) SetupError("PC_AUDIO", "cannot write", HostSettings.audio, errno);
  WavUnderWay = NoteOutputUnderWay("PC_AUDIO", HostSettings.audio);
  host.audioRate = rate;
  host.AudioSamples = HeardSamples;
}

// PC_FILM: every frame and all sound go to the film as well; the mixer renders at the host's
// rate, or at the WAV file's when neither takes sound. PC_FILMSNAP alone needs only the frames.
void StartFilmOutput(HostInterface& host) {
  if (HostSettings.film.empty() && HostSettings.filmSnaps.empty()) return;
  host.ShowFrame = FilmedFrame;
  if (HostSettings.film.empty()) return;
  StartFilm(false);
  if (!StartFilmFile(HostSettings.film)) SetupError("PC_FILM", "cannot write", HostSettings.film, errno);
  FilmUnderWay = NoteOutputUnderWay("PC_FILM", HostSettings.film);
  if (host.audioRate == 0) host.audioRate = WavRate;
  host.AudioSamples = HeardSamples;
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
  ReadSettingsFile();
  ReadHostSettings();
  MachineSettings machine = ReadMachineSettings();
  CheckOutputPlaces();
  std::string script;
  Scripted = !HostSettings.script.empty();
  if (Scripted) ReadScript(script, machine);
  FixClock(machine);
  HostInterface host;
  if (!OpenChosenHost(host, machine)) SetupError("PC_HOST: no host can run here");
  // Work files that runs before this one left in the program's folder, killed before they
  // finished them, go now.
  SweepWorkFiles(".");
  const bool headless = std::string(host.name) == "headless";
  if (headless) ScriptStopArrived = HeadlessStopArrived;
  SayWrittenFactor = !headless && std::string(ProgramName) == "speedset";
  if (SayWrittenFactor) GoBatBefore = ReadGoBat();
  BaseHost = host;
  Paced = host.realtime || HostSettings.realtime;
  if (Paced) host.pollInterval = Milliseconds;  // the pace is kept at each poll
  host.WaitForInput = ScriptedWaitForInput;
  host.Poll = PolledHost;
  host.Stop = StopHost;
  host.StandardOutput = ProgramOutput;
  StartWav(host);
  StartFilmOutput(host);
  MixedRate = host.audioRate;
  StandardOutputTaken = NamesStandardOutput(HostSettings.audio) || NamesStandardOutput(HostSettings.record) ||
                        NamesStandardOutput(HostSettings.film);
  PoweredOn = true;
  PowerOn(host, machine);
  if (Paced) StartPacing(MachineTime());
  if (!HostSettings.record.empty()) {
    StartRecording(HostSettings.record, machine.clockHundredths);
    RecordUnderWay = NoteOutputUnderWay("PC_RECORD", HostSettings.record);
  }
  if (Scripted) StartScript(std::move(script), HostSettings.capture);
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
