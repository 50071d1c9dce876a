/*
 * Holds the shared speed and palette state; the periods keep their values for factor 1.0 until
 * DerivePeriods runs.
 */
#include "game/state/game_state.h"

Real48 DelayFactor = {{0x81, 0, 0, 0, 0, 0}};  // 1.0
int16_t SentryPeriod = 100;
int16_t ShotPeriod = 30;
int16_t PlayerPeriod = 150;

Palette GamePalette;
Palette DarkPalette;
Palette FadeWorkPalette;

namespace {
constexpr int16_t LargestPeriod = 32767;

// DelayFactor times the constant, rounded; the replacement when that gives no usable period.
int16_t ScaledPeriod(int16_t constant, int16_t replacement) {
  // For the constant 100, a factor of 0.001 rounds to 0 and takes the replacement, while 400 gives
  // 40000, cut to 32767.
  const int32_t period = Real48Round(Real48Multiply(DelayFactor, Real48FromInteger(constant)));
  if (period < 1) return replacement;
  if (period > LargestPeriod) return LargestPeriod;
  return static_cast<int16_t>(period);
}
}  // namespace

void DerivePeriods() {
  SentryPeriod = ScaledPeriod(100, 100);
  ShotPeriod = ScaledPeriod(30, 30);
  PlayerPeriod = ScaledPeriod(150, 150);
}
