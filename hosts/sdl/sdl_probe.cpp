// The OpenGL probe: a hidden window's context says whether OpenGL here is a software driver. It
// runs in a child process of its own, started as the host opens, so that the driver it loads
// (tens of megabytes and a thread for each core) and the time it takes stay out of the
// program: the window host takes the answer when it opens the window, and until the answer
// has come the PC runs on without a window.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "hosts/common/pace.h"
#include "hosts/sdl/sdl_probe.h"

namespace {

constexpr uint64_t LongestProbe = 3000000000ull;  // wall nanoseconds from its start to its answer
constexpr size_t LongestName = 200;

pid_t ProbePid = -1;
int ProbeAnswer = -1;  // the pipe the child writes the renderer's name to, then closes
uint64_t ProbeDeadline = 0;  // wall nanoseconds: no answer by then is none

// In the child: the renderer's name of a hidden window's OpenGL context, empty when there is
// no OpenGL.
std::string AskOpenGl() {
  std::string renderer;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return renderer;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return renderer;
  SDL_GLContext context = SDL_GL_CreateContext(probe);
  if (context != nullptr) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int RendererName = 0x1F01;  // GL_RENDERER
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(RendererName) : nullptr;
    if (name != nullptr) renderer = reinterpret_cast<const char*>(name);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return renderer.substr(0, LongestName);
}

void EndProbe() {
  if (ProbeAnswer >= 0) close(ProbeAnswer);
  ProbeAnswer = -1;
  if (ProbePid > 0) {
    kill(ProbePid, SIGKILL);  // done already, or hanging in the driver
    while (waitpid(ProbePid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ProbePid = -1;
}

// The child's answer, read until it closes the pipe or the time is up; false when none came.
// What the child wrote before the time was up is read however late it is asked for.
bool ReadAnswer(std::string& renderer) {
  const uint64_t until = ProbeDeadline;
  char buffer[LongestName + 1];
  for (;;) {
    const uint64_t wall = WallNanoseconds();
    pollfd answer{ProbeAnswer, POLLIN, 0};
    const int ready = poll(&answer, 1, wall >= until ? 0 : static_cast<int>((until - wall) / 1000000 + 1));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = read(ProbeAnswer, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    renderer.append(buffer, static_cast<size_t>(got));
    if (renderer.size() > LongestName) return false;
  }
}
}  // namespace

void StartOpenGlProbe() {
  int answer[2];
  if (ProbePid > 0 || pipe2(answer, O_CLOEXEC) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    // Nothing of the driver's may reach the program's output.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    close(answer[0]);
    const std::string renderer = AskOpenGl();
    const ssize_t written = write(answer[1], renderer.data(), renderer.size());
    _exit(written == static_cast<ssize_t>(renderer.size()) ? 0 : 1);
  }
  close(answer[1]);
  if (child < 0) {
    close(answer[0]);
    return;
  }
  ProbePid = child;
  ProbeAnswer = answer[0];
  ProbeDeadline = WallNanoseconds() + LongestProbe;
}

bool OpenGlProbeBusy() {
  if (ProbePid <= 0 || WallNanoseconds() >= ProbeDeadline) return false;
  pollfd answer{ProbeAnswer, POLLIN, 0};
  return poll(&answer, 1, 0) == 0;  // nothing written, the pipe still open
}

bool OpenGlIsSoftware(std::string& renderer) {
  renderer.clear();
  // A probe that could not be started is no answer: started now, the child would share the
  // display connection and the threads the program has since opened.
  const bool answered = ProbePid > 0 && ReadAnswer(renderer);
  EndProbe();
  if (!answered) renderer.clear();
  if (renderer.empty()) return true;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (renderer.find(software) != std::string::npos) return true;
  return false;
}

void StopOpenGlProbe() { EndProbe(); }
