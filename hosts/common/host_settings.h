// The hosts' own setup and the machine's, read from PC_ environment variables at start, and for
// the settings of the player's settings file (settings_file.h) from there where the variable is
// unset (the rows of settings_table.h). A bad value is a one-line error naming the variable, or
// the file and its line, exit status 125.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How the window scales the picture: sharp (a whole multiple first, nearest-neighbour, then
// smoothly to the fit: even pixels; the same as nearest where the fit is a whole multiple),
// nearest-neighbour, or smooth (bilinear) throughout.
enum class ScaleFilter { Sharp, Nearest, Smooth };

struct HostSetup {
  std::string host;               // PC_HOST: sdl, terminal, headless, or empty for the default
  std::string script;             // PC_SCRIPT: input script (headless)
  std::string record;             // PC_RECORD: write every key event as a script
  std::string capture = ".";      // PC_CAPTURE: folder for snaps and text captures
  std::string audio;              // PC_AUDIO: write all sound as a WAV file
  std::string film;               // PC_FILM: write the film of the run (hosts/common/film.h)
  std::vector<uint64_t> filmSnaps;  // PC_FILMSNAP: frames to keep as pictures, by number
  double timeout = 3600;          // PC_TIMEOUT: virtual seconds (headless)
  bool realtime = false;          // PC_REALTIME=1
  std::string journal = "on";     // PC_JOURNAL: on, new or off (hosts/common/journal_run.h)
  bool squarePixels = false;      // PC_ASPECT=1:1 (else 4:3)
  int scale = 0;                  // PC_SCALE: integer window scale, 0 = fit freely
  bool fullscreen = false;        // PC_FULLSCREEN=1
  std::string render;             // PC_RENDER: gl or surface, empty to choose (sdl)
  bool verbose = false;           // PC_VERBOSE=1: the host says how it draws
  bool vsync = true;              // PC_VSYNC: presents wait for the display's refresh (sdl)
  ScaleFilter filter = ScaleFilter::Sharp;  // PC_FILTER: sharp, nearest or smooth (sdl)
  bool pauseOnFocusLoss = true;   // PC_PAUSE: focus (default) or never
  int volume = 100;               // PC_VOLUME: 0 to 100, the window's sound output
  int gameSpeed = 100;            // PC_SPEED: the game's pace in percent of the measured one (game_speed.h)
  bool operator==(const HostSetup&) const = default;
};
extern HostSetup HostSettings;

// Reads the hosts' PC_ variables (after ReadSettingsFile); on a bad value writes "NAME: bad
// value ..." (or "FILE: line N: bad value ...") to stderr and exits with 125.
void ReadHostSettings();
// The machine's settings, the same way (after ReadSettingsFile).
struct MachineSettings;
MachineSettings ReadMachineSettings();
