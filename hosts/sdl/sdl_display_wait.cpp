// Waiting for the display's input with a wall-clock deadline to the nanosecond: one wake-up at
// the deadline (or as soon as the display sends something), where SDL's own wait counts in
// whole milliseconds and looks at its other event sources each time it wakes.
#include <SDL.h>
#include <poll.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <ctime>

#include "hosts/common/pace.h"
#include "hosts/sdl/sdl_display_wait.h"

int SdlDisplayDescriptor(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

bool WaitForDisplayInput(int descriptor, uint64_t until) {
  for (;;) {
    const uint64_t wall = WallNanoseconds();
    if (wall >= until) return false;
    const uint64_t left = until - wall;
    const timespec timeout{static_cast<time_t>(left / 1000000000ull), static_cast<long>(left % 1000000000ull)};
    pollfd display{descriptor, POLLIN, 0};
    const int ready = ppoll(&display, 1, &timeout, nullptr);
    if (ready > 0 || (ready < 0 && errno == EINTR)) return true;  // a signal: SDL may have queued a quit
    if (ready < 0) return false;
  }
}
