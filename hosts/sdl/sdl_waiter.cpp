// The waiter: when the window host looks at its events and when it sleeps. Between frames the
// host sleeps on the display's connection until the next retrace's wall time, waking at once
// for input (each event queued at the virtual time it came) and for a picture the presenter
// holds back; while the program waits for a key with a picture that stands still, it sleeps on
// to the PC's next event.
#include <SDL.h>

#include <algorithm>

#include "hosts/common/pace.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_display_wait.h"
#include "hosts/sdl/sdl_gamepad.h"
#include "hosts/sdl/sdl_presenter.h"
#include "hosts/sdl/sdl_waiter.h"
#include "machine/seam.h"

namespace {

// Wall time between two looks at the events from Poll. The pace waiter takes input between
// frames; Poll looks only while the PC runs behind the wall clock and so never waits.
constexpr uint64_t PollInterval = 1000000;
constexpr uint64_t WallMillisecond = 1000000;
// The waiter looks at SDL's event sources other than the display at least this often.
constexpr uint64_t LookInterval = 100 * WallMillisecond;
// The longest sleep through the frames of a picture that stands still while the program waits
// for a key (the BIOS's clock ticks more often than this).
constexpr VirtualTime LongestQuietWait = 100 * Milliseconds;
constexpr int WaitSlice = 10;  // ms of one wait for input while the PC's clock stands still

struct WaiterState {
  int displayDescriptor = -1;  // the window's connection to the display, -1 for none
  bool lookDue = true;         // events may wait in SDL or the display's queue
  uint64_t lastLook = 0;       // wall time the waiter last looked at the events
  uint64_t lastPoll = 0;
  VirtualTime waitedFrom = NeverTime;  // when the PC last asked for input
  VirtualTime heldOffer = 0;           // the last moment offered while the PC's clock stands still
};
WaiterState Waiter;
SdlEventTaker TakeEvent = nullptr;

// Waits until the wall clock reaches `deadline`, taking input meanwhile (each event at the
// virtual time it came); with `endAtInput`, only until the first event. True when one came.
bool WaitForWall(uint64_t deadline, VirtualTime now, bool endAtInput) {
  FlushSdlAudio();
  SDL_Event event;
  bool came = false;
  // With no gamepad to read, the display is all there is to wait on.
  const bool onDisplay = Waiter.displayDescriptor >= 0 && !SdlGamepadsOpen();
  for (;;) {
    PresentIfDue();
    uint64_t wall = WallNanoseconds();
    // The events that came, each at the virtual time it came. Waiting on the display, they are
    // looked at when it sent something, after a present (whose reply may bring events along),
    // when events were pushed into SDL's queue (timers, other threads, signals), and now and
    // then for SDL's other sources (gamepads plugged in, audio devices).
    if (TakeNewPresent()) Waiter.lookDue = true;
    if (!onDisplay || Waiter.lookDue || wall - Waiter.lastLook >= LookInterval ||
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
      Waiter.lookDue = false;
      Waiter.lastLook = wall;
      while (SDL_PollEvent(&event) != 0) {
        TakeEvent(event, PacedTime(WallNanoseconds(), now));
        came = true;
      }
      wall = WallNanoseconds();
    }
    if (wall >= deadline || (came && endAtInput)) break;
    const uint64_t due = PresentDue();
    const uint64_t until = due > wall ? std::min(deadline, due) : deadline;
    if (onDisplay) {
      Waiter.lookDue = WaitForDisplayInput(Waiter.displayDescriptor, until);
    } else if (until - wall < WallMillisecond) {
      SleepUntilWall(until);
    } else if (SDL_WaitEventTimeout(&event, static_cast<int>((until - wall) / WallMillisecond)) != 0) {
      TakeEvent(event, PacedTime(WallNanoseconds(), now));
      came = true;
    }
    NoteWakeUp();
  }
  Waiter.lastPoll = WallNanoseconds();
  return came;
}

}  // namespace

void SetWaiterEventTaker(SdlEventTaker take) { TakeEvent = take; }

void StartWaiter(SDL_Window* window) {
  Waiter.displayDescriptor = SdlDisplayDescriptor(window);
  Waiter.lookDue = true;
}

void SdlPoll(VirtualTime now) {
  const uint64_t wall = WallNanoseconds();
  if (wall - Waiter.lastPoll < PollInterval) return;
  Waiter.lastPoll = wall;
  PresentIfDue();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) TakeEvent(event, PacedTime(wall, now));
}

VirtualTime SdlWaitForInput(VirtualTime now) {
  PresentIfDue();
  // Input may come by the next retrace: the machine passes the time to it, and the pace waiter
  // waits for the wall clock meanwhile, taking input as it comes. Asked again at the same
  // moment, the PC's clock stands still (the Pause key holds it): then wait here.
  if (now != Waiter.waitedFrom) {
    Waiter.waitedFrom = now;
    return NextRetrace(now);
  }
  ShowPauseSign(HeldByPauseKey());
  FlushSdlAudio();
  SDL_Event event;
  const uint64_t start = WallNanoseconds();
  const bool arrived = SDL_WaitEventTimeout(&event, WaitSlice) != 0;
  VirtualTime when = now + std::max<uint64_t>(WallNanoseconds() - start, Microseconds);
  // The same moment offered twice would be taken for a host with no more input: each offer
  // of the hold is later than the last, however quickly the events came.
  if (when <= Waiter.heldOffer) when = Waiter.heldOffer + Microseconds;
  Waiter.heldOffer = when;
  if (arrived) {
    TakeEvent(event, when);
    while (SDL_PollEvent(&event) != 0) TakeEvent(event, when);
  }
  Waiter.lastPoll = WallNanoseconds();
  return when;
}

// While the program waits for a key and nothing but frames can happen in the PC, a picture
// that stands still needs no frame: the wait goes on until the PC's next event (the BIOS's
// clock tick, at most LongestQuietWait) or the first input, not just to the next retrace.
VirtualTime SdlWaitForWallClock(uint64_t deadline, VirtualTime now) {
  const VirtualTime quiet = std::min(QuietUntil(), now + LongestQuietWait);
  if (quiet > NextRetrace(now) && PictureStandsStill()) {
    WaitForWall(PacedWall(quiet), now, true);
    return quiet;
  }
  WaitForWall(deadline, now, false);
  return now;
}
