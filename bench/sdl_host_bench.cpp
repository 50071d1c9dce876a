// Runs the game (or the SDL host's demo program) in the SDL host on a virtual X display of its
// own, on each way to the screen (PC_RENDER=gl and surface), and prints: the time from the
// program's start to the first frame shown on the display, and the share of one core the process
// uses (its threads' time on a core over wall time) and its resident memory in three spans: "still",
// the title standing after its fade; "play", level 1 played along its route (the repository's
// level-1 demo script, with the title standing for 6 s before Enter); "deaths", level 1 with no
// key pressed after Enter, the player shot again and again (a run of its own). Beside them the
// same for the bare SDL yardstick (sdl_yardstick.cpp) on the same path, presenting nothing
// (still) and, for each of the other spans, as many pictures a second, whole and in parts of
// the same size, as the program presented in that span (its PC_VERBOSE counts), and the ratios.
// The share SDL's audio device thread has in each span is printed apart; the bare program plays
// a tone through a device of the same rate, fed the same way, while the program has sound. Last, the game's spans on the surface path again without a sound device (as
// on a machine without one; the bench's runs otherwise get SDL's dummy sound driver). The demo
// program has no title and no deaths: its play span is its moving block.
// Then, for the game: the default path (the host chooses; under Xvfb the window surface, its
// OpenGL probe in a child process) from start to its first frame, its share, memory and threads;
// and keys to the
// picture: Enter on the standing title and Escape in play, each sent through the X server
// (XTEST) at another moment of the PC's frame, until the window's picture is seen changing on
// the server, beside the PC's own time for the same key (the host's PC_VERBOSE line), on the
// default path. For each run the intervals between presents and how long after its frame's
// retrace each came (median, 95th percentile; the host's PC_VERBOSE line).
// Then the starts alone ("first"): the game started again and again on the default path and on
// the surface path, the time to its window mapped and to its first picture (median and range);
// with a program named after the part, that program (another build of the game) is started in
// turn with it, for figures taken back to back.
// "window" and "fullscreen" (the game): level 1 played and the deaths at 960 x 720 and full
// screen at 1920 x 1080 with the sharp filter, each span the game's run and the bare program's
// in turn, several times over, so that the machine's noise shows: each one's share as minimum,
// median and maximum, and the ratio pair by pair; with another build of the game named after
// the number of runs, that build too in each turn (the two builds first by turns), beside the
// same bare program's run.
// Usage: sdl_host_bench [game|demo] [seconds measured, default 5]
//        [all|paths|default|window|fullscreen|keys|first]
//        [another build of the game, for "first"; runs in turn, for "window" and "fullscreen", default 5]
//        [another build of the game, for "window" and "fullscreen"]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// User plus system time of a process so far, in seconds, in whole clock ticks (10 ms).
double ProcessTickSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t end = text.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The time each of a process's threads has run so far: the scheduler's count to the nanosecond
// (a span of a few seconds at 1 % is a handful of clock ticks), and whether it is one of SDL's
// audio device threads. Empty where the kernel keeps no such count.
struct ThreadTime {
  std::string id;
  unsigned long long nanoseconds = 0;
  bool sound = false;
};
std::vector<ThreadTime> ThreadTimes(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::vector<ThreadTime> threads;
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return threads;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    ThreadTime thread{entry->d_name};
    std::ifstream name(tasks + "/" + thread.id + "/comm");
    std::string comm;
    thread.sound = static_cast<bool>(name >> comm) && comm.rfind("SDLAudio", 0) == 0;
    std::ifstream file(tasks + "/" + thread.id + "/schedstat");
    if (file >> thread.nanoseconds) threads.push_back(thread);
  }
  closedir(folder);
  return threads;
}

// The time the threads running at `after` ran since `before`, in seconds (a thread started
// meanwhile, all of its time; one that ended meanwhile, such as the sound device's when it
// sleeps, none); with `soundOnly`, SDL's audio device threads alone.
double RanBetween(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after, bool soundOnly) {
  unsigned long long nanoseconds = 0;
  for (const ThreadTime& thread : after) {
    if (soundOnly && !thread.sound) continue;
    unsigned long long earlier = 0;
    for (const ThreadTime& old : before)
      if (old.id == thread.id) earlier = old.nanoseconds;
    if (thread.nanoseconds > earlier) nanoseconds += thread.nanoseconds - earlier;
  }
  return static_cast<double>(nanoseconds) / 1e9;
}

// Starts Xvfb on the first free display, its screen `screen` (WIDTHxHEIGHTxDEPTH); its number, or -1.
int StartDisplay(pid_t& server, const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::string fd = std::to_string(fds[1]);
  const char* arguments[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
                             "-br", "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int failed = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(arguments),
                            environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return -1;
  }
  char number[16] = {};
  ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  return got > 0 ? std::atoi(number) : -1;
}

// Windows come and go while we look: errors about vanished ones are no concern here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// True once a window of the program is mapped on the display.
bool WindowShown(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return false;
  }
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes;
    shown = XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable;
  }
  if (children != nullptr) XFree(children);
  return shown;
}

bool DisplayShowsSomething(Display* display) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes,
                            ZPixmap);
  if (image == nullptr) return false;
  bool found = false;
  for (int y = 0; y < image->height && !found; y += 2) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < image->width; x += 2) {
      if ((row[x] & 0xFFFFFF) != 0) {
        found = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return found;
}


// Resident memory of a process now, in KiB.
long ResidentKilobytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Span {
  double share = -1;  // % of one core
  double soundShare = -1;  // of which SDL's audio device threads
  long resident = -1;  // KiB at the end
  int threads = -1;    // at the end
};

Span MeasureSpan(pid_t child, double seconds) {
  Span span;
  const std::vector<ThreadTime> before = ThreadTimes(child);
  const double ticksBefore = ProcessTickSeconds(child);
  const Clock::time_point start = Clock::now();
  Sleep(seconds);
  const std::vector<ThreadTime> after = ThreadTimes(child);
  const double ticksAfter = ProcessTickSeconds(child);
  const double wall = SecondsSince(start);
  if (!before.empty() && !after.empty()) {
    span.share = 100 * RanBetween(before, after, false) / wall;
    span.soundShare = 100 * RanBetween(before, after, true) / wall;
  } else if (ticksBefore >= 0 && ticksAfter >= 0) {
    span.share = 100 * (ticksAfter - ticksBefore) / wall;
  }
  span.resident = ResidentKilobytes(child);
  span.threads = static_cast<int>(after.size());
  return span;
}

// Whether the runs started now have no sound device, as on a machine without one.
bool Silent = false;
// More settings for the runs started now (PC_FULLSCREEN, PC_FILTER), as NAME=VALUE.
std::vector<std::string> Settings;
constexpr const char* NoSoundDriver = "none";

// A run of the program (or the yardstick) in the folder on a script there, its output in the
// log there.
pid_t Start(const std::string& displayName, const std::string& folder, const std::vector<std::string>& command,
            const std::string& render, const std::string& script, const std::string& log) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("PC_HOST", "sdl", 1);
    if (script.empty()) unsetenv("PC_SCRIPT");  // keys from the display
    else setenv("PC_SCRIPT", script.c_str(), 1);
    setenv("PC_RENDER", render.c_str(), 1);  // empty: the host chooses
    for (const std::string& setting : Settings)
      setenv(setting.substr(0, setting.find('=')).c_str(), setting.substr(setting.find('=') + 1).c_str(), 1);
    setenv("PC_VERBOSE", "1", 1);
    setenv("PC_JOURNAL", "off", 1);  // no journal in the state folder of whoever runs the bench
    setenv("PC_PAUSE", "never", 1);  // runs share the display: one without the focus goes on
    // The player's own settings file (a volume, a scale) is no part of the measure.
    setenv("XDG_CONFIG_HOME", (folder + "/no-settings").c_str(), 1);
    if (Silent) setenv("SDL_AUDIODRIVER", NoSoundDriver, 1);  // no such driver: the game plays silently
    else setenv("SDL_AUDIODRIVER", "dummy", 0);
    int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(output, 1);
    dup2(output, 2);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// As closing the window: the program ends through its exit chain.
int Stop(pid_t child) {
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

bool EndedCleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The scripts, in the folder. The game: the title fades in in about a second and stands until
// Enter at 6 s starts the first level; then either the route through level 1 or no key at all.
// The demo: a key leaves its text screen for the moving block.
constexpr const char* RouteScript = "route.script";
constexpr const char* DeathsScript = "deaths.script";
constexpr double StillSeconds = 3.5;  // the title measured standing

// When the spans begin, in seconds from the program's start: the game's level 1 fades in for
// about two seconds after Enter at 6 s, and the route plays it until about 16 s; the demo's
// loop starts at 0.3 s.
double SpansFrom(bool game) { return game ? 8.5 : 1.3; }

// Writes the scripts: the route with its first wait for the program to ask for a key given as
// the title's 6 s, and the one with Enter alone. False if the route has no such wait.
bool WriteScripts(const std::string& folder, bool game) {
  if (!game) {
    std::ofstream(folder + "/" + RouteScript) << "clock 12:00:00.00\nwait 300ms\npress Space\n";
    return true;
  }
  std::ifstream route(SDL_BENCH_ROUTE);
  std::ofstream script(folder + "/" + RouteScript);
  std::string line;
  bool titleWait = false;
  while (std::getline(route, line)) {
    if (!titleWait && line == "idle") {
      line = "wait 6s";
      titleWait = true;
    }
    script << line << "\n";
  }
  std::ofstream(folder + "/" + DeathsScript) << "clock 12:00:00.00\nwait 6s\npress Enter\n";
  return titleWait && script.good();
}

// What the program presented, from its last line "sdl: F frames, W presented whole and P in
// parts of A % of the picture each"; over a span, the same a second.
struct Presented {
  double whole = 0, parts = 0, share = 0;
};
Presented ReadPresented(const std::string& log) {
  std::ifstream file(log);
  std::string line;
  Presented presented;
  while (std::getline(file, line)) {
    unsigned long long frames = 0, whole = 0, parts = 0;
    double share = 0;
    if (std::sscanf(line.c_str(), "sdl: %llu frames, %llu presented whole and %llu in parts of %lf", &frames, &whole,
                    &parts, &share) == 4)
      presented = Presented{static_cast<double>(whole), static_cast<double>(parts), share};
  }
  return presented;
}

// When a run presented, from its line "sdl: presents A ms apart (median), B ms (95th percentile);
// C ms after their frame's retrace (median), D ms (95th percentile); N wake-ups with two or more".
struct PresentTiming {
  double apart = -1, apart95 = -1, late = -1, late95 = -1;
  double doubleWakes = -1;
};
PresentTiming ReadPresentTiming(const std::string& log) {
  std::ifstream file(log);
  std::string line;
  PresentTiming timing;
  while (std::getline(file, line)) {
    unsigned long long doubles = 0;
    if (std::sscanf(line.c_str(),
                    "sdl: presents %lf ms apart (median), %lf ms (95th percentile); %lf ms after their frame's retrace "
                    "(median), %lf ms (95th percentile); %llu",
                    &timing.apart, &timing.apart95, &timing.late, &timing.late95, &doubles) == 5)
      timing.doubleWakes = static_cast<double>(doubles);
  }
  return timing;
}

// The PC's own times from the keys of a run to their pictures, from its line "sdl: N keys to their
// pictures: ...; in the PC, the first of them: T1 T2 ... ms".
std::vector<double> ReadKeyTimesInPc(const std::string& log) {
  std::ifstream file(log);
  std::string line;
  std::vector<double> times;
  while (std::getline(file, line)) {
    const size_t at = line.find("the first of them:");
    if (line.rfind("sdl: ", 0) != 0 || at == std::string::npos) continue;
    std::istringstream values(line.substr(at + 18));
    times.clear();
    for (double value = 0; values >> value;) times.push_back(value);
  }
  return times;
}

// A second, what a run presented from `before` (a run stopped where the span began) to `after`.
Presented PresentedInSpan(const Presented& before, const Presented& after, double seconds) {
  const double parts = after.parts - before.parts;
  return Presented{(after.whole - before.whole) / seconds, parts / seconds,
                   parts > 0 ? (after.parts * after.share - before.parts * before.share) / parts : 0};
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// One run of the program on a script, its output in the log, measured over the span from `from`
// for `seconds`, then stopped; with `title`, also the still title before the span.
struct Run {
  double firstFrame = -1;  // ms
  Span still, span;
  double spanSeconds = 0;
  Presented presented;  // in all, at its end
  PresentTiming timing;
  int status = 0;
};

// From a run's start: when its window was first mapped, and when the display first showed a
// pixel that is not black (the first picture: the PC's first frames in the graphics mode are
// black, so this is the first that shows anything, at a fixed moment of the PC's own time), in
// ms; -1 for what was not seen.
struct FirstShown {
  double window = -1, picture = -1;
};
FirstShown FirstShownMs(const std::string& displayName, Clock::time_point start) {
  Display* display = nullptr;
  while (display == nullptr && SecondsSince(start) < 10) {
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) Sleep(0.01);
  }
  FirstShown first;
  while (display != nullptr && SecondsSince(start) < 20) {
    if (first.window < 0 && WindowShown(display)) first.window = SecondsSince(start) * 1000;
    if (first.window >= 0 && DisplayShowsSomething(display)) {
      first.picture = SecondsSince(start) * 1000;
      break;
    }
    Sleep(0.002);
  }
  if (display != nullptr) XCloseDisplay(display);
  return first;
}

double FirstFrameMs(const std::string& displayName, Clock::time_point start) {
  return FirstShownMs(displayName, start).picture;
}

void SleepUntil(Clock::time_point start, double seconds) {
  if (seconds > SecondsSince(start)) Sleep(seconds - SecondsSince(start));
}

Run MeasureRun(const std::string& displayName, const std::string& folder, const std::string& program,
               const std::string& render, const std::string& script, const std::string& log, bool title,
               double from, double seconds) {
  Run run;
  const Clock::time_point start = Clock::now();
  const pid_t child = Start(displayName, folder, {program}, render, script, log);
  run.firstFrame = FirstFrameMs(displayName, start);
  if (title) {  // the title has faded in 1.5 s after it first showed
    SleepUntil(start, run.firstFrame / 1000 + 1.5);
    run.still = MeasureSpan(child, StillSeconds);
  }
  SleepUntil(start, from);
  run.span = MeasureSpan(child, seconds);
  run.spanSeconds = SecondsSince(start) - from;
  run.status = Stop(child);
  run.presented = ReadPresented(folder + "/" + log);
  run.timing = ReadPresentTiming(folder + "/" + log);
  return run;
}

// The program's runs on one path: the route (with the title standing before it, for the game)
// and, for the game, the deaths; whether both ended cleanly.
struct ProgramRuns {
  Run play, deaths;
  bool clean = true;
};
ProgramRuns RunProgram(const std::string& displayName, const std::string& folder, const std::string& program,
                       bool game, const std::string& render, double measured) {
  ProgramRuns runs;
  const double from = SpansFrom(game);
  runs.play = MeasureRun(displayName, folder, program, render, RouteScript, "play.log", game, from, measured);
  runs.clean = EndedCleanly(runs.play.status);
  if (game) {
    runs.deaths = MeasureRun(displayName, folder, program, render, DeathsScript, "deaths.log", false, from, measured);
    runs.clean = runs.clean && EndedCleanly(runs.deaths.status);
  }
  return runs;
}

// A run again on a script in a folder of its own (the game holds a lock in its folder while it
// runs), stopped where the spans begin.
struct RunUntil {
  std::string folder, script;
};

// What runs on these scripts (the same frames at the same virtual times) have presented when
// stopped `at` seconds from their start: all started at once, all told to stop at once.
std::vector<Presented> PresentedUntil(const std::string& displayName, const std::string& program,
                                      const std::string& render, const std::vector<RunUntil>& runs, double at) {
  const Clock::time_point start = Clock::now();
  std::vector<pid_t> children;
  for (const RunUntil& run : runs)
    children.push_back(Start(displayName, run.folder, {program}, render, run.script, "before.log"));
  SleepUntil(start, at);
  for (const pid_t child : children) kill(child, SIGTERM);
  std::vector<Presented> presented;
  for (size_t i = 0; i < runs.size(); ++i) {
    waitpid(children[i], nullptr, 0);
    presented.push_back(ReadPresented(runs[i].folder + "/before.log"));
  }
  return presented;
}

// The yardstick on the path presenting at these rates, playing a tone where `sound` (where the
// program's own sound device was awake in the span), measured for `seconds` after a second to
// settle.
// With `fullScreen`, the yardstick covers the screen as the program does with PC_FULLSCREEN=1.
Span MeasureBare(const std::string& displayName, const std::string& folder, const std::string& render,
                 const Presented& rates, double seconds, bool sound, bool fullScreen = false) {
  const pid_t bare = Start(displayName, folder,
                           {SDL_BENCH_YARDSTICK, render, "60", Number(rates.whole), Number(rates.parts),
                            Number(rates.share), sound ? "sound" : "silent", fullScreen ? "fullscreen" : "window"},
                           render, "", "bare.log");
  Sleep(1.0);
  const Span span = MeasureSpan(bare, seconds);
  Stop(bare);
  return span;
}

// A span of the program's and the yardstick's figures beside it.
struct SpanFigures {
  Span program, bare;
  Presented rates;  // what the program presented a second
};

struct PathFigures {
  PresentTiming timing;  // of the run along the route
  double firstFrame = -1;  // ms
  Span still, bareStill;
  SpanFigures play, deaths;
  bool clean = true;
};

// ---- Keys to the picture: a key sent through the X server (XTEST), the window's picture seen
// changing on it ----

// The program's window: the largest mapped window on the root.
bool FindWindow(Display* display, Window& window, XWindowAttributes& attributes) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  long largest = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes candidate;
    if (XGetWindowAttributes(display, children[i], &candidate) == 0 || candidate.map_state != IsViewable) continue;
    if (static_cast<long>(candidate.width) * candidate.height <= largest) continue;
    largest = static_cast<long>(candidate.width) * candidate.height;
    window = children[i];
    attributes = candidate;
  }
  if (children != nullptr) XFree(children);
  return largest > 0;
}

// A square of the window's picture at its centre, as the display has it.
std::string Grab(Display* display, Window window, const XWindowAttributes& attributes) {
  constexpr int Side = 96;
  XImage* image = XGetImage(display, window, attributes.width / 2 - Side / 2, attributes.height / 2 - Side / 2, Side,
                            Side, AllPlanes, ZPixmap);
  if (image == nullptr) return "";
  std::string pixels(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return pixels;
}

// Presses the key through the X server and waits until the window's picture changes: the wall
// milliseconds between, or -1 when it does not change within a second. The key is let go then.
double KeyToPicture(Display* display, KeySym symbol) {
  Window window = 0;
  XWindowAttributes attributes{};
  if (!FindWindow(display, window, attributes)) return -1;
  const std::string before = Grab(display, window, attributes);
  const KeyCode key = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XFlush(display);
  const Clock::time_point sent = Clock::now();
  double seen = -1;
  while (SecondsSince(sent) < 1) {
    if (Grab(display, window, attributes) != before) {
      seen = SecondsSince(sent) * 1000;
      break;
    }
    Sleep(0.0005);
  }
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XFlush(display);
  return seen;
}

double Median(std::vector<double> values, double share = 0.5) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// Runs of the game on the path with keys from the display: Enter on the standing title, then
// Escape in play, each at another moment of the PC's frame; the wall times seen on the display
// and the PC's own times for the same keys (the host's PC_VERBOSE line).
struct KeyFigures {
  std::vector<double> enter, escape, enterInPc, escapeInPc;
};
KeyFigures MeasureKeys(const std::string& displayName, const std::string& folder, const std::string& program,
                       const std::string& render, int runs) {
  KeyFigures figures;
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return figures;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const pid_t child = Start(displayName, folder, {program}, render, "", "keys.log");
    const double first = FirstFrameMs(displayName, start);
    SleepUntil(start, first / 1000 + 2.5 + run * 0.0013);  // the title faded in; each run at another phase
    figures.enter.push_back(KeyToPicture(display, XK_Return));
    Sleep(3.5 + run * 0.0011);  // level 1 faded in, the marker moving
    figures.escape.push_back(KeyToPicture(display, XK_Escape));
    Sleep(0.3);
    Stop(child);
    const std::vector<double> inPc = ReadKeyTimesInPc(folder + "/keys.log");
    figures.enterInPc.push_back(inPc.size() > 0 ? inPc[0] : -1);
    figures.escapeInPc.push_back(inPc.size() > 1 ? inPc[1] : -1);
  }
  XCloseDisplay(display);
  return figures;
}

// Starts of the programs to their first picture on each path, `runs` each, one after the other
// in turn (so that a machine shared with other work weighs on all alike), keys from the display.
struct FirstFigures {
  std::string program, render;
  std::vector<double> window, picture;
};
std::vector<FirstFigures> MeasureFirstPictures(const std::string& displayName, const std::string& folder,
                                               const std::vector<std::string>& programs, int runs) {
  std::vector<FirstFigures> all;
  for (const std::string& program : programs)
    for (const char* render : {"", "surface"}) all.push_back(FirstFigures{program, render, {}, {}});
  for (int run = 0; run < runs; ++run) {
    for (FirstFigures& figures : all) {
      const Clock::time_point start = Clock::now();
      const pid_t child = Start(displayName, folder, {figures.program}, figures.render, "", "first.log");
      const FirstShown first = FirstShownMs(displayName, start);
      Stop(child);
      figures.window.push_back(first.window);
      figures.picture.push_back(first.picture);
    }
  }
  return all;
}

// The runs measured and the yardstick go in the first folder, the runs again in the others.
PathFigures MeasurePath(const std::string& displayName, const std::vector<std::string>& folders,
                        const std::string& program, bool game, const std::string& render, double measured) {
  PathFigures figures;
  const std::string& folder = folders[0];
  const double from = SpansFrom(game);
  const ProgramRuns runs = RunProgram(displayName, folder, program, game, render, measured);
  const Run& play = runs.play;
  const Run& deaths = runs.deaths;
  figures.firstFrame = play.firstFrame;
  figures.timing = play.timing;
  figures.still = play.still;
  figures.play.program = play.span;
  figures.deaths.program = deaths.span;  // none measured for the demo
  figures.clean = runs.clean;
  std::vector<RunUntil> again = {{folders[1], RouteScript}};
  if (game) again.push_back({folders[2], DeathsScript});
  const std::vector<Presented> before = PresentedUntil(displayName, program, render, again, from);
  figures.play.rates = PresentedInSpan(before[0], play.presented, play.spanSeconds);
  figures.bareStill = MeasureBare(displayName, folder, render, Presented{}, game ? StillSeconds : measured,
                                  play.still.soundShare > 0);
  figures.play.bare = MeasureBare(displayName, folder, render, figures.play.rates, measured, play.span.soundShare > 0);
  if (game) {
    figures.deaths.rates = PresentedInSpan(before[1], deaths.presented, deaths.spanSeconds);
    figures.deaths.bare = MeasureBare(displayName, folder, render, figures.deaths.rates, measured,
                                      deaths.span.soundShare > 0);
  }
  for (const auto& [name, span] : {std::pair{"play", &figures.play}, std::pair{"deaths", &figures.deaths}}) {
    if (span->program.share < 0) continue;
    std::printf("%-8s presented in the %s span: %.1f pictures a second whole, %.1f in parts of %.2f %% of the "
                "picture\n", render.c_str(), name, span->rates.whole, span->rates.parts, span->rates.share);
  }
  return figures;
}

// A span's shares of the game's runs and of the bare program's beside each, run in turn.
struct InTurn {
  std::vector<double> program, bare, ratio;
  std::vector<double> other, otherRatio;  // another build's runs, beside the same bare runs
  Presented rates;  // the first run's, a second
  bool clean = true;
};

// The game on the surface path on `script` (with the title before it on the route), then the
// bare program at the rates the game presented in that run, `runs` times in turn. `before` is
// what a run on the same script has presented where the span begins.
InTurn MeasureInTurn(const std::string& displayName, const std::string& folder, const std::string& script,
                     const Presented& before, int runs, double measured, bool fullScreen, const std::string& other) {
  InTurn turns;
  const std::vector<std::string> settings = Settings;
  for (int run = 0; run < runs; ++run) {
    Settings = settings;
    // The two builds go first in turn, so that neither always follows the bare program.
    auto runOther = [&] {
      return other.empty() ? Run{}
                           : MeasureRun(displayName, folder, other, "surface", script, "turn.log", false,
                                        SpansFrom(true), measured);
    };
    const Run otherFirst = run % 2 == 1 ? runOther() : Run{};
    const Run game = MeasureRun(displayName, folder, SDL_BENCH_GAME, "surface", script, "turn.log",
                                script == RouteScript, SpansFrom(true), measured);
    const Run otherRun = run % 2 == 1 ? otherFirst : runOther();
    const double otherShare = otherRun.span.share;
    turns.clean = turns.clean && (other.empty() || EndedCleanly(otherRun.status));
    Settings.clear();
    const Presented rates = PresentedInSpan(before, game.presented, game.spanSeconds);
    if (run == 0) turns.rates = rates;
    turns.clean = turns.clean && EndedCleanly(game.status);
    const Span bare = MeasureBare(displayName, folder, "surface", rates, measured, game.span.soundShare > 0, fullScreen);
    turns.program.push_back(game.span.share);
    turns.bare.push_back(bare.share);
    turns.ratio.push_back(game.span.share >= 0 && bare.share > 0 ? game.span.share / bare.share : -1);
    if (other.empty()) continue;
    turns.other.push_back(otherShare);
    turns.otherRatio.push_back(otherShare >= 0 && bare.share > 0 ? otherShare / bare.share : -1);
  }
  Settings = settings;
  return turns;
}

std::string Figure(double value, int decimals);

// Minimum, median and maximum of the values measured, and the values in the order they came.
std::string Spread(const std::vector<double>& values, int decimals, const char* unit) {
  std::string text = Figure(Median(values, 0), decimals) + " / " + Figure(Median(values, 0.5), decimals) + " / " +
                     Figure(Median(values, 1.0), decimals) + unit + " (";
  for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? ", " : "") + Figure(values[i], decimals);
  return text + ")";
}

// Level 1 played and the deaths, the game and the bare program in turn, at the display's size
// (`fullScreen`: covering it, with the sharp filter; else in the window of its own size).
bool PrintInTurn(const std::string& displayName, const std::vector<std::string>& folders, const char* what,
                 int runs, double measured, bool fullScreen, const std::string& other) {
  bool clean = true;
  if (fullScreen) Settings = {"PC_FULLSCREEN=1", "PC_FILTER=sharp"};
  const std::vector<Presented> before = PresentedUntil(
      displayName, SDL_BENCH_GAME, "surface", {{folders[1], RouteScript}, {folders[2], DeathsScript}}, SpansFrom(true));
  for (const auto& [span, script, presented] : {std::tuple{"playing", RouteScript, before[0]},
                                                std::tuple{"deaths and fades", DeathsScript, before[1]}}) {
    const InTurn turns = MeasureInTurn(displayName, folders[0], script, presented, runs, measured, fullScreen, other);
    clean = clean && turns.clean;
    std::printf("surface  %s, %s, %d runs each in turn (%.1f pictures a second whole, %.1f in parts of %.2f %%): "
                "game %s, bare program %s; game / bare %s (min / median / max)\n",
                what, span, runs, turns.rates.whole, turns.rates.parts, turns.rates.share,
                Spread(turns.program, 2, " %").c_str(), Spread(turns.bare, 2, " %").c_str(),
                Spread(turns.ratio, 2, "").c_str());
    if (!other.empty())
      std::printf("surface  %s, %s, the other build (%s) in the same turns: %s; its / bare %s\n", what, span,
                  other.c_str(), Spread(turns.other, 2, " %").c_str(), Spread(turns.otherRatio, 2, "").c_str());
  }
  Settings.clear();
  return clean;
}

// A folder for runs: a copy of the game's folder with the scripts.
bool MakeGameFolder(const std::string& folder, bool game) {
  if (mkdir(folder.c_str(), 0755) != 0) return false;
  if (game && std::system(("cp -R '" SDL_BENCH_GAME_DIR "'/. '" + folder + "'").c_str()) != 0) return false;
  return WriteScripts(folder, game);
}


void PrintTiming(const std::string& render, const char* what, const PresentTiming& timing) {
  std::printf("%-8s presents, %s run: %s ms apart (median), %s ms (95th percentile); %s ms after their frame's "
              "retrace (median), %s ms (95th percentile); %s wake-ups with two presents\n",
              render.c_str(), what, Figure(timing.apart, 2).c_str(), Figure(timing.apart95, 2).c_str(),
              Figure(timing.late, 2).c_str(), Figure(timing.late95, 2).c_str(), Figure(timing.doubleWakes, 0).c_str());
}

// A figure in the table, or "-" where none was measured.
std::string Figure(double value, int decimals) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void RemoveFolder(const std::string& folder) { std::system(("rm -rf '" + folder + "'").c_str()); }

std::string Ratio(double a, double b) { return a >= 0 && b > 0 ? Figure(a / b, 2) : "-"; }

}  // namespace

int main(int argc, char** argv) {
  std::string which = argc > 1 ? argv[1] : (std::strlen(SDL_BENCH_GAME) > 0 ? "game" : "demo");
  double measured = argc > 2 ? std::atof(argv[2]) : 5;
  bool game = which == "game";
  if (game && std::strlen(SDL_BENCH_GAME) == 0) {
    std::printf("the game is not built\n");
    return 1;
  }
  std::string program = game ? SDL_BENCH_GAME : SDL_BENCH_DEMO;

  char folderTemplate[] = "/tmp/sdl_host_bench.XXXXXX";
  const std::string top = mkdtemp(folderTemplate);
  std::vector<std::string> folders;
  for (const char* name : {"run", "again-play", "again-deaths"}) {
    folders.push_back(top + "/" + name);
    if (!MakeGameFolder(folders.back(), game)) {
      std::printf("no game folder with the route (%s) in %s: nothing measured\n", SDL_BENCH_ROUTE,
                  folders.back().c_str());
      RemoveFolder(top);
      return 1;
    }
  }

  pid_t server = 0;
  const std::string parts = argc > 3 ? argv[3] : "all";
  auto wanted = [&](const char* part) { return parts == "all" || parts == part; };
  int displayNumber = StartDisplay(server, "1280x1024x24");
  if (displayNumber < 0) {
    std::printf("no Xvfb to run a display on: nothing measured\n");
    RemoveFolder(top);
    return 0;
  }
  const std::string displayName = std::string(":") + std::to_string(displayNumber);
  XSetErrorHandler(IgnoreXError);

  std::printf("program: %s, in a window on Xvfb\n", program.c_str());
  bool clean = true;
  std::vector<std::pair<const char*, PathFigures>> all;
  for (const char* render : {"gl", "surface"}) {
    if (!wanted("paths")) break;
    all.emplace_back(render, MeasurePath(displayName, folders, program, game, render, measured));
    clean = clean && all.back().second.clean;
  }
  if (!all.empty())
    std::printf("%-8s %8s %8s %8s %8s %9s %8s %8s %8s %9s %10s %10s %11s %9s\n", "path", "first ms", "still %",
                "play %", "deaths %", "play KiB", "bare st%", "bare %", "bare de%", "bare KiB", "still/bare",
                "play/bare", "deaths/bare", "KiB/bare");
  for (const auto& [render, f] : all)
    std::printf("%-8s %8s %8s %8s %8s %9s %8s %8s %8s %9s %10s %10s %11s %9s\n", render,
                Figure(f.firstFrame, 0).c_str(), Figure(f.still.share, 1).c_str(),
                Figure(f.play.program.share, 1).c_str(), Figure(f.deaths.program.share, 1).c_str(),
                Figure(static_cast<double>(f.play.program.resident), 0).c_str(), Figure(f.bareStill.share, 1).c_str(),
                Figure(f.play.bare.share, 1).c_str(), Figure(f.deaths.bare.share, 1).c_str(),
                Figure(static_cast<double>(f.play.bare.resident), 0).c_str(),
                Ratio(f.still.share, f.bareStill.share).c_str(), Ratio(f.play.program.share, f.play.bare.share).c_str(),
                Ratio(f.deaths.program.share, f.deaths.bare.share).c_str(),
                Ratio(static_cast<double>(f.play.program.resident), static_cast<double>(f.play.bare.resident)).c_str());
  for (const auto& [render, f] : all)
    std::printf("%-8s of which SDL's audio device thread: still %s %%, play %s %%, deaths %s %%; the bare "
                "program's, playing: %s %%\n", render, Figure(f.still.soundShare, 1).c_str(),
                Figure(f.play.program.soundShare, 1).c_str(), Figure(f.deaths.program.soundShare, 1).c_str(),
                Figure(f.play.bare.soundShare, 1).c_str());
  for (const auto& [render, f] : all)
    PrintTiming(render, "playing", f.timing);
  if (game && wanted("paths")) {  // the surface path again, without a sound device
    Silent = true;
    const ProgramRuns runs = RunProgram(displayName, folders[0], program, game, "surface", measured);
    Silent = false;
    clean = clean && runs.clean;
    const Run& play = runs.play;
    const Run& deaths = runs.deaths;
    std::printf("surface  without a sound device: still %s %%, play %s %%, deaths %s %%, %s KiB playing\n",
                Figure(play.still.share, 1).c_str(), Figure(play.span.share, 1).c_str(),
                Figure(deaths.span.share, 1).c_str(), Figure(static_cast<double>(play.span.resident), 0).c_str());
  }
  if (game && wanted("default")) {  // the host chooses
    const ProgramRuns runs = RunProgram(displayName, folders[0], program, game, "", measured);
    clean = clean && runs.clean;
    const Run& play = runs.play;
    std::printf("default  (the host chooses): first frame %s ms, still %s %%, play %s %%, %s KiB and %d threads on "
                "the title, %s KiB playing\n",
                Figure(play.firstFrame, 0).c_str(), Figure(play.still.share, 1).c_str(),
                Figure(play.span.share, 1).c_str(), Figure(static_cast<double>(play.still.resident), 0).c_str(),
                play.still.threads, Figure(static_cast<double>(play.span.resident), 0).c_str());
    PrintTiming("default", "playing", play.timing);
  }
  if (game && wanted("keys")) {
    constexpr int KeyRuns = 12;
    const KeyFigures keys = MeasureKeys(displayName, folders[0], program, "", KeyRuns);
    for (const auto& [name, wall, inPc] : {std::tuple{"Enter on the title", &keys.enter, &keys.enterInPc},
                                           std::tuple{"Escape in play", &keys.escape, &keys.escapeInPc}}) {
      std::vector<double> beyond;
      for (size_t i = 0; i < wall->size(); ++i)
        if ((*wall)[i] >= 0 && (*inPc)[i] >= 0) beyond.push_back((*wall)[i] - (*inPc)[i]);
      std::printf("default  key to picture, %s (%d presses): %s ms seen on the display (median), %s ms (worst); the "
                  "PC's own %s ms (median); beyond the PC's own: %s ms (median), %s ms (worst)\n",
                  name, KeyRuns, Figure(Median(*wall), 1).c_str(), Figure(Median(*wall, 1.0), 1).c_str(),
                  Figure(Median(*inPc), 1).c_str(), Figure(Median(beyond), 1).c_str(),
                  Figure(Median(beyond, 1.0), 1).c_str());
    }
  }
  if (game && wanted("first")) {
    constexpr int FirstRuns = 15;
    std::vector<std::string> programs = {program};
    if (argc > 4) programs.push_back(argv[4]);
    for (const FirstFigures& f : MeasureFirstPictures(displayName, folders[0], programs, FirstRuns)) {
      const char* path = f.render.empty() ? "default" : f.render.c_str();
      std::printf("%-8s start to the window mapped: %s ms (median), %s-%s ms; to the first picture: %s ms (median), "
                  "%s-%s ms (%d starts of %s)\n",
                  path, Figure(Median(f.window), 0).c_str(), Figure(Median(f.window, 0), 0).c_str(),
                  Figure(Median(f.window, 1.0), 0).c_str(), Figure(Median(f.picture), 0).c_str(),
                  Figure(Median(f.picture, 0), 0).c_str(), Figure(Median(f.picture, 1.0), 0).c_str(), FirstRuns,
                  f.program.c_str());
    }
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  const int turns = argc > 4 && parts != "first" ? std::max(1, std::atoi(argv[4])) : 5;
  const std::string other = argc > 5 && parts != "first" ? argv[5] : "";
  if (game && wanted("window")) {
    pid_t server = 0;
    const int number = StartDisplay(server, "1280x1024x24");
    if (number >= 0) {
      clean = PrintInTurn(":" + std::to_string(number), folders, "960 x 720", turns, measured, false, other) && clean;
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  if (game && wanted("fullscreen")) {
    pid_t wide = 0;
    const int wideNumber = StartDisplay(wide, "1920x1080x24");
    if (wideNumber >= 0) {
      clean = PrintInTurn(":" + std::to_string(wideNumber), folders, "full screen 1920 x 1080, sharp", turns,
                          measured, true, other) && clean;
      kill(wide, SIGTERM);
      waitpid(wide, nullptr, 0);
    }
  }
  if (clean) RemoveFolder(top);
  else std::printf("a run did not end cleanly: see play.log and deaths.log in %s\n", folders[0].c_str());
  return 0;
}
