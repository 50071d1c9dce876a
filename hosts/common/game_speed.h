// The game's speed, set by the player: the pace the speed utility measured, or slower in a few
// steps, for anyone who wants the game slower. A step multiplies the delay factor the game
// starts with (a larger factor makes every period of the game longer), on top of the factor of
// Go.Bat, which stays as the speed utility wrote it. Every front offers the same steps: the
// settings file and PC_SPEED, the page, the RetroArch core's options.
#pragma once
#include <string>

struct GameSpeed {
  int percent;   // the pace, in percent of the measured one (the setting's value)
  double ratio;  // what the factor is multiplied by: 100 / percent, rounded to a simple value
};
constexpr GameSpeed GameSpeeds[] = {{100, 1.0}, {80, 1.25}, {67, 1.5}, {50, 2.0}};
constexpr int GameSpeedCount = sizeof GameSpeeds / sizeof GameSpeeds[0];

// The step named by `text` ("100", "80", "67" or "50"), or nullptr.
const GameSpeed* GameSpeedNamed(const char* text);
// The steps for a setting's help: "100, 80, 67 or 50".
std::string GameSpeedChoices();
// The game's delay factor at `speed`, with two decimals as Go.Bat writes it: `factor` (the
// game's first argument, empty for none: the game's own 1.0) times the step's ratio. False,
// with `slowed` untouched, where `factor` is no plain decimal number: the game then gets it as
// it stands, and refuses it with its own message.
bool SlowedFactor(const std::string& factor, const GameSpeed& speed, std::string& slowed);

// The game's start at `speed`: the factor it is given (SlowedFactor's) and the line that says so
// as it starts, the same on every front:
//   Zanbrel plays at 50 % speed: the factor 2.04 (the measured 1.02 times 2.00).
struct SlowedStart {
  std::string factor;
  std::string line;  // with no newline
};
// False, with `start` untouched, at the full pace or where `factor` is no plain decimal number:
// the game then starts with `factor` as it stands.
bool SlowedGameStart(const std::string& factor, const GameSpeed& speed, SlowedStart& start);
