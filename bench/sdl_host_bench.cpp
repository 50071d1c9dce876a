// Runs the game (or the SDL host's demo program) in the SDL host on a virtual X display of its
// own and prints two figures: the time from the program's start to the first frame shown on
// the display, and the share of one core the process uses while the play loop runs (user and
// system time over wall time).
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

  char folderTemplate[] = "/tmp/sdl_host_bench.XXXXXX";
  std::string folder = mkdtemp(folderTemplate);
  if (game) std::system(("cp -R '" SDL_BENCH_GAME_DIR "'/. " + folder).c_str());
  // The game: Enter on the title starts the first level; the demo: a key leaves its text
  // screen for the moving block. Then nothing is pressed while the loop runs.
  double loopStarts = game ? 4.0 : 0.3;
  std::ofstream(folder + "/bench.script")
      << "clock 12:00:00.00\n"
      << (game ? "wait 3s\npress Enter\n" : "wait 300ms\npress Space\n");

  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("PC_HOST", "sdl", 1);
    setenv("PC_SCRIPT", "bench.script", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int log = open("bench.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
    dup2(log, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  XSetErrorHandler(IgnoreXError);
  Display* display = nullptr;
  while (display == nullptr && SecondsSince(start) < 10) {
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) Sleep(0.01);
  }
  double windowShown = -1, firstFrame = -1;
  while (display != nullptr && SecondsSince(start) < 20) {
    if (windowShown < 0 && WindowShown(display)) windowShown = SecondsSince(start);
    if (windowShown >= 0 && DisplayShowsSomething(display)) {
      firstFrame = SecondsSince(start);
      break;
    }
    Sleep(0.002);
  }

  // The play loop, left alone for a while.
  double wait = loopStarts + 1.0 - SecondsSince(start);
  if (wait > 0) Sleep(wait);
  double cpuBefore = ProcessCpuSeconds(child);
  Clock::time_point measureStart = Clock::now();
  Sleep(measured);
  double cpuAfter = ProcessCpuSeconds(child);
  double wall = SecondsSince(measureStart);

  kill(child, SIGTERM);  // as closing the window: the program ends through its exit chain
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  if (display != nullptr) XCloseDisplay(display);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  std::printf("program: %s\n", program.c_str());
  if (windowShown >= 0) {
    std::printf("window on the display: %.0f ms after start\n", windowShown * 1000);
  }
  if (firstFrame >= 0) {
    std::printf("first frame shown (first picture that is not black): %.0f ms after start\n",
                firstFrame * 1000);
  } else {
    std::printf("first frame shown: never (within 20 s)\n");
  }
  if (cpuBefore >= 0 && cpuAfter >= 0) {
    std::printf("play loop in the window: %.1f %% of one core (user+system over %.1f s wall)\n",
                100 * (cpuAfter - cpuBefore) / wall, wall);
  } else {
    std::printf("play loop in the window: the program had ended (see %s/bench.log)\n",
                folder.c_str());
  }
  std::printf("ended after the stop request with %s %d\n",
              WIFEXITED(status) ? "exit status" : "signal",
              WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) std::system(("rm -rf " + folder).c_str());
  return 0;
}
