// The regression demos of tests/demos: one script a level (levelNNN.script, the route the solver
// found) and scripts of whole games (any other name: a recording played in the window, a game
// lost without a key), each replayed by the real game on the headless PC. Their expected
// captures and films are kept as SHA-256 sums in manifest.sha256.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hosts/common/sha256.h"

// The level a demo plays (levelNNN.script gives NNN), or 0 for a demo of the whole game folder.
int DemoLevel(const std::string& scriptName);

// The number in a name made of `prefix`, `fewest` to `most` digits and `suffix` (the prefix
// and suffix in any case with `anyCase`), or -1 when the name is not made so.
int NumberInName(const std::string& name, const std::string& prefix, size_t fewest, size_t most,
                 const std::string& suffix, bool anyCase);

// Fills `folder` for a demo: the game folder's data and, for a level demo, only that level's
// file, as level 1 when its number is odd and as level 2 behind an empty level 1 when it is even
// (so the game gives it a bonus cell as on its own place). False with a message on a fault.
bool PrepareDemoFolder(const std::string& gameDir, const std::string& folder, int level, std::string& error);

// The level file's contents that nothing is to be cleared on.
std::string EmptyLevelBytes();

struct DemoRun {
  int exitCode = -1;
  std::string snapPath;   // NAME.png, the screen when the script has run out
  std::string audioPath;  // NAME.wav, all the run's sound
  std::string filmPath;   // NAME.film, every frame of the run (hosts/common/film.h)
};
// Runs `game` headless in `folder` with the script; captures go to the folder. The frames
// numbered in `keptFrames` ("869,870") are kept there too, as frame-NNNNNN.png.
DemoRun ReplayDemo(const std::string& game, const std::string& folder, const std::string& scriptPath,
                   const std::string& name, const std::string& keptFrames = "");

// ---- Films ----
// A demo's film (hosts/common/film.h) as kept beside its script, NAME.frames: the film's
// frames 32 to a line, each line the number of its first frame (1, 33, 65, ...), a digest of
// its frames and then each frame's own digest cut to two hex digits, ".." for a frame that
// shows what the one before it showed. A line whose frames all show the same is left out.
// From it a changed film tells the first frame that differs.
constexpr int FramesALine = 32;
struct DemoFilm {
  uint64_t framesShown = 0;
  std::string digest;                          // the film's digest: the manifest's NAME.film
  std::map<uint64_t, std::string> lines;       // first frame of a line: the rest of the line
};
// From a run's film (PC_FILM), or from a NAME.frames text. False when it is not one.
bool ReadRunFilm(const std::string& filmText, DemoFilm& film);
bool ReadDemoFrames(const std::string& framesText, DemoFilm& film);
std::string DemoFramesText(const std::string& name, const DemoFilm& film);
// The number of the first frame in which two films differ, or 0 when no line of them differs.
uint64_t FirstDifferingFrame(const DemoFilm& before, const DemoFilm& now);
// "frame 870 (12.413 s)".
std::string FrameText(uint64_t frame);

std::string ReadWholeFile(const std::string& path);

// Lines "<sha256>  <file>", as sha256sum writes them.
std::map<std::string, std::string> ReadManifest(const std::string& path);
bool WriteManifest(const std::string& path, const std::map<std::string, std::string>& sums);

// The life icons that a snap of a play or level-complete screen shows (lives beyond the one
// played); -1 when the snap cannot be read. The icon is sprite 6 of the sprite group.
int LifeIconsInSnap(const std::string& snapPath, const std::string& spriteGroupPath);

// Every *.script of a folder, sorted.
std::vector<std::string> DemoScripts(const std::string& folder);
// A fresh folder zanbrel-<what>-XXXXXX under the temporary folder, and its removal.
std::string MakeWorkFolder(const std::string& what);
void RemoveWorkFolder(const std::string& folder);
