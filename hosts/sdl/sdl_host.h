// The SDL host's parts that stand on their own: key translation, picture placement, screenshot
// names, the audio device, the gamepads.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/host_settings.h"
#include "machine/seam.h"

// The set-1 key (KeyExtended for the grey keys) that a host key sends, 0 for none. A typing
// key whose character a PC key types without Shift sends that key, so letters and most
// punctuation follow the host's layout; every other key goes by its position (US layout).
uint16_t SdlKeyToScanCode(SDL_Scancode scancode, SDL_Keycode keycode);

// The size a picture of sourceWidth x sourceHeight pixels is shown at before scaling:
// 4:3 by default, or its own pixel grid with square pixels.
void SdlShownSize(int sourceWidth, int sourceHeight, bool squarePixels, int& width, int& height);

// Where the picture goes in an output of outputWidth x outputHeight: as large as fits with
// its aspect kept, centred (the rest stays black). With integer scaling, the largest whole
// multiple of the shown size that fits (fitting freely when not even one does).
SDL_Rect SdlPictureRect(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        bool squarePixels, bool integerScale);

// The sign that the PC is held (paused), drawn by the host over the picture placed at `place`:
// a dark square in its middle, a sixth of its height (at least 24 pixels, at most the
// picture), with two light bars in it.
struct PauseSign {
  SDL_Rect box, bars[2];
};
PauseSign PauseSignFor(const SDL_Rect& place);

// The picture in the window (sdl_shown.cpp): the frame it was made of, and its pixels in the
// window's format.
struct ShownPicture {
  Frame frame;
  bool cursorPhase = false, blinkPhase = false;  // text: the cursor and blinking characters shown
  bool valid = false;                            // false until the first frame is taken
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height
  SDL_PixelFormat* format = nullptr;
  uint32_t colours[256] = {};    // the frame's palette in `format`
  std::vector<uint8_t> marks;    // the changed tiles of the last frame taken
};
// The pixel format the picture is kept in (everything is drawn again when it changes); false
// when SDL does not know it.
bool SetShownFormat(ShownPicture& shown, uint32_t format);
// Compares a frame with the picture shown, tile by tile (16 x 16 pixels in mode 13h, a cell in
// text mode, its cursor and blink by the frame's number), before any conversion, and takes what
// changed: the changed tiles are scanned out again into `pixels`, and `changed` lists them as
// runs of tiles along each row of tiles; in mode 13h a change of colour redraws the tiles that
// show it. `whole` (and one rectangle of the whole picture) for the first frame and after a
// change of mode, format, or the text mode's palette or font. False when nothing changed (the
// picture shown stays as it was).
bool TakeFrameChanges(const Frame& frame, ShownPicture& shown, std::vector<SDL_Rect>& changed, bool& whole);
// The picture shown as RGB (screenshots), through the same scan-out as the captures.
void ShownPictureToRgb(const ShownPicture& shown, std::vector<uint8_t>& rgb);

// The window surface (sdl_surface.cpp): draws the parts `changed` of the picture shown into
// `surface`, scaled with `filter` and placed as SdlPictureRect places it (with `whole`, the
// whole surface, black around the picture), and lists the surface's rectangles that changed.
void DrawToSurface(SDL_Surface* surface, const ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                   bool squarePixels, bool integerScale, ScaleFilter filter, std::vector<SDL_Rect>& drawn);
// Shows the parts `changed` of the picture shown on the window surface: the whole surface when
// `whole` or when the surface is new (a resize, ForgetSurfacePicture), else only the rectangles
// drawn; false when the surface failed.
bool PresentToSurface(SDL_Window* window, ShownPicture& shown, const std::vector<SDL_Rect>& changed, bool whole,
                      bool squarePixels, bool integerScale, ScaleFilter filter);
void ForgetSurfacePicture();

// How one axis of the picture is scaled (sdl_surface.cpp): for each of the `placed` pixels the
// window shows of a picture `size` pixels long, the picture pixel it shows and the weight
// (0 to 255, of 256) of the next one blended in. Sharp scales by the largest whole multiple
// that fits, nearest-neighbour, and the rest smoothly, so that every picture pixel covers the
// same width; at a whole multiple that is nearest-neighbour exactly.
struct AxisScale {
  std::vector<int> source;
  std::vector<uint8_t> weight;
};
void MakeAxisScale(int size, int placed, ScaleFilter filter, AxisScale& scale);

// The OpenGL probe (sdl_probe.cpp): whether OpenGL here is a software driver (or none at all),
// asked of a hidden window's context in a child process, so that nothing the driver loads
// stays in the program. StartOpenGlProbe starts it (before SDL's video starts, while the
// program is one thread); OpenGlIsSoftware takes its answer (waiting for it a while), with the
// renderer's name in `renderer`; StopOpenGlProbe ends a probe nobody asked. OpenGlProbeBusy:
// the probe runs and has not answered yet (nor run out of time), so OpenGlIsSoftware would wait.
void StartOpenGlProbe();
bool OpenGlProbeBusy();
bool OpenGlIsSoftware(std::string& renderer);
void StopOpenGlProbe();

// ---- The presenter (sdl_presenter.cpp): what is shown, and the way to the screen -------------
// The path (the window surface with the host's scaler, or the accelerated renderer), the
// filter, vsync, the picture taken from the machine and the parts of it not yet presented.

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
// The waiter woke: presents from now on count towards this wake-up (PC_VERBOSE's figures).
void NoteWakeUp();
// A key was pressed at `when`: the first picture after it is timed (PC_VERBOSE's figures).
void NoteKeyPressed(VirtualTime when);
// PC_VERBOSE: the frames, presents and their timing, in two lines.
void ReportPresents();

// ---- The waiter (sdl_waiter.cpp): when to look at the events, when to wake ------------------

// Where the waiter waits: on the window's connection to its display, where it has one.
void StartWaiter(SDL_Window* window);
// The host's Poll and WaitForInput (hosts/common/pace.h, machine/seam.h).
void SdlPoll(VirtualTime now);
VirtualTime SdlWaitForInput(VirtualTime now);
// Something was presented: the display's reply may bring events along.
void LookSoon();
// The SDL host's pace waiter (hosts/common/pace.h): waits on the display's connection (in
// SDL_WaitEventTimeout while a gamepad is open, the last millisecond slept) until the wall
// clock reaches `deadline`, never spinning, and takes each event as it arrives, at PacedTime
// of its arrival; a picture held back by the present pacing is shown on time meanwhile. While
// the program waits for a key with a picture that stands still, it waits past `deadline` to the
// PC's next event other than a frame (QuietUntil), or only until the first input.
VirtualTime SdlWaitForWallClock(uint64_t deadline, VirtualTime now);

// The file descriptor of the window's connection to its display (X11), or -1 where there is
// none to wait on (sdl_display_wait.cpp).
int SdlDisplayDescriptor(SDL_Window* window);
// Waits until the display has input for the descriptor or a signal came (true: look at the
// events) or the wall clock (CLOCK_MONOTONIC) reaches `until` (false).
bool WaitForDisplayInput(int descriptor, uint64_t until);

// ---- The window (sdl_host.cpp): its life cycle and its events ------------------------------

// Opens the window now, if it has not been opened (or failed), with the picture as it is.
void OpenWindowNow();
void HandleSdlEvent(const SDL_Event& event, VirtualTime when);
// Makes the window cover its display (or go back to `windowed`, centred where it has no place) where no
// window manager does so on SDL's asking (sdl_fullscreen.cpp).
void FitFullscreenWindow(SDL_Window* window, bool fullscreen, const SDL_Rect& windowed);

// A screenshot's picture (F12): the RGB picture of width x height pixels at the shape the
// window shows it (4:3, or its own grid with square pixels), at the smallest whole multiple of
// its width that is at least ScreenshotWidth wide (1280 x 960 for mode 13h, 1440 x 1080 for
// the VGA's text screen), scaled with the sharp filter as the window scales it.
constexpr int ScreenshotWidth = 1280;
void ScreenshotPicture(const std::vector<uint8_t>& rgb, int width, int height, bool squarePixels,
                       std::vector<uint8_t>& out, int& outWidth, int& outHeight);

// The first name "<stem>-NNN.png" (NNN from 001) that no file in the current folder has.
std::string FreeScreenshotName(const std::string& stem);

// The audio device: sets the host's rate and sample sink. SDL's sound system and the device
// start at the first sound; where no sound can be played the game goes on silently, which
// `sayWhenSilent` says in one line. The sound goes out at the volume of PC_VOLUME.
void OpenSdlAudio(HostInterface& host, bool sayWhenSilent = true);
void CloseSdlAudio();
// Sound stops while the window pauses the PC, and goes on after.
void PauseSdlAudio(bool paused);
// The window's volume keys: the volume changed by `change` percent points, kept within 0 to
// 100 (the new volume returned); SdlVolume is the volume now.
constexpr int VolumeStep = 10;
int ChangeSdlVolume(int change);
int SdlVolume();
// Hands the sound gathered since the last flush to the device: before the host sleeps.
void FlushSdlAudio();
// The samples waiting for the device.
size_t SdlAudioQueued();
// Whether the device is open: it sleeps until the first sound and after a long silence.
bool SdlAudioAwake();

// Gamepads, plugged in before the start or at any time: their presses become PC keys.
void OpenSdlGamepads();
void CloseSdlGamepads();
// Whether a gamepad is open (SDL then reads it at its own pace, not through the display).
bool SdlGamepadsOpen();
// Takes a gamepad event (false for any other event). While presses do not count (the PC is
// paused), a press is not passed on, but releases are.
bool HandleGamepadEvent(const SDL_Event& event, VirtualTime when, bool pressesCount);
// Releases every PC key a gamepad holds down.
void ReleaseGamepadKeys(VirtualTime when);

// The player's key maps (sdl_key_map.cpp): the PC key a host key sends, 0 for none; the PC key
// a game-controller button sends (SDL's button number), 0 for none.
uint16_t SdlMappedKey(SDL_Scancode scancode, SDL_Keycode keycode);
uint16_t SdlButtonKey(int button);
// A host key or button holds a PC key down, or lets go of it: the PC key goes up when the last
// one that holds it lets go.
void HoldPcKey(uint16_t key, VirtualTime when);
void LetGoPcKey(uint16_t key, VirtualTime when);

// The window's settings the player changes in it (sdl_window_settings.cpp), written back into
// the settings file at the end, so that the next start opens the same way: full screen, and
// with integer scaling the largest whole scale of the picture that the window, resized, holds.
void NoteWindowSize(SDL_Window* window, int pictureWidth, int pictureHeight);
void WriteBackWindowSettings(bool fullscreen);
