// The one seam between the PC and a host (sdl, terminal, headless, web). A host includes this
// header and nothing else of machine/: it never reads the PC's memory or devices.
//
// The machine hands the host finished frames (the mode, the palette as 8-bit colours, and either
// 320 x 200 palette indices or the 80 x 25 text cells with their attributes and the cursor) and
// mixed sound at the host's rate; the host gives the machine key events (set-1 scan codes at
// virtual times) and a break request when the user wants out. The machine runs in the host's
// one thread; virtual time moves only while the program calls the machine. Keeping virtual time
// in step with the wall clock is the host's job: Poll is called about every millisecond of
// virtual time (or at the host's own interval), and a paced host sleeps there while virtual
// time runs ahead of the wall clock.
// Frames come at the start of every vertical retrace, one each FramePeriod.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/virtual_time.h"

// ---- Frames ---------------------------------------------------------------------------------

enum class FrameMode : uint8_t { Text, Graphics };

constexpr int GraphicsWidth = 320, GraphicsHeight = 200;  // mode 13h
constexpr int TextColumns = 80, TextRows = 25;            // text mode 3
constexpr int GlyphWidth = 8;                             // pixels of a glyph row (bit 7 first)
constexpr VirtualTime FramePeriod = 14268000;             // ns from one retrace to the next: 70.086 Hz

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

struct TextCursor {
  uint8_t column = 0, row = 0;
  bool enabled = false;         // switched on and inside the screen
  uint8_t top = 0, bottom = 0;  // scan lines of the cell it covers (none if top > bottom)
};

struct Frame {
  uint64_t number = 0;     // vertical retraces since power-on
  VirtualTime time = 0;    // when this frame was scanned out
  FrameMode mode = FrameMode::Text;
  uint8_t palette[256][3] = {};  // 8-bit RGB: graphics, the DAC; text, the 16 colours in 0-15
  uint8_t pixels[GraphicsWidth * GraphicsHeight] = {};  // graphics: one palette index a pixel
  TextCell cells[TextColumns * TextRows] = {};           // text memory, row by row
  TextCursor cursor;                                     // text
  // Text mode's character cell: 9 x 16 on a VGA (the ninth column repeats the eighth for the
  // line-drawing glyphs C0h-DFh, blank for the rest), 8 x 14 on an EGA; the screen is
  // 80 cells by 25 in pixels.
  uint8_t cellWidth = 9, cellHeight = 16;
  const uint8_t* font = nullptr;  // text: 256 glyphs of cellHeight rows, bit 7 leftmost
};

// The picture as it would be scanned out now (snaps, the first picture of a window).
void ScanOutFrame(Frame& frame);

// ---- The host -------------------------------------------------------------------------------

struct HostInterface {
  const char* name = "none";
  // The host runs in real time: virtual time is kept in step with the wall clock (the launcher
  // paces it from Poll, hosts/common/pace.h).
  bool realtime = false;
  // Called at the start of every vertical retrace with the frame just completed.
  void (*ShowFrame)(const Frame& frame) = nullptr;
  // Called about every pollInterval of virtual time: poll input and queue it with QueueKeyEvent
  // at `now` or later; a paced host keeps virtual time in step with the wall clock here.
  void (*Poll)(VirtualTime now) = nullptr;
  VirtualTime pollInterval = 1 * Milliseconds;
  // The program waits for a key, the BIOS buffer is empty and nothing is scheduled. Return the
  // virtual time at which input may arrive (after queueing it), or NeverTime when no input
  // will ever come (the machine then ends the program with exit status 124).
  VirtualTime (*WaitForInput)(VirtualTime now) = nullptr;
  // Bytes the program wrote to standard output.
  void (*StandardOutput)(const char* text, size_t length) = nullptr;
  // The program ends: restore what the host changed, write what it captured.
  void (*Stop)(int exitCode) = nullptr;
  // Sound: the rate the host plays at (0 when it takes none), and where mixed samples go:
  // mono, signed 16-bit; sample n sounds at n / audioRate seconds after power-on.
  uint32_t audioRate = 0;
  void (*AudioSamples)(const int16_t* samples, size_t count) = nullptr;
};

// Powers the PC on with this host and these settings (machine/settings.h), and off: the host
// stops and the process ends with the code. PowerOff does not return.
struct MachineSettings;
void PowerOn(const HostInterface& host, const MachineSettings& settings);
[[noreturn]] void PowerOff(int exitCode);
// A host that outlives the program (the libretro core, which a frontend keeps loaded) is
// called here at the end of PowerOff, after its Stop, instead of the process ending; the
// function it names must not return.
extern void (*PowerOffHook)(int exitCode);

// The current virtual time.
VirtualTime MachineTime();

// While the program waits for a key (the host's Poll and WaitForInput from that wait): the
// first time at which anything but a frame can happen in the PC (the program's code runs, a
// key or a script step comes, sound plays), or NeverTime. Until then every frame is the
// picture as it is now, and a host whose picture stands still may sleep through them. At any
// other time: now.
VirtualTime QuietUntil();

// Whether the Pause key holds the program now (the BIOS waits for the next key, the clock
// stands still): a host may say so over its picture.
bool HeldByPauseKey();

// Calls `handler` once virtual time reaches `due` (script steps, captures, timeouts).
using TimeHandler = void (*)(VirtualTime due);
void ScheduleHostEvent(VirtualTime due, TimeHandler handler);

// Events due at one time run in the order they were scheduled. A host that knows many events
// ahead (a script's keys and captures) may keep their places in that order now and schedule
// them later, a few at a time, each in its place: ReserveEventPlaces(n) keeps n places and
// returns the first.
uint64_t ReserveEventPlaces(uint64_t count);
void ScheduleHostEventInPlace(uint64_t place, VirtualTime due, TimeHandler handler);

// An output of the run (a capture, the recording, the WAV file) could not be written: writes
// "SETTING: cannot write PATH: reason" to standard error and ends the program through its
// exit chain; the process then ends with OutputLostStatus whatever the program's own code.
constexpr int OutputLostStatus = 74;
void ReportOutputLost(const char* setting, const std::string& path, int error);

// A host asks the program to stop (Ctrl+C, SIGTERM, the window closed): at the next call the
// program's Ctrl-Break vector runs, which ends it through its exit chain with this code.
void RequestBreak(int exitCode);
// Whether a stop was asked for (RequestBreak): false while the program runs and ends by its own
// hand.
bool StopRequested();

// Every file the program opens in its folder, as it is opened: the entry's name there and
// whether it is opened for writing (a replacement or a new file counts as writing). Journals
// listen here.
extern void (*FileOpenListener)(const std::string& entry, bool writing);

// Entries of the folder a host holds in memory while it replays a run that wrote them: the
// file services open, read, write, create, replace, find and delete these there, never on the
// disk (which has what the run wrote). Names match as DOS matches them. Empty otherwise.
struct HeldEntry {
  std::string name;
  bool present = false;  // false: no such entry
  std::string bytes;
};
extern std::vector<HeldEntry> HeldEntries;

// ---- Keys -----------------------------------------------------------------------------------

// Keys are set-1 scan codes; the grey keys carry KeyExtended and are sent with an E0 prefix.
// The keyboard repeats a held key itself (host key repeat must not be passed on).
constexpr uint16_t KeyExtended = 0x100;
constexpr uint16_t KeyLeftShift = 0x2A;
constexpr uint16_t KeyControl = 0x1D;
constexpr uint16_t KeyAlt = 0x38;
// The Pause key: its press sends E1 1D 45 E1 9D C5 at once, its release nothing; it does not
// repeat. The BIOS then holds the program until the next key is pressed.
constexpr uint16_t KeyPause = 0x200;

// Schedules a press (down) or release of a key at a virtual time (not before now); the
// second in a place kept with ReserveEventPlaces, at a time not before the time it was kept.
void QueueKeyEvent(VirtualTime when, uint16_t key, bool down);
void QueueKeyEventInPlace(uint64_t place, VirtualTime when, uint16_t key, bool down);
// The time of the next key event queued and not yet due, or NeverTime.
VirtualTime NextKeyEventTime();
// Every key event queued, as it is queued (recordings listen here).
extern void (*KeyEventListener)(VirtualTime when, uint16_t key, bool down);

// The keyboard's US layout: the key and whether Shift is needed to type an ASCII character
// (false if no key types it), and the character a key types without Shift (0 if none).
bool KeyForCharacter(char character, uint16_t& key, bool& shifted);
char CharacterOfKey(uint16_t key);
