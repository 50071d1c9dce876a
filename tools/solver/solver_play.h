// The solver's side of one run of the real game: the program runs in this process on the
// virtual PC, with a host of the solver's own that reads the picture in display memory after
// every frame and holds the arrow keys. At every step of the marker it chooses what to hold
// until the next step, proving each choice by forking the process and playing on ahead.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetc/asset_text.h"

// What is held from one marker step to the next: 0 nothing, 1 Up, 2 Right, 3 Down, 4 Left.
using Decision = uint8_t;

// The route so far as one number: the same decisions give the same game, so a choice found to
// die after one route may be left out whenever that route is taken again.
uint64_t RouteKey(const std::vector<Decision>& decisions, size_t count);

struct Ban {
  uint64_t route;   // RouteKey of the decisions before it
  size_t index;     // the decision it is
  Decision choice;  // not to be taken there
};

struct SolvePlan {
  uint32_t clockHundredths = 0;
  std::vector<BoardBytes> boards;      // every level file of the folder, level 1 first
  int firstLevel = 1;                  // levels before it have nothing to clear
  int lastLevel = 1;                   // the run ends on this level's complete screen
  int horizon = 8;                     // marker steps each choice is played on ahead
  std::vector<Decision> prefix;        // decisions replayed as they stand
  std::vector<Ban> bans;               // choices the search found to die
  uint32_t stepLimit = 6000;           // a route longer than this is given up
  std::string snapName = "complete";   // the capture at the end of the script
};

enum class RunStatus : uint8_t { Won, Stuck, Lost, Failed };

struct RunResult {
  RunStatus status = RunStatus::Failed;
  std::vector<Decision> decisions;     // one per step taken
  uint32_t presses = 0;                // key presses of the route
  uint32_t tightestMs = UINT32_MAX;    // fewest ms between the marker and a shot in one cell
  std::string script;                  // the route as an input script (Won)
  std::string message;                 // why it failed
};

// Runs the game once in a child process (the current folder is the game folder) and plays
// it by the plan: the prefix, then the search. Returns what the run found.
RunResult RunGameOnce(const SolvePlan& plan);
