// Runs the game (or the SDL host's demo program) in the SDL host on a virtual X display of its
// own, on each way to the screen (PC_RENDER=gl and surface), and prints: the time from the
// program's start to the first frame shown on the display, the share of one core the process
// uses (user and system time over wall time) and its resident memory, while the picture
// stands still (the title, faded in) and while the play loop runs; beside them the same for
// the bare SDL yardstick (sdl_yardstick.cpp) on the same path, presenting nothing (still) and
// as many pictures a second, whole and in parts of the same size, as the program's run
// presented (its PC_VERBOSE count), and the ratios.
// Usage: sdl_host_bench [game|demo] [seconds measured, default 5]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// User plus system time of a process so far, in seconds.
double ProcessCpuSeconds(pid_t pid) {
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

// Starts Xvfb on the first free display; its number, or -1.
int StartDisplay(pid_t& server) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::string fd = std::to_string(fds[1]);
  const char* arguments[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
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
  long resident = -1;  // KiB at the end
};

Span MeasureSpan(pid_t child, double seconds) {
  Span span;
  const double before = ProcessCpuSeconds(child);
  const Clock::time_point start = Clock::now();
  Sleep(seconds);
  const double after = ProcessCpuSeconds(child);
  if (before >= 0 && after >= 0) span.share = 100 * (after - before) / SecondsSince(start);
  span.resident = ResidentKilobytes(child);
  return span;
}

pid_t Start(const std::string& displayName, const std::string& folder, const std::vector<std::string>& command,
            const std::string& render) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("PC_HOST", "sdl", 1);
    setenv("PC_SCRIPT", "bench.script", 1);
    setenv("PC_RENDER", render.c_str(), 1);
    setenv("PC_VERBOSE", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int log = open("bench.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
    dup2(log, 2);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int Stop(pid_t child) {
  kill(child, SIGTERM);  // as closing the window: the program ends through its exit chain
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

constexpr double StillSeconds = 3.5;  // the title measured standing

struct PathFigures {
  double firstFrame = -1;  // ms
  Span still, play, bareStill, barePlay;
  int status = 0;
};

// What the program presented, from its last line "sdl: F frames, W presented whole and P in
// parts of A % of the picture each".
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

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

PathFigures MeasurePath(const std::string& displayName, const std::string& folder, const std::string& program,
                        bool game, const std::string& render, double measured) {
  PathFigures figures;
  // The game: the title fades in in about a second and stands until Enter at 6 s starts the
  // first level; the demo: a key leaves its text screen for the moving block. Then nothing is
  // pressed while the loop runs.
  const double loopStarts = game ? 7.0 : 0.3;
  std::ofstream(folder + "/bench.script") << "clock 12:00:00.00\n"
                                          << (game ? "wait 6s\npress Enter\n" : "wait 300ms\npress Space\n");
  const Clock::time_point start = Clock::now();
  const pid_t child = Start(displayName, folder, {program}, render);
  Display* display = nullptr;
  while (display == nullptr && SecondsSince(start) < 10) {
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) Sleep(0.01);
  }
  bool windowShown = false;
  while (display != nullptr && SecondsSince(start) < 20) {
    if (!windowShown) windowShown = WindowShown(display);
    if (windowShown && DisplayShowsSomething(display)) {
      figures.firstFrame = SecondsSince(start) * 1000;
      break;
    }
    Sleep(0.002);
  }
  if (display != nullptr) XCloseDisplay(display);
  if (game) {  // the title has faded in 1.5 s after it first showed; Enter comes at 6 s
    const double stillFrom = figures.firstFrame / 1000 + 1.5 - SecondsSince(start);
    if (stillFrom > 0) Sleep(stillFrom);
    figures.still = MeasureSpan(child, StillSeconds);
  }
  const double playFrom = loopStarts + 1.0;
  if (playFrom > SecondsSince(start)) Sleep(playFrom - SecondsSince(start));
  figures.play = MeasureSpan(child, measured);
  const double playTo = SecondsSince(start);
  figures.status = Stop(child);
  // What the program presented in the span: all it presented, less what the same run (the
  // same frames at the same virtual times) presents when stopped where the span began.
  const Presented all = ReadPresented(folder + "/bench.log");
  const Clock::time_point againStart = Clock::now();
  const pid_t again = Start(displayName, folder, {program}, render);
  Sleep(playFrom - SecondsSince(againStart));
  Stop(again);
  const Presented before = ReadPresented(folder + "/bench.log");
  const double span = playTo - playFrom, parts = all.parts - before.parts;
  const Presented presented{(all.whole - before.whole) / span, parts / span,
                            parts > 0 ? (all.parts * all.share - before.parts * before.share) / parts : 0};
  const pid_t still = Start(displayName, folder, {SDL_BENCH_YARDSTICK, render, "60", "0", "0"}, render);
  Sleep(1.0);
  figures.bareStill = MeasureSpan(still, game ? StillSeconds : measured);
  Stop(still);
  const pid_t play = Start(displayName, folder,
                           {SDL_BENCH_YARDSTICK, render, "60", Number(presented.whole), Number(presented.parts),
                            Number(presented.share)},
                           render);
  Sleep(1.0);
  figures.barePlay = MeasureSpan(play, measured);
  Stop(play);
  std::printf("%-8s presented in the play span: %.1f pictures a second whole, %.1f in parts of %.2f %% of the "
              "picture\n", render.c_str(), presented.whole, presented.parts, presented.share);
  return figures;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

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

  pid_t server = 0;
  int displayNumber = StartDisplay(server);
  if (displayNumber < 0) {
    std::printf("no Xvfb to run a display on: nothing measured\n");
    return 0;
  }
  std::string displayName = ":" + std::to_string(displayNumber);
  XSetErrorHandler(IgnoreXError);

  char folderTemplate[] = "/tmp/sdl_host_bench.XXXXXX";
  std::string folder = mkdtemp(folderTemplate);
  if (game) std::system(("cp -R '" SDL_BENCH_GAME_DIR "'/. " + folder).c_str());

  std::printf("program: %s, in a window on Xvfb\n", program.c_str());
  bool clean = true;
  std::vector<std::pair<const char*, PathFigures>> all;
  for (const char* render : {"gl", "surface"}) {
    all.emplace_back(render, MeasurePath(displayName, folder, program, game, render, measured));
    clean = clean && WIFEXITED(all.back().second.status) && WEXITSTATUS(all.back().second.status) == 0;
  }
  std::printf("%-8s %8s %8s %8s %9s %8s %8s %9s %10s %10s %9s\n", "path", "first ms", "still %", "play %",
              "play KiB", "bare st%", "bare %", "bare KiB", "still/bare", "play/bare", "KiB/bare");
  for (const auto& [render, f] : all)
    std::printf("%-8s %8.0f %8.1f %8.1f %9ld %8.1f %8.1f %9ld %10.2f %10.2f %9.2f\n", render, f.firstFrame,
                f.still.share, f.play.share, f.play.resident, f.bareStill.share, f.barePlay.share,
                f.barePlay.resident, Ratio(f.still.share, f.bareStill.share), Ratio(f.play.share, f.barePlay.share),
                Ratio(static_cast<double>(f.play.resident), static_cast<double>(f.barePlay.resident)));
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  if (clean) std::system(("rm -rf " + folder).c_str());
  else std::printf("a run did not end cleanly: see %s/bench.log\n", folder.c_str());
  return 0;
}
