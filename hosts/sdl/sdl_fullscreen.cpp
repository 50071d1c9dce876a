// Full screen on an X server without a window manager: SDL asks the window manager to make the
// window cover the screen and takes the screen's size as the window's at once; with nobody to
// answer, the window would keep its old size with a picture placed for the whole screen. There
// the window is moved and sized by the host itself, so that the server gives it the size SDL
// drew for (and back again).
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "hosts/sdl/sdl_fullscreen.h"

namespace {
#if defined(SDL_VIDEO_DRIVER_X11)
// Whether a window manager runs on the display: it names its own window on the root window.
bool WindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* value = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &left, &value) == Success &&
                     type == XA_WINDOW && count == 1;
  if (value != nullptr) XFree(value);
  return named;
}
#endif
}  // namespace

void FitFullscreenWindow(SDL_Window* window, bool fullscreen, const SDL_Rect& windowed) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (WindowManagerRuns(display)) return;  // it answers with the size it gives
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds);
  SDL_Rect place = fullscreen ? bounds : windowed;
  if (!fullscreen && SDL_WINDOWPOS_ISCENTERED(windowed.x)) place.x = bounds.x + (bounds.w - windowed.w) / 2;
  if (!fullscreen && SDL_WINDOWPOS_ISCENTERED(windowed.y)) place.y = bounds.y + (bounds.h - windowed.h) / 2;
  XMoveResizeWindow(display, info.info.x11.window, place.x, place.y, static_cast<unsigned>(place.w),
                    static_cast<unsigned>(place.h));
  if (fullscreen) XRaiseWindow(display, info.info.x11.window);
  XFlush(display);
#else
  (void)window;
  (void)fullscreen;
  (void)windowed;
#endif
}
