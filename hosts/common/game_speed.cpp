/*
 * Turns a speed step into the delay factor the game is started with. SlowedGameStart leaves the
 * full pace alone, has SlowedFactor check and multiply the factor, and words the line that
 * announces it.
 */
#include "hosts/common/game_speed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Digits, then perhaps a point and digits: the factor as Go.Bat and a player write it.
bool PlainDecimal(const std::string& text) {
  // Counts the digits before the point, as at least one is needed: ".5" is refused.
  size_t at = 0, digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    size_t after = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++after;
    // A point with no digit after it, as in "1.", is refused too.
    if (after == 0) return false;
  }
  // The whole text must be used up, which keeps out signs, exponents and the other forms strtod
  // would accept.
  return digits > 0 && at == text.size() && text.size() <= 12;
}
}  // namespace

const GameSpeed* GameSpeedNamed(const char* text) {
  for (const GameSpeed& speed : GameSpeeds)
    if (std::strcmp(text, std::to_string(speed.percent).c_str()) == 0) return &speed;
  return nullptr;
}

std::string GameSpeedChoices() {
  std::string choices;
  for (int i = 0; i < GameSpeedCount; ++i) {
    if (i > 0) choices += i + 1 == GameSpeedCount ? " or " : ", ";
    choices += std::to_string(GameSpeeds[i].percent);
  }
  return choices;
}

bool SlowedFactor(const std::string& factor, const GameSpeed& speed, std::string& slowed) {
  if (!factor.empty() && !PlainDecimal(factor)) return false;
  const double measured = factor.empty() ? 1.0 : std::strtod(factor.c_str(), nullptr);
  char text[32];
  // A factor of 1.01 at 80 % gives 1.2625, which is rounded to 1.26.
  std::snprintf(text, sizeof text, "%.2f", std::round(measured * speed.ratio * 100) / 100);
  slowed = text;
  return true;
}

bool SlowedGameStart(const std::string& factor, const GameSpeed& speed, SlowedStart& start) {
  std::string slowed;
  // Returns before start is touched, so the caller's values stay.
  if (speed.percent == 100 || !SlowedFactor(factor, speed, slowed)) return false;
  const std::string from = factor.empty() ? "the game's own 1.00" : "the measured " + factor;
  char line[160];
  std::snprintf(line, sizeof line, "Zanbrel plays at %d %% speed: the factor %s (%s times %.2f).", speed.percent,
                slowed.c_str(), from.c_str(), speed.ratio);
  start.factor = slowed;
  start.line = line;
  return true;
}
