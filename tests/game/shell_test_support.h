// Helpers for the tests of the game shell: the command line, a game folder with levels and a
// high-score table of the test's own, the snaps of a run, and the ROM-font texts on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/real48.h"
#include "tests/support/test_support.h"

// Sets the command line to the program name followed by these parameters.
void SetArguments(std::vector<std::string> arguments);

// A mode 13h snap: 320 x 200 palette indices.
struct Snap {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Reads an 8-bit indexed PNG as its indices; an empty Snap when it cannot.
Snap ReadSnap(const std::string& path);

// Counts the pixels where `text`, drawn with DrawText's ROM font at (x, y) with the ramp 244 to
// 249, differs from the snap: pixels of the glyphs must have their ramp colour, and, when
// `backgroundZero`, the pixels between the strokes must be 0.
int TextMismatches(const Snap& snap, int x, int y, const std::string& text, bool backgroundZero);

// A fresh game folder (the installed game) with every level file removed.
TempFolder MakeGameFolderWithoutLevels();
// Writes Zanb000n.Rel with all 510 cells set to `cell`.
void WriteLevel(const std::string& folder, int level, uint8_t cell);

struct ScorePlace {
  std::string name;
  double seconds;
  uint16_t levels;
  bool operator==(const ScorePlace&) const = default;
};
std::string ScoreFileBytes(const std::vector<ScorePlace>& places);
// The meaningful fields of the ten places of a high-score file.
std::vector<ScorePlace> ScoreFilePlaces(const std::string& bytes);
