// The waiter (sdl_waiter.cpp): when to look at the events, when to wake.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "machine/seam.h"

// What takes each event the waiter finds (the window, sdl_host.cpp), at the virtual time it came.
using SdlEventTaker = void (*)(const SDL_Event& event, VirtualTime when);
void SetWaiterEventTaker(SdlEventTaker take);
// Where the waiter waits: on the window's connection to its display, where it has one.
void StartWaiter(SDL_Window* window);
// The host's Poll and WaitForInput (hosts/common/pace.h, machine/seam.h).
void SdlPoll(VirtualTime now);
VirtualTime SdlWaitForInput(VirtualTime now);
// The SDL host's pace waiter (hosts/common/pace.h): waits on the display's connection (in
// SDL_WaitEventTimeout while a gamepad is open, the last millisecond slept) until the wall
// clock reaches `deadline`, never spinning, and takes each event as it arrives, at PacedTime
// of its arrival; a picture held back by the present pacing is shown on time meanwhile. While
// the program waits for a key with a picture that stands still, it waits past `deadline` to the
// PC's next event other than a frame (QuietUntil), or only until the first input.
VirtualTime SdlWaitForWallClock(uint64_t deadline, VirtualTime now);
