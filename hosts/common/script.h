// The input script of the virtual PC (PC_SCRIPT): one command a line, '#' starts a comment.
//   clock 14:03:22.51   time of day at power-on (first command only)
//   wait 250ms          advance the script's time (ns, us, ms or s; decimals allowed)
//   idle                continue once the program waits for a key with the buffer empty
//   press Enter         make code now, break code 50 ms later (the script goes on from there)
//   down Right / up Right
//   type Anna           press the keys that type these characters, Shift where needed
//   snap title          capture the screen as title.png
//   text menu           capture the text screen as menu.txt and menu.attr
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"

enum class ScriptVerb : uint8_t { Clock, Wait, Idle, Down, Up, Press, Type, Snap, Text };

struct ScriptCommand {
  ScriptVerb verb;
  int line;
  VirtualTime length = 0;   // wait; clock: hundredths of a second since midnight
  uint16_t key = 0;         // down, up, press
  bool shifted = false;     // press of a character that needs Shift
  std::string text;         // type, snap, text
};

// Parses a whole script; on a fault returns false with "line N: reason" in `error`.
bool ParseScript(const std::string& source, std::vector<ScriptCommand>& commands, std::string& error);
// Checks a whole script as ParseScript does, keeping none of its commands; `clockHundredths`
// gets the time of a clock on its first line, or -1.
bool CheckScript(const std::string& source, std::string& error, int64_t& clockHundredths);

// Runs a checked script on the machine from its text: its key events and captures are
// scheduled in virtual time, up to each idle, a chunk at a time (memory for a script is its
// text and a chunk, however many events it makes). Captures go to `captureFolder`.
void StartScript(std::string source, const std::string& captureFolder);
// The program waits for input: continues the script after an idle. Returns the time at which
// something scheduled will happen, or NeverTime when the script has nothing more to give.
VirtualTime ContinueScript(VirtualTime now);
// At the end of the run: takes the captures whose time has not come, of the screen as the
// program left it.
// A capture that cannot be written ends the run (ReportOutputLost).
void FinishCaptures();
// When set and true, the run is to end (a stop from outside): no capture is begun any more.
extern bool (*ScriptStopArrived)();
// The length of one key press of the script.
constexpr VirtualTime ScriptPressLength = 50 * Milliseconds;
