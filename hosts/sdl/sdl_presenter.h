// The presenter (sdl_presenter.cpp): what is shown, and the way to the screen. The path (the
// window surface with the host's scaler, or the accelerated renderer), the filter, vsync, the
// picture taken from the machine and the parts of it not yet presented.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "hosts/sdl/sdl_shown.h"
#include "machine/seam.h"

// Chooses the path before the window is made (the OpenGL probe's answer, or PC_RENDER).
void ChoosePresentPath();
// Whether ChoosePresentPath can choose now, without waiting for the OpenGL probe.
bool PresentPathKnown();
// Readies the way to the screen in the new window; false (with the reason in `why`) when
// nothing can be shown in it. Where the window has no surface the renderer is taken instead.
bool OpenPresenter(SDL_Window* window, std::string& why);
void ClosePresenter();
// Compares the frame with the picture shown and keeps the parts that changed for the next present.
void TakePicture(const Frame& frame);
// Presents what is pending when it is due: at once without vsync, at most once a refresh of
// the display with it. A frame the PC shows while it catches up with the wall clock is not
// presented at once: only the last of the burst is, by the waiter.
void PresentIfDue();
// Presents the picture now (whole when ForgetPresented was called).
void Present();
// The pause sign over the picture, or not: the picture is presented again whole when that
// changes. It is the window's own drawing: the picture taken from the PC stays as it is.
void ShowPauseSign(bool shown);
// When a picture held back is due (wall nanoseconds), or 0 when none is waiting.
uint64_t PresentDue();
// The window changed (exposed, resized, a full-screen toggle, its renderer reset): the next
// present draws the whole picture again.
void ForgetPresented(bool rendererLost);
// Whether the picture on the screen is the PC's picture now and stays so through frames that
// run nothing (a mode 13h picture: text mode blinks by itself). A picture drawn since the
// last frame is taken now.
bool PictureStandsStill();
const ShownPicture& PictureShown();
// Whether a picture was presented since the last asking: the display's reply may bring events
// along, so the waiter looks at them.
bool TakeNewPresent();
// The waiter woke: presents from now on count towards this wake-up (PC_VERBOSE's figures).
void NoteWakeUp();
// A key was pressed at `when`: the first picture after it is timed (PC_VERBOSE's figures).
void NoteKeyPressed(VirtualTime when);
// PC_VERBOSE: the frames, presents and their timing, in two lines.
void ReportPresents();
